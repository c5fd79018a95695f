// bench_intgrats [--breve]: a signalised grid run by intgrats, and by SUMO when it is installed.
// Prints vehicle updates per second, peak memory per vehicle in the network, and the ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "modello.h"
#include "rete.h"

namespace fs = std::filesystem;
using namespace intgrats;

namespace {

struct Griglia {
    int n;             // nodes per side
    double passoKm;    // between neighbours
    double durata;     // s
    double flusso;     // veh/h per O-D row
    int spostamento;   // rows the destination lies beside the origin's mirror
};

struct ArcoG {
    int da, a;
    bool orizzontale;
};

long rssKb(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string riga;
    while (std::getline(f, riga))
        if (riga.rfind(campo, 0) == 0) return std::atol(riga.c_str() + std::strlen(campo));
    return -1;
}

bool comandoPresente(const char* c) {
    return std::system((std::string("command -v ") + c + " >/dev/null 2>&1").c_str()) == 0;
}

class Rete_ {
public:
    explicit Rete_(const Griglia& g) : g_(g) {
        for (int r = 0; r < g.n; ++r)
            for (int c = 0; c < g.n; ++c) {
                if (c + 1 < g.n) aggiungi(id(r, c), id(r, c + 1), true);
                if (r + 1 < g.n) aggiungi(id(r, c), id(r + 1, c), false);
            }
        for (int k = 1; k < g.n - 1; ++k) {
            int k2 = 1 + (k - 1 + g.spostamento) % (g.n - 2);
            od_.push_back({id(k, 0), id(k2, g.n - 1)});
            od_.push_back({id(k, g.n - 1), id(k2, 0)});
            od_.push_back({id(0, k), id(g.n - 1, k2)});
            od_.push_back({id(g.n - 1, k), id(0, k2)});
        }
    }

    int id(int r, int c) const { return r * g_.n + c; }
    bool interno(int v) const {
        int r = v / g_.n, c = v % g_.n;
        return r > 0 && c > 0 && r < g_.n - 1 && c < g_.n - 1;
    }

    void scriviIntgrats(const fs::path& d) const {
        auto file = [&](const char* nome) {
            std::ofstream f(d / nome, std::ios::binary);
            return f;
        };
        {
            auto f = file("master.int");
            f << "griglia\r\n" << g_.durata << "\t120\t0\t0\t1\r\n\\\r\n\\\r\n"
              << "FileNodi.dat\r\nFileArchi.dat\r\nFileSemafori.dat\r\nFileMatriceOD.dat\r\n"
                 "FileIncidenti.dat\r\n";
            for (int i = 0; i < 4; ++i) f << "none\r\n";
            f << "Risultat.txt\r\n";
            for (int i = 0; i < 19; ++i) f << "none\r\n";
        }
        {
            auto f = file("FileNodi.dat");
            f << "Dati sui Nodi\r\n" << g_.n * g_.n << "\t1\t1\r\n";
            for (int v = 0; v < g_.n * g_.n; ++v)
                f << v + 1 << '\t' << (v % g_.n) * g_.passoKm << '\t' << (v / g_.n) * g_.passoKm
                  << '\t' << (interno(v) ? 4 : 1) << '\t' << (interno(v) ? "0" : "-" + std::to_string(v + 1))
                  << "\t0\r\n";
        }
        {
            // 60 km/h, 1500 veh/h: speed at capacity 30, jam density e*1500/30 = 136.
            auto f = file("FileArchi.dat");
            f << "Dati sugli Archi\r\n" << archi_.size() << "\t1\t1\t1\t1\t1\r\n";
            for (size_t i = 0; i < archi_.size(); ++i) {
                const ArcoG& a = archi_[i];
                int sem = interno(a.a) ? a.a + 1 : 0;
                f << i + 1 << '\t' << a.da + 1 << '\t' << a.a + 1 << '\t' << g_.passoKm
                  << "\t60\t1500\t1\t0\t30\t136\t0\t0\t0\t0\t0\t" << sem << '\t'
                  << (sem ? (a.orizzontale ? 1 : 2) : 0) << "\t0\t00000\t00000\r\n";
            }
        }
        {
            auto f = file("FileSemafori.dat");
            int n = 0;
            for (int v = 0; v < g_.n * g_.n; ++v) n += interno(v);
            f << "Dati sui Semafori\r\n" << n << "\r\n";
            for (int v = 0; v < g_.n * g_.n; ++v)
                if (interno(v)) f << v + 1 << "\t60\t0\t27\t27\r\n";
        }
        {
            auto f = file("FileMatriceOD.dat");
            f << "Dati sui flussi\r\n" << od_.size() << "\t0\t0\t1\r\n";
            for (size_t i = 0; i < od_.size(); ++i)
                f << i + 1 << '\t' << od_[i].first + 1 << '\t' << od_[i].second + 1 << '\t'
                  << g_.flusso << "\t1\t0\t" << g_.durata << "\t1\t0\t0\t0\t0\t0\t1\r\n";
        }
        {
            auto f = file("FileIncidenti.dat");
            f << "Dati sugli Incidenti\r\n0\r\n";
        }
    }

    // The same network and demand for SUMO; routes are the free-flow shortest paths intgrats
    // takes with route choice 0 (equal costs: ties to the lower link number).
    void scriviSumo(const fs::path& d) const {
        {
            std::ofstream f(d / "nodi.nod.xml");
            f << "<nodes>\n";
            for (int v = 0; v < g_.n * g_.n; ++v)
                f << "  <node id=\"n" << v + 1 << "\" x=\"" << (v % g_.n) * g_.passoKm * 1000
                  << "\" y=\"" << (v / g_.n) * g_.passoKm * 1000 << "\" type=\""
                  << (interno(v) ? "traffic_light" : "priority") << "\"/>\n";
            f << "</nodes>\n";
        }
        {
            std::ofstream f(d / "archi.edg.xml");
            f << "<edges>\n";
            for (size_t i = 0; i < archi_.size(); ++i)
                f << "  <edge id=\"e" << i + 1 << "\" from=\"n" << archi_[i].da + 1 << "\" to=\"n"
                  << archi_[i].a + 1 << "\" numLanes=\"1\" speed=\"16.67\"/>\n";
            f << "</edges>\n";
        }
        std::ofstream f(d / "flussi.rou.xml");
        f << "<routes>\n  <vType id=\"auto\" accel=\"2.6\" decel=\"4.5\" length=\"5\" minGap=\"2.4\" "
             "maxSpeed=\"16.67\"/>\n";
        for (size_t i = 0; i < od_.size(); ++i) {
            f << "  <route id=\"r" << i + 1 << "\" edges=\"";
            auto strada = percorso(od_[i].first, od_[i].second);
            for (size_t k = 0; k < strada.size(); ++k) f << (k ? " " : "") << "e" << strada[k] + 1;
            f << "\"/>\n";
        }
        for (size_t i = 0; i < od_.size(); ++i)
            f << "  <flow id=\"f" << i + 1 << "\" type=\"auto\" route=\"r" << i + 1
              << "\" begin=\"0\" end=\"" << g_.durata << "\" vehsPerHour=\"" << g_.flusso
              << "\" departLane=\"best\" departSpeed=\"max\"/>\n";
        f << "</routes>\n";
    }

private:
    void aggiungi(int p, int q, bool orizzontale) {
        archi_.push_back({p, q, orizzontale});
        archi_.push_back({q, p, orizzontale});
    }

    std::vector<int> percorso(int o, int d) const {
        int nn = g_.n * g_.n;
        std::vector<std::vector<int>> uscenti(nn);
        for (size_t i = 0; i < archi_.size(); ++i) uscenti[archi_[i].da].push_back(static_cast<int>(i));
        std::vector<double> dist(nn, INFINITY);
        std::vector<int> via(nn, -1);
        using V = std::pair<double, int>;
        std::priority_queue<V, std::vector<V>, std::greater<>> pq;
        dist[o] = 0;
        pq.push({0, o});
        double t = g_.passoKm * 1000 / (60 / 3.6);
        while (!pq.empty()) {
            auto [dd, v] = pq.top();
            pq.pop();
            if (dd > dist[v]) continue;
            for (int l : uscenti[v]) {
                double nd = dd + t;
                int m = archi_[l].a;
                if (nd < dist[m] || (nd == dist[m] && via[m] > l)) {
                    bool meglio = nd < dist[m];
                    dist[m] = nd;
                    via[m] = l;
                    if (meglio) pq.push({nd, m});
                }
            }
        }
        std::vector<int> s;
        for (int v = d; v != o; v = archi_[via[v]].da) s.push_back(via[v]);
        std::reverse(s.begin(), s.end());
        return s;
    }

    Griglia g_;
    std::vector<ArcoG> archi_;
    std::vector<std::pair<int, int>> od_;
};

double upsSumo(const fs::path& d, const Griglia& g, double& secondi) {
    std::string rete = (d / "rete.net.xml").string();
    std::string cmd = "netconvert --node-files " + (d / "nodi.nod.xml").string() + " --edge-files " +
                      (d / "archi.edg.xml").string() + " -o " + rete +
                      " --no-turnarounds true --tls.green.time 27 --tls.yellow.time 3 "
                      "--no-warnings true --xml-validation never > " + (d / "netconvert.log").string() + " 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1;
    std::ostringstream s;
    s << "sumo -n " << rete << " -r " << (d / "flussi.rou.xml").string()
      << " --step-length 0.1 --begin 0 --end " << g.durata
      << " --no-step-log true --duration-log.statistics true --no-warnings true"
      << " --xml-validation never --xml-validation.net never > "
      << (d / "sumo.log").string() << " 2>&1";
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(s.str().c_str()) != 0) return -1;
    secondi = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::ifstream f(d / "sumo.log");
    std::string riga;
    double ups = -1;
    while (std::getline(f, riga)) {
        auto p = riga.find("UPS:");
        if (p != std::string::npos) ups = std::atof(riga.c_str() + p + 4);
    }
    return ups;
}

}  // namespace

int main(int argc, char** argv) {
    bool breve = false, tieni = false;  // --tieni keeps the generated files for a look
    for (int i = 1; i < argc; ++i) {
        breve |= std::string(argv[i]) == "--breve";
        tieni |= std::string(argv[i]) == "--tieni";
    }
    Griglia g = breve ? Griglia{10, 0.3, 600, 240, 3} : Griglia{30, 0.3, 3600, 240, 5};

    char modello[] = "/tmp/bench_intgratsXXXXXX";
    if (!mkdtemp(modello)) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path cartella = modello;
    Rete_ griglia(g);
    griglia.scriviIntgrats(cartella);

    std::printf("griglia %d x %d, archi a una corsia di %.0f m, semafori agli incroci interni, %.0f s "
                "simulati a passi di %.1f s\n",
                g.n, g.n, g.passoKm * 1000, g.durata, kPasso);

    long rssPrima = rssKb("VmRSS:");
    Rete rete;
    Diagnostica diag;
    leggiRete(cartella / "master.int", rete, diag);
    if (!diag.errori.empty()) {
        for (const auto& e : diag.errori) std::fprintf(stderr, "ERRORE: %s\n", e.c_str());
        return 1;
    }
    Simulazione sim(rete, diag);
    std::size_t byteMax = 0;
    double sommaInRete = 0;
    int campioni = 0;
    auto t0 = std::chrono::steady_clock::now();
    sim.esegui([&](double) {
        byteMax = std::max(byteMax, sim.byteModello());
        sommaInRete += sim.veicoliInRete();
        ++campioni;
    });
    double secondi = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const Risultati& ris = sim.risultati();
    long picco = rssKb("VmHWM:");
    double ups = static_cast<double>(ris.aggiornamenti) / secondi;
    double perVeicolo = ris.massimoInRete > 0
                            ? (static_cast<double>(picco - rssPrima) * 1024) / ris.massimoInRete
                            : 0;

    std::printf("intgrats: %.2f s di calcolo, %lld aggiornamenti di veicolo\n", secondi,
                ris.aggiornamenti);
    std::printf("veicoli nella rete: massimo %d, media %.0f; generati %lld, arrivati %lld\n",
                ris.massimoInRete, campioni ? sommaInRete / campioni : 0.0, ris.generati,
                ris.arrivati);
    std::printf("aggiornamenti di veicolo al secondo: %.0f\n", ups);
    std::printf("memoria di picco: %.1f MB del processo, %.1f MB oltre quella prima della rete; "
                "%.0f byte per veicolo nella rete (strutture del modello: %.0f byte per veicolo)\n",
                picco / 1024.0, (picco - rssPrima) / 1024.0, perVeicolo,
                ris.massimoInRete ? static_cast<double>(byteMax) / ris.massimoInRete : 0.0);

    std::fflush(stdout);  // SUMO takes long: show ours first
    if (breve) {
        // SUMO needs seconds even for this small grid; CI keeps to our own figures.
        std::printf("confronto con SUMO solo nella prova completa (senza --breve)\n");
    } else if (comandoPresente("sumo") && comandoPresente("netconvert")) {
        griglia.scriviSumo(cartella);
        double secSumo = 0;
        double ups2 = upsSumo(cartella, g, secSumo);
        if (ups2 > 0)
            std::printf("SUMO: %.2f s, aggiornamenti di veicolo al secondo: %.0f; rapporto "
                        "intgrats/SUMO: %.2f\n",
                        secSumo, ups2, ups / ups2);
        else
            std::printf("SUMO: esecuzione non riuscita (%s), nessun confronto\n",
                        (cartella / "sumo.log").c_str());
    } else {
        std::printf("SUMO non installato: nessun confronto possibile\n");
    }
    std::error_code ec;
    if (tieni)
        std::printf("file in %s\n", cartella.c_str());
    else
        fs::remove_all(cartella, ec);
    return 0;
}
