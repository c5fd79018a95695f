// What a signal shows one of its links: green, amber (the clearance time after green) or red.
// A city has thousands of signals and each front vehicle asks every step, while the answer
// changes a few times a cycle: the model asks again only when a change may be near.
#pragma once

#include "rete.h"

namespace intgrats {

class SegnaleArco {
  public:
    SegnaleArco() = default;
    // The link's phases fase1 and fase2 (from 1; 0 none) of signal s.
    SegnaleArco(const Semaforo& s, int fase1, int fase2);

    struct Stato {
        bool verde = false, giallo = false;  // giallo only when not green
    };

    Stato stato(double t) const;

    // The state at t and how many steps of passo seconds after t surely show the same: none
    // when t lies within rounding of a change, so the answer is the one stato() gives at every
    // step it covers.
    Stato stato(double t, double passo, long long& passiUguali) const;

  private:
    double fase(double t) const;  // position in the cycle, [0, ciclo)

    double ciclo_ = 1, sfasamento_ = 0;
    double inizio_[2] = {}, verde_[2] = {}, fineGiallo_[2] = {};
    int fasi_ = 0;
};

}  // namespace intgrats
