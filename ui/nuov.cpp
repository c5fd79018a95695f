#include "nuov.h"

#include "MenuGE.h"
#include "areatesto.h"
#include "esegui.h"
#include "filedati.h"
#include "finestre.h"

Tnuova::Tnuova()
    : FinestraSecondaria(QStringLiteral("nuova"), QStringLiteral("Nuova rete stradale"),
                         QSize(460, 400)) {
    using namespace Ancora;
    etichetta(QStringLiteral("Nome simulazione"), {8, 6});
    titolo = campo(QStringLiteral("titolo"), {8, 22, 444, 21}, QStringLiteral("esercitazione"),
                   Sinistra | Sopra | Destra);
    etichetta(QStringLiteral("Durata simulazione"), {8, 50});
    durata = campo(QStringLiteral("durata"), {8, 66, 60, 21}, QStringLiteral("3600"));
    etichetta(QStringLiteral("sec"), {72, 69});
    etichetta(QStringLiteral("Intervalli di"), {150, 50});
    frequenza = campo(QStringLiteral("frequenza"), {150, 66, 60, 21}, QStringLiteral("120"));
    etichetta(QStringLiteral("sec"), {214, 69});
    etichetta(QStringLiteral("Tipo scelta"), {292, 50});
    scelta = campo(QStringLiteral("scelta"), {292, 66, 60, 21}, QStringLiteral("1"));
    masterTXT = area(QStringLiteral("masterTXT"), {8, 96, 444, 256}, Tutti);
    genera = pulsante(QStringLiteral("genera"), QStringLiteral("genera dati"),
                      {8, 362, 100, 28}, Sinistra | Sotto);
    salva = pulsante(QStringLiteral("salva"), QStringLiteral("salva dati"), {352, 362, 100, 28},
                     Destra | Sotto);
    cartIN = campo(QStringLiteral("cartIN"), {120, 362, 40, 21});
    cartOUT = campo(QStringLiteral("cartOUT"), {170, 362, 40, 21});
    cartIN->hide();
    cartOUT->hide();
    connect(genera, &QPushButton::clicked, this, [this] { Esegui([this] { generaClick(); }); });
    connect(salva, &QPushButton::clicked, this, [this] { Esegui([this] { salvaClick(); }); });
}

void Tnuova::generaClick() {
    for (const QString& r : FileDati::righeMaster(titolo->text(), durata->text(),
                                                  frequenza->text(), scelta->text()))
        masterTXT->righe().Append(r);
}

void Tnuova::salvaClick() {
    finestre().MenuGEN->documento().aggiungiRigheSimulazione(cartIN->text(), cartOUT->text(),
                                                             durata->text());
    masterTXT->righe().SaveToFile(FileDati::Master);
    accept();
}
