#pragma once
// Rows, headers and titles of the simulator's input files, built from field texts as typed.
#include <QString>
#include <QStringList>
#include <functional>

#include "elencorighe.h"

namespace FileDati {
inline const QString Master = QStringLiteral("master.int");
inline const QString Nodi = QStringLiteral("FileNodi.dat");
inline const QString Archi = QStringLiteral("FileArchi.dat");
inline const QString MatriceOD = QStringLiteral("FileMatriceOD.dat");
inline const QString Semafori = QStringLiteral("FileSemafori.dat");
inline const QString Incidenti = QStringLiteral("FileIncidenti.dat");

inline const QString TitoloNodi = QStringLiteral("Dati sui Nodi");
inline const QString TitoloArchi = QStringLiteral("Dati sugli Archi");
inline const QString TitoloFlussi = QStringLiteral("Dati sui flussi");
inline const QString TitoloSemafori = QStringLiteral("Dati sui Semafori");
inline const QString TitoloIncidenti = QStringLiteral("Dati sugli Incidenti");

// The 33 lines of one "genera dati" of the master file.
QStringList righeMaster(const QString& titolo, const QString& durata, const QString& frequenza,
                        const QString& scelta);

struct CampiNodo {
    QString numero, x, y, identificativo;
};
QString rigaNodo(const CampiNodo& c);

struct CampiArco {
    QString nodoIniziale, nodoFinale, lunghezza, velocita, capacita, corsie, semaforo, primaFase,
        secondaFase, veicoliProibiti, sorveglianza;
};
struct ValoriDerivati {
    QString velocitaCritica, densitaCongestione;  // fields 9 and 10, formatted
};
// Converts free speed and capacity and formats s = v/2 and k = e·c/s; throws on a bad text,
// a division by zero or a value beyond the fixed-point range.
ValoriDerivati calcolaDerivati(const QString& velocita, const QString& capacita);
QString rigaArco(qint32 numero, const CampiArco& c, const ValoriDerivati& d);

struct CampiFlusso {
    QString nodoIniziale, nodoFinale, flusso, tInizio, tFine;
};
QString rigaFlusso(qint32 numero, const CampiFlusso& c);

struct CampiIncidente {
    QString numero, arco, corsie, inizio, fine;
};
QString rigaIncidente(const CampiIncidente& c);

// Writes the header into line 1, `intestazione` receiving the row count (Count() - 2). When
// line 0 is not `titolo`, the title and the header are inserted at the top instead, every line
// then counting as a row, so that no row is overwritten.
void scriviIntestazione(ElencoRighe& buffer, const QString& titolo,
                        const std::function<QString(qint32 righe)>& intestazione);
// Header texts; `righe` is the buffer's Count() - 2 at the time of the save.
QString intestazioneNodi(qint32 righe);
QString intestazioneArchi(qint32 righe);
QString intestazioneFlussi(qint32 righe);
QString intestazioneIncidenti(qint32 righe);
inline const QString NessunSemaforo = QStringLiteral("0\t0\t0");
inline const QString NessunIncidente = QStringLiteral("0");

// Clears the buffer and leaves its title line and one empty line.
void reimposta(ElencoRighe& buffer, const QString& titolo);
}  // namespace FileDati
