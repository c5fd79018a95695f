// The simulator's reading of one of its six input files: the fuzzer's bytes stand in for that
// file (FILE_FUZZ) beside the other five of the small base network. Whatever the reader
// accepts is simulated for a short while and reported, so an accepted value the model cannot
// run on shows up as a crash here rather than in a user's run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "modello.h"
#include "rapporto.h"
#include "rete.h"

namespace fs = std::filesystem;
using namespace intgrats;

namespace {

constexpr double kSecondiSimulati = 90;  // vehicles cross both base links and meet a red
fs::path cartella;

void togliCartella() {
    std::error_code ec;
    fs::remove_all(cartella, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private folder, in memory where the system has one, holding the base network.
    std::string modello =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path())
            .append("fuzz_rete_XXXXXX")
            .string();
    if (!::mkdtemp(modello.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    cartella = modello;
    std::atexit(togliCartella);
    for (const auto& f : fs::directory_iterator(DATI_BASE))
        fs::copy_file(f.path(), cartella / f.path().filename());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti) {
    {
        std::FILE* f = std::fopen((cartella / FILE_FUZZ).c_str(), "wb");
        if (!f) std::abort();
        if (quanti) std::fwrite(dati, 1, quanti, f);
        std::fclose(f);
    }
    Rete rete;
    Diagnostica diag;
    leggiRete(cartella / "master.int", rete, diag);
    if (!diag.errori.empty()) {
        testoRapporto(rete, diag, nullptr, {});
        return 0;
    }
    rete.durata = std::min(rete.durata, kSecondiSimulati);
    Simulazione sim(rete, diag);
    sim.esegui();
    const Risultati& r = sim.risultati();
    // Every vehicle generated is somewhere at the end.
    if (r.generati != r.arrivati + r.inRete + r.inAttesa) {
        std::fprintf(stderr,
                     "veicoli persi: %lld generati, %lld arrivati, %lld in rete, %lld in attesa\n",
                     r.generati, r.arrivati, r.inRete, r.inAttesa);
        std::abort();
    }
    testoRapporto(rete, diag, &r, {});
    return 0;
}
