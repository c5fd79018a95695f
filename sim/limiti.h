// The ranges the numbers of the six input files must fall in: what a real network can have,
// wide enough for any study and narrow enough that the model never meets an infinity, a zero
// divisor or a count it cannot hold. The README lists them; keep the two in step.
#pragma once

namespace intgrats {

struct Limiti {
    double min, max;
    const char* unita;  // as the message shows it, "" for a pure number
};

namespace limiti {

// master.int, line 1
inline constexpr Limiti durata{1, 2592000, "s"};  // 30 days
inline constexpr Limiti intervallo{1, 2592000, "s"};
// -1 asks for uniform arrivals; 0, what the front end writes, is a seed like any other.
inline constexpr Limiti seme{-1, 1e15, ""};
inline constexpr Limiti scelta{0, 1, ""};

// FileNodi.dat
inline constexpr Limiti coordinata{-20000, 20000, "km"};
inline constexpr Limiti tipoNodo{1, 4, ""};

// FileArchi.dat; capacity and jam density are per lane
inline constexpr Limiti lunghezza{0.001, 1000, "km"};
inline constexpr Limiti velocita{1, 300, "km/h"};
inline constexpr Limiti capacita{1, 20000, "veic/h"};
inline constexpr Limiti corsie{1, 16, ""};
inline constexpr Limiti densita{1, 10000, "veic/km"};
inline constexpr Limiti semaforoDellArco{0, 999999999, ""};  // 0: none
inline constexpr Limiti fase{0, 1000, ""};                   // 0: none

// FileMatriceOD.dat
inline constexpr Limiti flusso{0, 50000, "veic/h"};
inline constexpr Limiti istante{0, 2592000, "s"};
// Only whole numbers: a class other than 1 or 2 gets its own message naming the classes.
inline constexpr Limiti classeVeicolo{-1e15, 1e15, ""};

// FileSemafori.dat
inline constexpr Limiti numeroSemaforo{1, 999999999, ""};
inline constexpr Limiti ciclo{1, 3600, "s"};
inline constexpr Limiti sfasamento{-3600, 3600, "s"};
inline constexpr Limiti verde{1, 3600, "s"};

// FileIncidenti.dat
inline constexpr Limiti corsieBloccate{0, 16, ""};

// Whole-run counts: vehicles a run may generate (each waits in memory until it can enter)
// and rows of the per-interval table (each is held until the report is written).
inline constexpr double veicoliMassimi = 100e6;
inline constexpr double righeSerieMassime = 50e6;

}  // namespace limiti
}  // namespace intgrats
