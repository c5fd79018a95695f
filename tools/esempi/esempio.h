#pragma once
// An example network as a user would enter it through the windows, and the files that the
// program writes for it. The examples in esempi/ are made from these, never edited by hand.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "filedati.h"

class QDir;

struct NodoEsempio {
    QString numero, x, y;    // x and y in km, as typed in "File dei nodi"
    QString identificativo;  // the node type as chosen in the drop-down
};

struct Esempio {
    QString cartella;  // folder under esempi/
    QString rete;      // the network file, with its extension
    // The new-network dialog's fields.
    QString titolo, durata, frequenza, scelta;
    // The arrivals' seed (0: uniform). The dialog has no field for it: it is typed into the
    // master text, line 1, third field, before "salva dati".
    QString seme = QStringLiteral("0");
    // Drawing pixels per km; nodes are placed on the drawing from their km coordinates, north up.
    double pixelPerKm = 200;
    QList<NodoEsempio> nodi;
    QList<FileDati::CampiArco> archi;  // in storing order: the arc numbers are 1, 2, ...
    QList<FileDati::CampiFlusso> flussi;
    // Typed into "File dei semafori"; no rows means "non ci sono semafori".
    QString intestazioneSemafori;
    QStringList semafori;
    // No rows means "non ci sono incidenti".
    QList<FileDati::CampiIncidente> incidenti;
};

// The three examples shipped with the program.
QList<Esempio> esempiMorvelin();

// File name → bytes: the network file and the six input files as "Nuova Rete", node placement,
// the numbered buttons and "Salva Rete" write them for this network, and its LEGGIMI.txt.
QMap<QString, QByteArray> fileEsempio(const Esempio& e);

// Writes those files into dove/<cartella>, creating the folder; throws Errore on failure.
void scriviEsempio(const Esempio& e, const QDir& dove);
