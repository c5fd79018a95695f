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
    {
        // The areas made before a failing record stay, as they would one by one.
        StratoAreeNodi::Lotto lotto(*aree_);
        documento().perOgniNodo([this](const QString& numero, QPoint pos) {
            aree_->aggiungi(numero, Glifi::areaNodo(pos));
        });
    }
    MemorizzaArco->setEnabled(true);
}

void TMenuGEN::rimuoviAreeNodi() { aree_->svuota(); }

void TMenuGEN::SelezionaNodoClick(const AreaNodo& area) {
    const QString numero = area.numero;
    QLineEdit* inizio = inserimentoArchi() ? NodoIniziale : NodoInizialeP;
    QLineEdit* fine = inserimentoArchi() ? NodoFinale : NodoFinaleP;
    (inizio->text().isEmpty() ? inizio : fine)->setText(numero);
}
