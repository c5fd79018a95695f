#include "risultat.h"

#include <QApplication>

#include "areatesto.h"
#include "aspetto.h"
#include "dialoghifile.h"
#include "esegui.h"

TRisultati::TRisultati()
    : FinestraSecondaria(QStringLiteral("Risultati"),
                         QStringLiteral("Risultati della simulazione"), QSize(742, 535)) {
    using namespace Ancora;
    risultatiTXT = area(QStringLiteral("risultatiTXT"), {8, 8, 726, 519}, Tutti);
    risultatiTXT->setFont(carattere(QStringLiteral("Lucida Console"), 13));
    coloraTesto(risultatiTXT, QApplication::palette().color(QPalette::WindowText));
    SalvaRisultati = pulsante(QStringLiteral("SalvaRisultati"), QStringLiteral("Salva Risultati"),
                              {632, 8, 83, 25}, Sopra | Destra);
    SalvaRisultati->raise();
    DialogoSalva = creaDialogoFile(
        this, {QStringLiteral("DialogoSalva"), QStringLiteral("Modellizzatore di Reti Stradali"),
               {QStringLiteral("Risultati (*.txt)")}, QStringLiteral("RisultatiRete"),
               QStringLiteral("txt"), QFileDialog::AcceptSave, true});
    connect(SalvaRisultati, &QPushButton::clicked, this,
            [this] { Esegui([this] { SalvaRisultatiClick(); }); });
}

void TRisultati::SalvaRisultatiClick() {
    const QString percorso = chiediFile(DialogoSalva);
    if (percorso.isEmpty()) return;
    risultatiTXT->righe().SaveToFile(percorso);
}
