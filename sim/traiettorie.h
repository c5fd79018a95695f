// The trajectory file: every vehicle in the network every few seconds of simulated time, written
// while the run goes so that the front end can replay it. The layout is documented in the README
// ("Il file delle traiettorie"); the reader is core/letturatraiettorie.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "modello.h"
#include "rete.h"

namespace intgrats {

namespace traiettorie {
inline constexpr char kFirma[8] = {'I', 'N', 'T', 'G', 'T', 'R', 'A', 'J'};
inline constexpr uint32_t kVersione = 1;
inline constexpr uint32_t kIntestazione = 96;  // bytes
inline constexpr uint32_t kVeicolo = 20;       // bytes of a vehicle's record
// Positions span the link and this much before and after it, in 65535 steps: a vehicle just
// entering stands with its front on the link and may have been placed before its start.
inline constexpr double kMargine = 32;              // m
inline constexpr double kVelocitaUnita = 1.0 / 40;  // m/s per unit of the 12-bit speed
inline constexpr uint32_t kVelocitaMassima = 4095;
}  // namespace traiettorie

class ScrittoreTraiettorie {
  public:
    // Opens a temporary file beside `percorso`; nothing takes its place before chiudi().
    // On failure `errore()` says why and the other calls do nothing.
    ScrittoreTraiettorie(const std::filesystem::path& percorso, const Rete& rete, double passo);
    ~ScrittoreTraiettorie();
    ScrittoreTraiettorie(const ScrittoreTraiettorie&) = delete;
    ScrittoreTraiettorie& operator=(const ScrittoreTraiettorie&) = delete;

    double passo() const { return passo_; }
    void istantanea(const Simulazione& sim);
    // Tables, header, then the file put in its place; false (with errore()) on any failure.
    bool chiudi();
    const std::string& errore() const { return errore_; }
    uint64_t veicoliSecondi() const { return sommaVeicoli_; }  // vehicles summed over snapshots

  private:
    struct Posto {
        float tGen = -1;
        uint32_t seriale = 0, percorso = 0, passo = 0;
    };
    struct Veicolo {
        uint32_t od, percorso;
        float tGen;
        uint32_t posto;
        uint8_t classe;
    };
    void scrivi(const void* dati, size_t n);
    void svuota();
    void fallito(int numeroErrore);
    uint32_t percorsoFile(const Simulazione& sim, uint32_t percorso);

    std::filesystem::path percorso_;
    std::string temporaneo_;
    int fd_ = -1;
    std::string errore_;
    double passo_, durata_;
    uint32_t numeroArchi_;
    std::vector<float> lunghezze_;
    uint64_t posizione_ = 0;  // bytes written so far
    std::vector<uint8_t> buffer_;
    struct Voce {
        double tempo;
        uint64_t posizione;
        uint32_t veicoli, byte;
    };
    std::vector<Voce> indice_;
    std::vector<Posto> posti_;
    std::vector<Veicolo> veicoli_;
    std::vector<uint32_t> percorsoDaSim_;  // sim route + 1 -> file route + 1, 0 none yet
    std::vector<uint32_t> percorsi_;       // each: count, then links
    uint32_t numeroPercorsi_ = 0;
    uint64_t sommaVeicoli_ = 0;
    struct Stato {
        uint32_t seriale, passo;  // passo: the link's place on the route + 1, 0 off the route
    };
    // Reused per snapshot.
    std::vector<Stato> stati_;
    std::vector<VeicoloVisto> visti_;
    std::vector<uint64_t> ordine_;
    std::vector<int32_t> cassetti_;
};

}  // namespace intgrats
