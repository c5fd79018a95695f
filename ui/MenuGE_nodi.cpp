// Node placement, the node file and the hot areas that pick nodes.
#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "esegui.h"
#include "finestre.h"
#include "geometria.h"
#include "nod.h"
#include "numeri.h"

void TMenuGEN::disegnoClick(QPoint pos) {
    // The node lands where the pointer clicked on the drawing, whatever the window's frame.
    const int x = pos.x(), y = pos.y();
    ++NumNodi;
    DisegnaDiscoNodo(x, y);
    TFnodi* dialogo = finestre().Fnodi;
    dialogo->numero->setText(testoIntero(NumNodi));
    dialogo->x->clear();
    dialogo->y->clear();
    dialogo->mostraModale();
    const QString numero = dialogo->numero->text();
    documento().aggiungiNodo(numero, x, y);
    DisegnaEtichettaNodo(x, y, numero);
}

void TMenuGEN::InizializzaNodiClick() {
    finestre().Fnodi->SalvaFileNodi();
    modoClick_ = ModoClick::Inattivo;
    NodoIniziale->clear();
    NodoFinale->clear();
    rimuoviAreeNodi();
    documento().perOgniNodo(
        [this](const QString& numero, QPoint pos) { aggiungiAreaNodo(numero, pos); });
    MemorizzaArco->setEnabled(true);
}

void TMenuGEN::aggiungiAreaNodo(const QString& numero, QPoint pos) {
    auto* area = new AreaNodo(numero, this);
    area->setGeometry(Glifi::areaNodo(pos));
    // Above the drawing and every earlier area, below the text areas, buttons and fields.
    area->stackUnder(primoControlloSopraAree_);
    area->show();
    connect(area, &AreaNodo::cliccata, this,
            [this](AreaNodo* a) { Esegui([&] { SelezionaNodoClick(a); }); });
    areeNodi_.push_back(area);
}

void TMenuGEN::rimuoviAreeNodi() {
    for (AreaNodo* a : areeNodi_) {
        a->hide();  // gone from the screen and from clicks now, freed when control returns
        a->deleteLater();
    }
    areeNodi_.clear();
}

void TMenuGEN::SelezionaNodoClick(AreaNodo* area) {
    const QString numero = area->numero();
    QLineEdit* inizio = inserimentoArchi() ? NodoIniziale : NodoInizialeP;
    QLineEdit* fine = inserimentoArchi() ? NodoFinale : NodoFinaleP;
    (inizio->text().isEmpty() ? inizio : fine)->setText(numero);
}
