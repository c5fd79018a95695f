#include "finestre.h"

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "incident.h"
#include "informaz.h"
#include "nod.h"
#include "nuov.h"
#include "risultat.h"
#include "semafor.h"

namespace {
Finestre istanze;
}

Finestre& finestre() { return istanze; }

Finestre& CreaFinestre() {
    if (istanze.MenuGEN) return istanze;
    istanze.MenuGEN = new TMenuGEN;
    istanze.ContenitoreFile = new TContenitoreFile;
    istanze.Fnodi = new TFnodi;
    istanze.semafori = new Tsemafori;
    istanze.incidenti = new Tincidenti;
    istanze.Risultati = new TRisultati;
    istanze.nuova = new Tnuova;
    istanze.informazioni = new Tinformazioni;
    return istanze;
}

void DistruggiFinestre() {
    // Reverse order: the main window is the last to go, as it was the first to come.
    delete istanze.informazioni;
    delete istanze.nuova;
    delete istanze.Risultati;
    delete istanze.incidenti;
    delete istanze.semafori;
    delete istanze.Fnodi;
    delete istanze.ContenitoreFile;
    delete istanze.MenuGEN;
    istanze = {};
}
