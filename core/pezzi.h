#pragma once
// The store under an ElencoRighe: the pieces of its text (split at every CR LF), nothing more.
// There are always at least one piece; pieces never hold CR or LF.
#include <QString>
#include <QStringList>
#include <vector>

class Pezzi {
  public:
    virtual ~Pezzi() = default;
    virtual int conta() const = 0;
    virtual QString pezzo(int i) const = 0;
    virtual void sostituisci(int i, const QString& testo) = 0;
    virtual void aggiungi(const QString& testo) = 0;
    virtual void sostituisciTutto(const QStringList& pezzi) = 0;

    // Puts `nuovi` before piece i (0 <= i <= conta()). The fallback rewrites the whole store;
    // a store that can insert in place should say so.
    virtual void inserisci(int i, const QStringList& nuovi) {
        QStringList tutti;
        tutti.reserve(conta() + nuovi.size());
        for (int k = 0; k < conta(); ++k) tutti.append(pezzo(k));
        for (int k = 0; k < nuovi.size(); ++k) tutti.insert(i + k, nuovi[k]);
        sostituisciTutto(tutti);
    }
};

// In-memory store: simulator files, tests, benchmarks.
class PezziInMemoria : public Pezzi {
  public:
    PezziInMemoria() : pezzi_(1) {}
    int conta() const override { return int(pezzi_.size()); }
    QString pezzo(int i) const override { return pezzi_[size_t(i)]; }
    void sostituisci(int i, const QString& testo) override { pezzi_[size_t(i)] = testo; }
    void aggiungi(const QString& testo) override { pezzi_.push_back(testo); }
    void sostituisciTutto(const QStringList& pezzi) override {
        pezzi_.assign(pezzi.begin(), pezzi.end());
        if (pezzi_.empty()) pezzi_.emplace_back();
    }
    void inserisci(int i, const QStringList& nuovi) override {
        pezzi_.insert(pezzi_.begin() + i, nuovi.begin(), nuovi.end());
    }

  private:
    std::vector<QString> pezzi_;
};
