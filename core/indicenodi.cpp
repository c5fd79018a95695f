#include "indicenodi.h"

#include <algorithm>

#include "documentorete.h"

namespace {
// Beyond this many pieces an edit costs about as much as reading the document again, which the
// next look-up then does (a load, a Clear, a text set whole).
constexpr int SogliaRicostruzione = 4096;
}  // namespace

void IndiceNodi::azzera() const {
    valido_ = false;
    riga_.clear();
    numero_.clear();
    liberi_.clear();
    ordine_.clear();
    perNumero_.clear();
}

void IndiceNodi::costruisci() const {
    azzera();
    const Pezzi& p = testo_.pezzi();
    const int n = p.conta();
    for (int i = 0; i < n; ++i) {
        if (p.pezzo(i) != Marcatori::Nodo) continue;
        const int slot = int(riga_.size());
        riga_.push_back(i);
        numero_.push_back(testo_.Strings(i + 1));
        ordine_.push_back(slot);
        perNumero_[numero_.back()].push_back(slot);
    }
    valido_ = true;
}

int IndiceNodi::primoDa(int riga) const {
    return int(std::lower_bound(ordine_.begin(), ordine_.end(), riga,
                                [this](int slot, int r) { return riga_[slot] < r; }) -
               ordine_.begin());
}

void IndiceNodi::aggiungi(int riga) const {
    int slot;
    if (liberi_.empty()) {
        slot = int(riga_.size());
        riga_.push_back(riga);
        numero_.emplace_back();
    } else {
        slot = liberi_.back();
        liberi_.pop_back();
        riga_[slot] = riga;
    }
    numero_[slot] = testo_.Strings(riga + 1);
    ordine_.insert(ordine_.begin() + primoDa(riga), slot);
    std::vector<int>& stessi = perNumero_[numero_[slot]];
    stessi.insert(std::lower_bound(stessi.begin(), stessi.end(), riga,
                                   [this](int s, int r) { return riga_[s] < r; }),
                  slot);
}

void IndiceNodi::cambiate(int da, int tolti, int aggiunti) {
    if (!valido_) return;
    if (tolti + aggiunti > SogliaRicostruzione) {
        azzera();
        return;
    }
    // A marker just above the edit reads its number from the edit's first line.
    const int inizio = std::max(0, da - 1);
    const int a = primoDa(inizio), b = primoDa(da + tolti);
    for (int k = a; k < b; ++k) {
        const int slot = ordine_[k];
        auto it = perNumero_.find(numero_[slot]);
        it->erase(std::find(it->begin(), it->end(), slot));
        if (it->empty()) perNumero_.erase(it);
        numero_[slot].clear();
        liberi_.push_back(slot);
    }
    ordine_.erase(ordine_.begin() + a, ordine_.begin() + b);
    if (aggiunti != tolti)
        for (size_t k = size_t(a); k < ordine_.size(); ++k) riga_[ordine_[k]] += aggiunti - tolti;
    const Pezzi& p = testo_.pezzi();
    for (int r = inizio; r < da + aggiunti; ++r)
        if (p.pezzo(r) == Marcatori::Nodo) aggiungi(r);
}

std::vector<int> IndiceNodi::marcatori() const {
    if (!valido_) costruisci();
    std::vector<int> righe;
    righe.reserve(ordine_.size());
    for (int slot : ordine_) righe.push_back(riga_[slot]);
    return righe;
}

IndiceNodi::Righe IndiceNodi::marcatoriDi(const QString& numero) const {
    if (!valido_) costruisci();
    Righe r;
    const auto it = perNumero_.constFind(numero);
    if (it != perNumero_.cend()) {
        r.slot_ = &*it;
        r.riga_ = &riga_;
    }
    return r;
}
