// The grid networks of the simulator's benchmarks, written as the front end writes input files:
// a signalised grid with O-D rows across it, or a city (--citta) with an O-D row from every
// node to a node nearby. Shared by bench_intgrats and bench_replay, so both run the same city.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace griglia {

namespace fs = std::filesystem;

struct Griglia {
    int n;               // nodes per side
    double passoKm;      // between neighbours
    double durata;       // s
    double flusso;       // veh/h per O-D row
    int spostamento;     // rows the destination lies beside the origin's mirror
    bool citta = false;  // an O-D row from every node to a node nearby
    int scelta = 0;      // route choice
};

struct ArcoG {
    int da, a;
    bool orizzontale;
};

class Rete_ {
  public:
    explicit Rete_(const Griglia& g) : g_(g) {
        for (int r = 0; r < g.n; ++r)
            for (int c = 0; c < g.n; ++c) {
                if (c + 1 < g.n) aggiungi(id(r, c), id(r, c + 1), true);
                if (r + 1 < g.n) aggiungi(id(r, c), id(r + 1, c), false);
            }
        if (g.citta) {
            // Each node sends to a node up to ten blocks away in each direction, picked by a
            // fixed hash so that every run has the same demand.
            uint64_t h = 0x9E3779B97F4A7C15ull;
            for (int v = 0; v < g.n * g.n; ++v) {
                int r = v / g.n, c = v % g.n, r2, c2;
                do {
                    h ^= h << 13;
                    h ^= h >> 7;
                    h ^= h << 17;
                    r2 = std::clamp(r + static_cast<int>(h % 21) - 10, 0, g.n - 1);
                    c2 = std::clamp(c + static_cast<int>((h >> 8) % 21) - 10, 0, g.n - 1);
                } while (r2 == r && c2 == c);
                od_.push_back({v, id(r2, c2)});
            }
            return;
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
    const std::vector<ArcoG>& archi() const { return archi_; }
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
            f << "griglia\r\n"
              << g_.durata << "\t120\t0\t" << g_.scelta << "\t1\r\n\\\r\n\\\r\n"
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
                  << '\t' << (interno(v) && !g_.citta ? 4 : 1) << '\t'
                  << (interno(v) && !g_.citta ? "0" : "-" + std::to_string(v + 1)) << "\t0\r\n";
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
        f << "<routes>\n  <vType id=\"auto\" accel=\"2.6\" decel=\"4.5\" length=\"5\" "
             "minGap=\"2.4\" "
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
        for (size_t i = 0; i < archi_.size(); ++i)
            uscenti[archi_[i].da].push_back(static_cast<int>(i));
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

}  // namespace griglia
