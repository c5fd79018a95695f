#pragma once
// The store under an ElencoRighe: the pieces of its text (split at every CR LF), laid end to end
// in one string with where each begins. There is always at least one piece, and no piece holds
// CR or LF. A city-sized document keeps its 660,000 lines in two allocations instead of one
// each, which is what makes loading, clearing and reading it cost little more than its bytes.
// Every change is one replacement of a run of pieces, told to whoever watches the store, so
// that a text area can show it and an index can follow it without reading the text again.
#include <QString>
#include <QStringView>
#include <vector>

// Pieces end to end: how the store keeps them, and how a text split into pieces arrives.
struct PezziInFila {
    PezziInFila() : inizi{0} {}  // no piece yet
    QString testo;
    std::vector<qsizetype> inizi;  // where each piece begins, then testo.size()

    int conta() const { return int(inizi.size()) - 1; }
    QStringView pezzo(int i) const {
        return QStringView(testo).sliced(inizi[size_t(i)], inizi[size_t(i) + 1] - inizi[size_t(i)]);
    }
    void aggiungi(QStringView pezzo) {
        testo += pezzo;
        inizi.push_back(testo.size());
    }
    void riserva(qsizetype caratteri, qsizetype pezzi) {
        testo.reserve(caratteri);
        inizi.reserve(size_t(pezzi) + 1);
    }
};

// Told after each change: the pieces [da, da + tolti) became the pieces [da, da + aggiunti).
class OsservatorePezzi {
  public:
    virtual void pezziCambiati(int da, int tolti, int aggiunti) = 0;

  protected:
    ~OsservatorePezzi() = default;
};

class Pezzi {
  public:
    Pezzi() { fila_.aggiungi({}); }
    Pezzi(const Pezzi&) = delete;
    Pezzi& operator=(const Pezzi&) = delete;

    int conta() const { return fila_.conta(); }
    // Valid until the next change.
    QStringView pezzo(int i) const { return fila_.pezzo(i); }
    const PezziInFila& fila() const { return fila_; }

    // Replaces [da, da + tolti) with the pieces of `nuovi`; the store is never left without one.
    void sostituisci(int da, int tolti, const PezziInFila& nuovi);
    void sostituisciTutto(PezziInFila nuovi);

    void osserva(OsservatorePezzi* o) { osservatori_.push_back(o); }
    void smettiDiOsservare(OsservatorePezzi* o);

  private:
    void avvisa(int da, int tolti, int aggiunti);
    PezziInFila fila_;
    std::vector<OsservatorePezzi*> osservatori_;
};
