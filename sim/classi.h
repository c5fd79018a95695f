// Vehicle classes: what a heavy vehicle does differently from a car. The car's figures are the
// ones the model always had; the link's Van Aerde parameters describe cars.
#pragma once

#include <limits>

#include "rete.h"

namespace intgrats {

struct ClasseVeicolo {
    const char* nome;
    double lunghezza;  // m; a jam spacing of cars (1/kj) holds one car length
    double accMax;     // m/s^2 from standstill
    double accMin;     // m/s^2 left at the top speed
    double vMax;       // m/s, top speed whatever the link allows
    double tcExtra;    // s added to the critical gap when giving way
    double tfExtra;    // s added to the follow-up time
};

constexpr double kLunghezzaAuto = 5.0;

// Heavy vehicle: 12 m, about a third of a car's acceleration, 80 km/h at most (the Italian limit
// for goods vehicles over 12 t outside towns); gap acceptance as HCM 2000's heavy-vehicle
// adjustment for two-lane major streets (+1.0 s critical gap, +0.9 s follow-up).
inline constexpr ClasseVeicolo kClassiVeicolo[kClassi] = {
    {"auto", kLunghezzaAuto, 3.0, 0.5, std::numeric_limits<double>::infinity(), 0.0, 0.0},
    {"mezzo pesante", 12.0, 1.0, 0.2, 80 / 3.6, 1.0, 0.9},
};

inline const ClasseVeicolo& classeVeicolo(int classe) { return kClassiVeicolo[classe - 1]; }

inline bool arcoChiusoA(const Arco& a, int classe) { return (a.proibiti >> (classe - 1)) & 1u; }

}  // namespace intgrats
