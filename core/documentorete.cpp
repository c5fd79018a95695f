#include "documentorete.h"

#include <QHash>
#include <vector>

#include "errore.h"
#include "numeri.h"

namespace {
const QStringList Banner = {QStringLiteral("---Quintaris---"), QStringLiteral("--Interfaccia--"),
                            QStringLiteral("----IntGrats---"), QStringLiteral("----Dostra-----"),
                            QStringLiteral("--Tavirelo Q.--"), QStringLiteral("---------------"),
                            QStringLiteral("***DATI RETE***")};

const QString NodoIniziale = QStringLiteral("nodo iniziale");
const QString NodoFinale = QStringLiteral("nodo finale");

// Marker lines of the node records that carry one number, in line order.
using Posizioni = IndiceNodi::Righe;

void leggiCoordinate(const ElencoRighe& t, int marcatore, QPoint& p) {
    p.setX(interoDaTesto(t.Strings(marcatore + 3)));
    p.setY(interoDaTesto(t.Strings(marcatore + 5)));
}

// What one scan of the whole document does to the two pairs, given where the matching node
// records stand: line by line, the start test before the end test. Every match is converted,
// so a bad coordinate in an earlier duplicate fails just as the scan would.
void applicaEstremi(const ElencoRighe& t, const Posizioni& perInizio, const Posizioni& perFine,
                    QPoint& inizio, QPoint& fine) {
    size_t a = 0, b = 0;
    while (a < perInizio.size() || b < perFine.size()) {
        if (b == perFine.size() || (a < perInizio.size() && perInizio[a] <= perFine[b]))
            leggiCoordinate(t, perInizio[a++], inizio);
        else
            leggiCoordinate(t, perFine[b++], fine);
    }
}

}  // namespace

DocumentoRete::DocumentoRete(ElencoRighe& testo) : testo_(testo), indice_(testo) {
    testo_.osserva(this);
}

DocumentoRete::~DocumentoRete() { testo_.smettiDiOsservare(this); }

void DocumentoRete::pezziCambiati(int da, int tolti, int aggiunti) {
    indice_.cambiate(da, tolti, aggiunti);
}

void DocumentoRete::aggiungiBanner() {
    for (const QString& riga : Banner) testo_.Append(riga);
}

void DocumentoRete::aggiungiRigheSimulazione(const QString& cartIN, const QString& cartOUT,
                                             const QString& durata) {
    const QString barra = QStringLiteral("\\");
    testo_.Append(cartIN.isEmpty() ? barra : cartIN);
    testo_.Append(cartOUT.isEmpty() ? barra : cartOUT);
    testo_.Append(durata);
}

void DocumentoRete::aggiungiNodo(const QString& numero, qint32 x, qint32 y) {
    testo_.Append(Marcatori::Nodo);
    testo_.Append(numero);
    testo_.Append(QStringLiteral("X"));
    testo_.Append(testoIntero(x));
    testo_.Append(QStringLiteral("Y"));
    testo_.Append(testoIntero(y));
}

// Arc and path records share their first six lines, after their own marker.
void DocumentoRete::aggiungiEstremi(const QString& marcatore, qint32 numero,
                                    const QString& iniziale, const QString& finale) {
    testo_.Append(marcatore);
    testo_.Append(testoIntero(numero));
    testo_.Append(NodoIniziale);
    testo_.Append(iniziale);
    testo_.Append(NodoFinale);
    testo_.Append(finale);
}

void DocumentoRete::aggiungiArco(qint32 numero, const QString& iniziale, const QString& finale) {
    aggiungiEstremi(Marcatori::Arco, numero, iniziale, finale);
}

void DocumentoRete::aggiungiPercorso(qint32 numero, const QString& iniziale, const QString& finale,
                                     const QString& flusso) {
    aggiungiEstremi(Marcatori::Percorso, numero, iniziale, finale);
    testo_.Append(QStringLiteral("Flss Assegn"));
    testo_.Append(flusso);
}

void DocumentoRete::CercaNodo(const QString& numero, QPoint& pos) const {
    QPoint nessunFine;
    applicaEstremi(testo_, indice_.marcatoriDi(numero), Posizioni(), pos, nessunFine);
}

void DocumentoRete::cercaEstremi(const QString& iniziale, const QString& finale, QPoint& inizio,
                                 QPoint& fine) const {
    applicaEstremi(testo_, indice_.marcatoriDi(iniziale), indice_.marcatoriDi(finale), inizio,
                   fine);
}

void DocumentoRete::perOgniNodo(
    const std::function<void(const QString& numero, QPoint pos)>& fai) const {
    // Every line that equals the marker is in the index, so its list is the scan's order.
    for (const int i : indice_.marcatori()) {
        QPoint pos;
        leggiCoordinate(testo_, i, pos);
        fai(testo_.Strings(i + 1), pos);
    }
}

void DocumentoRete::perOgniArco(
    const std::function<void(const QString& iniziale, const QString& finale)>& fai) const {
    const Pezzi& p = testo_.pezzi();
    const int n = testo_.Count();
    for (int i = 0; i < n; ++i)
        if (p.pezzo(i) == Marcatori::Arco) fai(testo_.Strings(i + 3), testo_.Strings(i + 5));
}

void DocumentoRete::perOgniArcoConEstremi(
    const std::function<void(QPoint inizio, QPoint fine)>& fai,
    const std::function<void()>& suPercorso) const {
    // The text does not change during the pass, so each number's records are read once: when
    // all of them convert, a look-up is the last one's point. A number with a bad record takes
    // the full look-up, which fails where, and as, the scan would.
    struct Risolto {
        bool sano = true, trovato = false;
        QPoint pos;
    };
    QHash<QString, Risolto> risolti;
    auto risolvi = [&](const QString& numero) -> const Risolto& {
        auto it = risolti.find(numero);
        if (it != risolti.end()) return *it;
        Risolto r;
        const Posizioni righe = indice_.marcatoriDi(numero);
        try {
            for (size_t k = 0; k < righe.size(); ++k) leggiCoordinate(testo_, righe[k], r.pos);
            r.trovato = righe.size() > 0;
        } catch (const Errore&) {
            r.sano = false;
        }
        return *risolti.insert(numero, r);
    };
    QPoint inizio(0, 0), fine(0, 0);
    const Pezzi& p = testo_.pezzi();
    const int n = testo_.Count();
    for (int i = 0; i < n; ++i) {
        const QStringView riga = p.pezzo(i);
        if (riga == Marcatori::Arco) {
            const QString da = testo_.Strings(i + 3), a = testo_.Strings(i + 5);
            const Risolto ri = risolvi(da), rf = risolvi(a);
            if (ri.sano && rf.sano) {
                if (ri.trovato) inizio = ri.pos;
                if (rf.trovato) fine = rf.pos;
            } else {
                applicaEstremi(testo_, indice_.marcatoriDi(da), indice_.marcatoriDi(a), inizio,
                               fine);
            }
            fai(inizio, fine);
        }
        if (riga == Marcatori::Percorso && suPercorso) suPercorso();
    }
}

ConteggioRecord DocumentoRete::conta() const {
    ConteggioRecord c;
    const Pezzi& p = testo_.pezzi();
    const int n = testo_.Count();
    for (int i = 0; i < n; ++i) {
        const QStringView riga = p.pezzo(i);
        if (riga == Marcatori::Nodo)
            ++c.nodi;
        else if (riga == Marcatori::Arco)
            ++c.archi;
        else if (riga == Marcatori::Percorso)
            ++c.percorsi;
    }
    return c;
}
