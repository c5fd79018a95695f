#include "risultat.h"

#include <QApplication>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "areatesto.h"
#include "aspetto.h"
#include "dialoghifile.h"
#include "esegui.h"
#include "finestre.h"
#include "mappa.h"
#include "superficiedisegno.h"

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
    MostraMappa = pulsante(QStringLiteral("MostraMappa"), QStringLiteral("Mappa"), {568, 8, 60, 25},
                           Sopra | Destra);
    MostraMappa->setToolTip(QStringLiteral("Mostra i risultati sulla rete"));
    MostraMappa->raise();
    DialogoSalva = creaDialogoFile(
        this, {QStringLiteral("DialogoSalva"), QStringLiteral("Modellizzatore di Reti Stradali"),
               {QStringLiteral("Risultati (*.txt)")}, QStringLiteral("RisultatiRete"),
               QStringLiteral("txt"), QFileDialog::AcceptSave, true});
    connect(SalvaRisultati, &QPushButton::clicked, this,
            [this] { Esegui([this] { SalvaRisultatiClick(); }); });
    connect(MostraMappa, &QPushButton::clicked, this,
            [this] { Esegui([this] { MostraMappaClick(); }); });
}

void TRisultati::SalvaRisultatiClick() {
    const QString percorso = chiediFile(DialogoSalva);
    if (percorso.isEmpty()) return;
    risultatiTXT->righe().SaveToFile(percorso);
}

void TRisultati::MostraMappaClick() {
    // The report as shown, edits included: the file may be gone already.
    Finestre& f = finestre();
    TMappaRisultati mappa(leggiRapporto(risultatiTXT->righe()), f.MenuGEN->documento().testo().Text(),
                          f.ContenitoreFile->ArchiTXT->righe().Text(), f.MenuGEN->disegno->sfondo());
    mappa.mostraModale();
}
