#include "nod.h"

#include "areatesto.h"
#include "aspetto.h"
#include "esegui.h"
#include "filedati.h"

TFnodi::TFnodi()
    : FinestraSecondaria(QStringLiteral("Fnodi"), QStringLiteral("File dei nodi"),
                         QSize(480, 360)) {
    using namespace Ancora;
    etichetta(QStringLiteral("Numero Nodo"), {8, 6});
    numero = campo(QStringLiteral("numero"), {8, 22, 72, 21});
    etichetta(QStringLiteral("X [km]"), {90, 6});
    x = campo(QStringLiteral("x"), {90, 22, 72, 21});
    etichetta(QStringLiteral("Y [km]"), {172, 6});
    y = campo(QStringLiteral("y"), {172, 22, 72, 21});
    etichetta(QStringLiteral("identificativo"), {254, 6});
    identificativoTXT = new QComboBox(this);
    identificativoTXT->setObjectName(QStringLiteral("identificativoTXT"));
    identificativoTXT->setEditable(true);
    identificativoTXT->setInsertPolicy(QComboBox::NoInsert);
    identificativoTXT->addItems({QStringLiteral("1 orig. / dest."),
                                 QStringLiteral("2 destinazione"), QStringLiteral("3 origine"),
                                 QStringLiteral("4 intermedio")});
    identificativoTXT->setCurrentIndex(2);
    coloraTesto(identificativoTXT, Qt::black);
    ancore_->aggiungi(identificativoTXT, {254, 22, 150, 21}, Normale);
    nodiTXT = area(QStringLiteral("nodiTXT"), {8, 52, 464, 272}, Tutti);
    genera = pulsante(QStringLiteral("genera"), QStringLiteral("genera dati"), {0, 332, 480, 28},
                      Sinistra | Destra | Sotto);
    connect(genera, &QPushButton::clicked, this, [this] { Esegui([this] { generaClick(); }); });
}

void TFnodi::generaClick() {
    nodiTXT->righe().Append(FileDati::rigaNodo(
        {numero->text(), x->text(), y->text(), identificativoTXT->currentText()}));
    accept();
}

void TFnodi::SalvaFileNodi() {
    FileDati::scriviIntestazione(nodiTXT->righe(), FileDati::TitoloNodi,
                                 FileDati::intestazioneNodi);
    nodiTXT->righe().SaveToFile(FileDati::Nodi);
}
