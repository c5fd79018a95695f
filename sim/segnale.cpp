#include "segnale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace intgrats {

namespace {
// Far more than the rounding of a cycle position at 30 days of run, far less than a step.
constexpr double kMargine = 1e-6;  // s
}  // namespace

SegnaleArco::SegnaleArco(const Semaforo& s, int fase1, int fase2)
    : ciclo_(s.ciclo), sfasamento_(s.sfasamento) {
    double somma = 0;
    for (double g : s.verdi) somma += g;
    const double interverde = (s.ciclo - somma) / static_cast<double>(s.verdi.size());
    std::vector<double> inizio;
    double x = 0;
    for (double g : s.verdi) {
        inizio.push_back(x);
        x += g + interverde;
    }
    for (int f : {fase1, fase2}) {
        if (f <= 0) continue;
        inizio_[fasi_] = inizio[f - 1];
        verde_[fasi_] = s.verdi[f - 1];
        fineGiallo_[fasi_] = s.verdi[f - 1] + interverde;
        ++fasi_;
    }
}

double SegnaleArco::fase(double t) const {
    double p = std::fmod(t - sfasamento_, ciclo_);
    if (p < 0) p += ciclo_;
    return p;
}

SegnaleArco::Stato SegnaleArco::stato(double t) const {
    const double p = fase(t);
    Stato s;
    bool giallo = false;
    for (int k = 0; k < fasi_; ++k) {
        double q = p - inizio_[k];
        if (q < 0) q += ciclo_;
        if (q < verde_[k])
            s.verde = true;
        else if (q < fineGiallo_[k])
            giallo = true;
    }
    s.giallo = !s.verde && giallo;
    return s;
}

SegnaleArco::Stato SegnaleArco::stato(double t, double passo, long long& passiUguali) const {
    const Stato s = stato(t);
    // The state is a function of the cycle position that only changes where it wraps, or where
    // a phase starts, ends its green or ends its amber (all taken round the cycle).
    const double p = fase(t);
    double avanti = std::numeric_limits<double>::infinity(), indietro = avanti;
    auto cambio = [&](double b) {
        double d = std::fmod(b - p, ciclo_);
        if (d < 0) d += ciclo_;
        avanti = std::min(avanti, d);
        indietro = std::min(indietro, d > 0 ? ciclo_ - d : 0.0);
    };
    cambio(0);
    for (int k = 0; k < fasi_; ++k) {
        cambio(inizio_[k]);
        cambio(inizio_[k] + verde_[k]);
        cambio(inizio_[k] + fineGiallo_[k]);
    }
    passiUguali = indietro > kMargine && avanti > 2 * kMargine
                      ? static_cast<long long>((avanti - 2 * kMargine) / passo)
                      : 0;
    return s;
}

}  // namespace intgrats
