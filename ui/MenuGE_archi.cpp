// Arcs and flows: records in the document, rows in the link and O-D buffers, and their files.
#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "areatesto.h"
#include "filedati.h"
#include "finestre.h"
#include "superficiedisegno.h"

void TMenuGEN::MemorizzaArcoClick() {
    // Everything that can fail comes first, so a mistyped value changes nothing and the document
    // and the link file keep agreeing.
    QPoint inizio(0, 0), fine(0, 0);
    documento().cercaEstremi(NodoIniziale->text(), NodoFinale->text(), inizio, fine);
    const FileDati::ValoriDerivati derivati =
        FileDati::calcolaDerivati(VelocitaIniziale->text(), Capacita->text());

    disegno->marcatore = QPoint(0, 0);
    ++NumArchi;
    documento().aggiungiArco(NumArchi, NodoIniziale->text(), NodoFinale->text());
    DisegnaArco(inizio.x(), inizio.y(), fine.x(), fine.y());
    const FileDati::CampiArco campi{NodoIniziale->text(),    NodoFinale->text(),
                                    Lunghezza->text(),       VelocitaIniziale->text(),
                                    Capacita->text(),        Corsie->text(),
                                    semaforo->text(),        PrimaFase->text(),
                                    SecondaFase->text(),     VeicoliProibiti->text(),
                                    sorveglianza->text()};
    finestre().ContenitoreFile->ArchiTXT->righe().Append(
        FileDati::rigaArco(NumArchi, campi, derivati));
    NodoIniziale->clear();
    NodoFinale->clear();
    Lunghezza->clear();
}

void TMenuGEN::InizializzaPercorsiClick() {
    MemorizzaArco->setEnabled(false);
    ElencoRighe& archi = finestre().ContenitoreFile->ArchiTXT->righe();
    FileDati::scriviIntestazione(archi, FileDati::TitoloArchi, FileDati::intestazioneArchi);
    archi.SaveToFile(FileDati::Archi);
}

void TMenuGEN::MemorizzaFlussoClick() {
    ++NumPercorsi;
    documento().aggiungiPercorso(NumPercorsi, NodoInizialeP->text(), NodoFinaleP->text(),
                                 FlussoP->text());
    finestre().ContenitoreFile->matriceODTXT->righe().Append(FileDati::rigaFlusso(
        NumPercorsi, {NodoInizialeP->text(), NodoFinaleP->text(), FlussoP->text(),
                      TiniTXT->text(), TfinTXT->text()}));
    NodoInizialeP->clear();
    NodoFinaleP->clear();
    FlussoP->clear();
}

void TMenuGEN::inizializzaFlussiClick() {
    ElencoRighe& od = finestre().ContenitoreFile->matriceODTXT->righe();
    FileDati::scriviIntestazione(od, FileDati::TitoloFlussi, FileDati::intestazioneFlussi);
    od.SaveToFile(FileDati::MatriceOD);
}
