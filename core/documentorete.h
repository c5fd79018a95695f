#pragma once
// The network document: banner, run lines and node/arc/path records as plain lines of an
// ElencoRighe. Records are recognised only by their marker lines and read at fixed offsets.
#include <QPoint>
#include <QString>
#include <functional>

#include "elencorighe.h"
#include "indicenodi.h"

namespace Marcatori {
inline const QString Nodo = QStringLiteral("---NODO---");
inline const QString Arco = QStringLiteral("---ARCO---");
inline const QString Percorso = QStringLiteral("---PERCORSO---");
}  // namespace Marcatori

struct ConteggioRecord {
    qint32 nodi = 0, archi = 0, percorsi = 0;
};

// Look-ups go through an index of the node records that follows every change of the text, so
// that storing an arc or redrawing costs the records involved, not a scan per arc.
class DocumentoRete : private OsservatorePezzi {
  public:
    explicit DocumentoRete(ElencoRighe& testo);
    ~DocumentoRete();
    DocumentoRete(const DocumentoRete&) = delete;
    DocumentoRete& operator=(const DocumentoRete&) = delete;
    ElencoRighe& testo() { return testo_; }
    const ElencoRighe& testo() const { return testo_; }

    void aggiungiBanner();
    void aggiungiRigheSimulazione(const QString& cartIN, const QString& cartOUT,
                                  const QString& durata);
    void aggiungiNodo(const QString& numero, qint32 x, qint32 y);
    void aggiungiArco(qint32 numero, const QString& iniziale, const QString& finale);
    void aggiungiPercorso(qint32 numero, const QString& iniziale, const QString& finale,
                          const QString& flusso);

    // CercaNodo: the last node record numbered `numero` sets `pos`; none leaves it as it was.
    // Matching records are converted in document order; the first bad coordinate throws.
    void CercaNodo(const QString& numero, QPoint& pos) const;

    // Both ends of an arc in one scan: for each line the start test first, then the end test.
    void cercaEstremi(const QString& iniziale, const QString& finale, QPoint& inizio,
                      QPoint& fine) const;

    // Passes in document order; a bad coordinate throws after the records before it were seen.
    void perOgniNodo(const std::function<void(const QString& numero, QPoint pos)>& fai) const;
    void perOgniArco(
        const std::function<void(const QString& iniziale, const QString& finale)>& fai) const;

    // The arc pass of a redraw: each arc's ends are looked up over the whole document, the two
    // points keeping what the previous arc left (both (0,0) before the first).
    // `suPercorso` is called for each path marker, in line order with the arcs.
    void perOgniArcoConEstremi(const std::function<void(QPoint inizio, QPoint fine)>& fai,
                               const std::function<void()>& suPercorso = {}) const;

    QString durata() const { return testo_.Strings(9); }
    ConteggioRecord conta() const;

  private:
    void pezziCambiati(int da, int tolti, int aggiunti) override;
    void aggiungiEstremi(const QString& marcatore, qint32 numero, const QString& iniziale,
                         const QString& finale);
    ElencoRighe& testo_;
    IndiceNodi indice_;
};
