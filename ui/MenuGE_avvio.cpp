// Running the simulator and showing its report.
#include <QDir>

#include "MenuGE.h"
#include "areatesto.h"
#include "finestre.h"
#include "piattaforma.h"
#include "risultat.h"

namespace {
const QString Batch = QStringLiteral("avvio.bat");
const QString Rapporto = QStringLiteral("Risultat.txt");
}  // namespace

void TMenuGEN::AvviaClick() {
    ElencoRighe& avvio = AvvioTXT->righe();
    avvio.Clear();
    avvio.Append(QStringLiteral("intgrats master.int"));
    avvio.Append(QStringLiteral("del avvio.bat"));
    avvio.SaveToFile(Batch);
    // The batch just written, in the working folder: never another one the user has not seen.
    Piattaforma::apriBatch(QDir::current().absoluteFilePath(Batch));
}

void TMenuGEN::MostraRisultatiClick() {
    TRisultati* risultati = finestre().Risultati;
    ElencoRighe& testo = risultati->risultatiTXT->righe();
    testo.Clear();
    testo.LoadFromFile(Rapporto);
    risultati->mostraModale();
    for (const char* nome : {"assign.out", "en-route.out", "none", "Risultat.txt", "runerr.out"})
        Piattaforma::cancellaFile(QDir::current().absoluteFilePath(QString::fromLatin1(nome)));
}
