#pragma once
// The store under an ElencoRighe: the pieces of its text (split at every CR LF) in one array.
// There is always at least one piece, and no piece holds CR or LF. Every change is one
// replacement of a run of pieces, told to whoever watches the store, so that a text area can
// show it and an index can follow it without reading the text again.
#include <QString>
#include <QStringList>
#include <vector>

// Told after each change: the pieces [da, da + tolti) became the pieces [da, da + aggiunti).
class OsservatorePezzi {
  public:
    virtual void pezziCambiati(int da, int tolti, int aggiunti) = 0;

  protected:
    ~OsservatorePezzi() = default;
};

class Pezzi {
  public:
    Pezzi() : pezzi_(1) {}
    Pezzi(const Pezzi&) = delete;
    Pezzi& operator=(const Pezzi&) = delete;

    int conta() const { return int(pezzi_.size()); }
    const QString& pezzo(int i) const { return pezzi_[i]; }

    // Replaces [da, da + tolti) with `nuovi`; the store is never left without a piece.
    void sostituisci(int da, int tolti, QStringList nuovi);

    void osserva(OsservatorePezzi* o) { osservatori_.push_back(o); }
    void smettiDiOsservare(OsservatorePezzi* o);

  private:
    QStringList pezzi_;
    std::vector<OsservatorePezzi*> osservatori_;
};
