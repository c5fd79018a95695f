// Saving and opening a network file.
#include <QDir>
#include <QMessageBox>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "areatesto.h"
#include "dialoghifile.h"
#include "esegui.h"
#include "filedati.h"
#include "finestre.h"
#include "incident.h"
#include "nod.h"
#include "nuov.h"
#include "semafor.h"
#include "superficiedisegno.h"
#include "testofile.h"

void TMenuGEN::SalvaReteClick() {
    const QString percorso = chiediFile(DialogoSalva);
    if (percorso.isEmpty()) return;
    datirete->righe().SaveToFile(percorso);
}

void TMenuGEN::ApriReteClick() {
    const QString percorso = chiediFile(DialogoApri);
    if (percorso.isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, TitoloApplicazione,
                        QStringLiteral("nessun file selezionato"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("BoxNessunFile"));
        box.exec();
        return;
    }
    apriRete(percorso);
}

void TMenuGEN::apriRete(const QString& percorso, const QImage* sfondo) {
    // Read before anything is cleared: a file that cannot be opened leaves the network on screen.
    const QByteArray byte = TestoFile::leggiByte(percorso);
    datirete->righe().Clear();
    datirete->righe().caricaByte(byte);
    rimuoviAreeNodi();
    PulisciDisegno();
    if (sfondo) {
        disegno->sostituisciImmagine(sfondo->convertToFormat(QImage::Format_RGB32));
        disegno->impostaSfondo(disegno->immagine());
    }
    NumNodi = 0;
    NumArchi = 0;
    NumPercorsi = 0;

    {
        SuperficieDisegno::Lotto lotto(*disegno);
        // Each record is counted before it is read, so a failing lookup or conversion leaves the
        // failing record counted; `contato` tells whether the pass failed after counting it.
        bool contato = false;
        try {
            documento().perOgniArcoConEstremi(
                [&](QPoint s, QPoint e) {
                    ++NumArchi;
                    contato = true;
                    DisegnaArco(s.x(), s.y(), e.x(), e.y());
                    contato = false;
                },
                [this] { ++NumPercorsi; });
        } catch (...) {
            if (!contato) ++NumArchi;
            throw;
        }
        try {
            documento().perOgniNodo([&](const QString& n, QPoint p) {
                ++NumNodi;
                contato = true;
                DisegnaNodo(p.x(), p.y(), n);
                contato = false;
            });
        } catch (...) {
            if (!contato) ++NumNodi;
            throw;
        }
    }

    Finestre& f = finestre();
    // The working folder holds this network's input files, as the batch and the master file expect.
    const QString cartella = QDir::toNativeSeparators(QDir::currentPath());
    f.nuova->cartIN->setText(cartella);
    f.nuova->cartOUT->setText(cartella);
    f.nuova->durata->setText(documento().durata());
    const QDir lavoro = QDir::current();
    f.nuova->masterTXT->righe().LoadFromFile(lavoro.filePath(FileDati::Master));
    f.Fnodi->nodiTXT->righe().LoadFromFile(lavoro.filePath(FileDati::Nodi));
    f.ContenitoreFile->ArchiTXT->righe().LoadFromFile(lavoro.filePath(FileDati::Archi));
    f.ContenitoreFile->matriceODTXT->righe().LoadFromFile(lavoro.filePath(FileDati::MatriceOD));
    f.incidenti->incidentiTXT->righe().LoadFromFile(lavoro.filePath(FileDati::Incidenti));
    f.semafori->semaforiTXT->righe().LoadFromFile(lavoro.filePath(FileDati::Semafori));
    if (NumArchi > 0) InizializzaNodiClick();
    if (NumPercorsi > 0) InizializzaPercorsiClick();
}
