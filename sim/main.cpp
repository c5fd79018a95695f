// intgrats master.int: reads the run, simulates it, writes the report named by the master file.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "modello.h"
#include "rapporto.h"
#include "rete.h"

using namespace intgrats;

int main(int argc, char** argv) {
    std::filesystem::path master = argc > 1 ? argv[1] : "master.int";
    Rete rete;
    Diagnostica diag;
    std::unique_ptr<Risultati> ris;
    Prestazioni prest;

    // Whatever goes wrong, the front end must find a report that says so.
    try {
        leggiRete(master, rete, diag);
        if (diag.errori.empty()) {
            Simulazione sim(rete, diag);
            std::printf("simulazione di %.0f s\n", rete.durata);
            auto inizio = std::chrono::steady_clock::now();
            sim.esegui([&](double t) {
                std::printf("t = %.0f s (%.0f%%), veicoli nella rete: %d, in attesa: %d\n", t,
                            100 * t / rete.durata, sim.veicoliInRete(), sim.veicoliInAttesa());
                std::fflush(stdout);
            });
            prest.secondi =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
            ris = std::make_unique<Risultati>(sim.risultati());
            prest.aggiornamentiAlSecondo =
                prest.secondi > 0 ? static_cast<double>(ris->aggiornamenti) / prest.secondi : 0;
        }
    } catch (const std::bad_alloc&) {
        diag.errori.push_back("memoria insufficiente per la simulazione");
        ris.reset();
    } catch (const std::exception& e) {
        diag.errori.push_back(std::string("errore interno: ") + e.what());
        ris.reset();
    }

    for (const auto& a : diag.avvisi) std::printf("AVVISO: %s\n", a.c_str());
    for (const auto& e : diag.errori) std::fprintf(stderr, "ERRORE: %s\n", e.c_str());

    int esito = diag.errori.empty() ? 0 : 1;
    if (!rete.rapporto.empty()) {
        std::string err;
        if (!scriviRapporto(rete.rapporto, testoRapporto(rete, diag, ris.get(), prest), err)) {
            std::fprintf(stderr, "ERRORE: impossibile scrivere il rapporto %s (%s)\n",
                         rete.rapporto.string().c_str(), err.c_str());
            esito = 1;
        } else {
            std::printf("rapporto scritto in %s\n", rete.rapporto.string().c_str());
        }
    }
    return esito;
}
