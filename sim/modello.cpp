#include "modello.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <string>

namespace intgrats {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFrenataMassima = 7.5;  // m/s^2: a driver who can stop at the end of green does
constexpr double kAccMax = 3.0;         // m/s^2 from standstill
constexpr double kAccMin = 0.5;         // m/s^2 left at free speed
constexpr uint32_t kNessuno = 0xFFFFFFFFu;
constexpr double kZonaFusione = 400;  // m before a node where streams bound for one lane zip together
constexpr double kFusioneFatta = 300;   // m before the node the zip is complete

// A vehicle as its lane holds it: 16 bytes, the lane is walked front to back every step.
struct Posto {
    float x;    // front bumper, m from the link's start
    float u;    // m/s
    float tIn;  // s, when it entered the link
    uint32_t id;
};

// Ring buffer; vehicles leave at the front and join at the back, so the order is the lane's.
template <typename T>
class Anello {
public:
    uint32_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](uint32_t i) { return buf_[(testa_ + i) & maschera_]; }
    const T& operator[](uint32_t i) const { return buf_[(testa_ + i) & maschera_]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[n_ - 1]; }
    const T& back() const { return (*this)[n_ - 1]; }
    void push_back(const T& v) {
        if (n_ == buf_.size()) cresci();
        buf_[(testa_ + n_) & maschera_] = v;
        ++n_;
    }
    void pop_front() {
        testa_ = (testa_ + 1) & maschera_;
        --n_;
    }
    void insert(uint32_t i, const T& v) {
        push_back(v);
        for (uint32_t k = n_ - 1; k > i; --k) (*this)[k] = (*this)[k - 1];
        (*this)[i] = v;
    }
    void erase(uint32_t i) {
        for (uint32_t k = i; k + 1 < n_; ++k) (*this)[k] = (*this)[k + 1];
        --n_;
    }
    std::size_t byte() const { return buf_.capacity() * sizeof(T); }

private:
    void cresci() {
        std::vector<T> nuovo(buf_.empty() ? 4 : buf_.size() * 2);
        for (uint32_t i = 0; i < n_; ++i) nuovo[i] = (*this)[i];
        buf_.swap(nuovo);
        testa_ = 0;
        maschera_ = static_cast<uint32_t>(buf_.size() - 1);
    }
    std::vector<T> buf_;
    uint32_t testa_ = 0, n_ = 0, maschera_ = 0;
};

struct Veicolo {
    float tGen;
    float ffFatto;  // free-flow seconds of the links already left
    uint32_t percorso;
    uint32_t od;  // also the free-list link while the record is unused
    uint32_t passo;
};

struct Percorso {
    std::vector<uint32_t> archi;
    double tLibero = 0;
    int riferimenti = 0;
    bool attuale = false;
};

struct ArcoSim {
    double L, vf, vc, c1, c2, c3, sJam, hvc, headway, tLibero;
    uint32_t primaCorsia;
    int corsie;
    int bloccate = 0;
    int semaforo = -1, fase1 = 0, fase2 = 0;
    bool verde = true, giallo = false;
    int da, a;
    bool chiuso;
    int coda = -1;  // index of its origin queue, if vehicles start on it
};

struct SemaforoSim {
    double ciclo, sfasamento, interverde;
    std::vector<double> inizio, verde;
};

struct Generatore {
    double prossimo;
    double headway;
    uint64_t stato;
    int percorso = -1;
    bool senzaPercorso = false;
};

struct Pretesa {
    uint32_t corsia;  // claiming lane
    float d;          // its front vehicle's distance to the node
    int32_t prossima;
};

struct InZona {
    float d;  // distance to the node
    float u;
    uint32_t corsia, i;
};

struct Trasferimento {
    uint32_t corsia;
    Posto p;
    float frazione;  // share of the step spent on the new link
};

struct Intervallo {
    long long usciti = 0;
    double sommaTempi = 0, vehSecondi = 0, vehMetri = 0;
    int codaMax = 0;
};

uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniforme(uint64_t& s) {  // in (0, 1]
    return (static_cast<double>(splitmix(s) >> 11) + 1.0) * 0x1.0p-53;
}

// Speed whose Van Aerde spacing equals s: the root in [0, vf) of
// (s - c1 - c3 u)(vf - u) = c2, written so that c3 may be zero or negative.
inline double velocitaEquilibrio(const ArcoSim& a, double s) {
    double sc = std::min(s, 1e6) - a.c1;
    double C = sc * a.vf - a.c2;
    if (C <= 0) return 0;
    double B = sc + a.c3 * a.vf;
    return 2 * C / (B + std::sqrt(B * B - 4 * a.c3 * C));
}

inline double spaziatura(const ArcoSim& a, double u) {
    return a.c1 + a.c2 / (a.vf - std::min(u, 0.999 * a.vf)) + a.c3 * u;
}

inline double accelerazione(const ArcoSim& a, double u) {
    return kAccMax - (kAccMax - kAccMin) * u / a.vf;
}

}  // namespace

struct Simulazione::Dati {
    const Rete& rete;
    Diagnostica& diag;
    double t = 0;
    long long passi = 0, passiTotali = 0;

    std::vector<ArcoSim> archi;
    std::vector<Anello<Posto>> corsie;
    std::vector<uint32_t> arcoDiCorsia;
    std::vector<double> ultimoIngresso;  // per lane, last vehicle from an origin
    std::vector<SemaforoSim> semafori;
    std::vector<uint32_t> archiSemaforizzati;
    std::vector<std::vector<uint32_t>> uscenti;  // car-usable links leaving each node

    std::vector<Veicolo> veicoli;
    uint32_t liberi = kNessuno;
    std::vector<Percorso> percorsi;
    std::vector<uint32_t> percorsiLiberi;
    std::vector<Generatore> generatori;
    std::vector<Anello<uint32_t>> code;  // vehicles waiting at an origin, per first link
    std::vector<uint32_t> archiConCoda;

    // Per-step scratch, sized once.
    std::vector<double> capoX, capoU;
    std::vector<int32_t> capoMeta;  // lane to enter, -1 leaves the network, -2 stops at the line
    std::vector<int32_t> testaPretese;
    std::vector<uint16_t> nPretese;
    std::vector<uint32_t> toccate;
    std::vector<Pretesa> pretese;
    std::vector<Trasferimento> trasferimenti;
    std::vector<InZona> zona;
    std::vector<int32_t> sovraInizio;  // per lane, leaders set by a merge for vehicles 1..sovraN
    std::vector<uint32_t> sovraN;
    std::vector<double> sovraX, sovraU;

    std::vector<size_t> incidentiOrdinati;
    std::vector<uint32_t> archiBloccati;

    Risultati ris;
    std::vector<Intervallo> intervallo;
    int numeroIntervallo = 0;
    double inizioIntervallo = 0;
    int inRete = 0, inAttesa = 0;
    bool chiuso = false;

    Dati(const Rete& r, Diagnostica& dg) : rete(r), diag(dg) {}

    // ---- set-up -------------------------------------------------------------------------
    void prepara() {
        passiTotali = static_cast<long long>(std::ceil(rete.durata / kPasso - 1e-9));
        uscenti.assign(rete.nodi.size(), {});
        uint32_t nCorsie = 0;
        for (size_t i = 0; i < rete.archi.size(); ++i) {
            const Arco& r = rete.archi[i];
            ArcoSim a{};
            a.L = r.lunghezzaKm * 1000;
            a.vf = r.vfKmh / 3.6;
            double vc = r.vcKmh / 3.6, kj = r.kjKm / 1000, c = r.capacitaOra / 3600;
            a.c1 = a.vf * (2 * vc - a.vf) / (kj * vc * vc);
            a.c2 = a.vf * (a.vf - vc) * (a.vf - vc) / (kj * vc * vc);
            a.c3 = 1 / c - a.vf / (kj * vc * vc);
            a.sJam = 1 / kj;
            a.vc = vc;
            a.hvc = vc / c;
            a.headway = 1 / c;
            a.tLibero = a.L / a.vf;
            a.primaCorsia = nCorsie;
            a.corsie = r.corsie;
            a.semaforo = r.semaforo;
            a.fase1 = r.fase1;
            a.fase2 = r.fase2;
            a.da = r.da;
            a.a = r.a;
            a.chiuso = r.chiusoAuto;
            nCorsie += static_cast<uint32_t>(r.corsie);
            archi.push_back(a);
            if (a.semaforo >= 0) archiSemaforizzati.push_back(static_cast<uint32_t>(i));
            if (!a.chiuso) uscenti[a.da].push_back(static_cast<uint32_t>(i));
            for (int k = 0; k < r.corsie; ++k) arcoDiCorsia.push_back(static_cast<uint32_t>(i));
        }
        corsie.resize(nCorsie);
        ultimoIngresso.assign(nCorsie, -1e9);
        capoX.assign(nCorsie, kInf);
        capoU.assign(nCorsie, 0);
        capoMeta.assign(nCorsie, -2);
        testaPretese.assign(nCorsie, -1);
        nPretese.assign(nCorsie, 0);
        toccate.reserve(nCorsie);
        pretese.reserve(nCorsie);
        trasferimenti.reserve(nCorsie);
        sovraInizio.assign(nCorsie, -1);
        sovraN.assign(nCorsie, 0);

        for (const Semaforo& s : rete.semafori) {
            SemaforoSim ss;
            ss.ciclo = s.ciclo;
            ss.sfasamento = s.sfasamento;
            double somma = 0;
            for (double g : s.verdi) somma += g;
            ss.interverde = (s.ciclo - somma) / static_cast<double>(s.verdi.size());
            double inizio = 0;
            for (double g : s.verdi) {
                ss.inizio.push_back(inizio);
                ss.verde.push_back(g);
                inizio += g + ss.interverde;
            }
            semafori.push_back(std::move(ss));
        }

        for (size_t i = 0; i < rete.incidenti.size(); ++i) incidentiOrdinati.push_back(i);

        ris.archi.assign(archi.size(), {});
        ris.od.assign(rete.od.size(), {});
        intervallo.assign(archi.size(), {});

        generatori.resize(rete.od.size());
        for (size_t i = 0; i < rete.od.size(); ++i) {
            const RigaOD& o = rete.od[i];
            Generatore& g = generatori[i];
            g.stato = rete.seme ^ (0xD1B54A32D192ED03ull * (i + 1));
            g.headway = o.flusso > 0 ? 3600.0 / o.flusso : kInf;
            g.prossimo = o.flusso > 0 ? o.inizio : kInf;
            if (rete.seme != 0 && std::isfinite(g.headway))
                g.prossimo += -std::log(uniforme(g.stato)) * g.headway;
            if (o.origine == o.destinazione) {
                g.senzaPercorso = true;
                diag.avviso(Diagnostica::luogo(rete.fileOD, o.riga),
                            "origine e destinazione coincidono: nessun veicolo generato");
            }
        }
        calcolaPercorsi(true);
    }

    // ---- routes -------------------------------------------------------------------------
    std::vector<double> costi() const {
        std::vector<double> c(archi.size());
        for (size_t i = 0; i < archi.size(); ++i) {
            const ArcoSim& a = archi[i];
            if (rete.scelta == 0 || numeroIntervallo == 0) {
                c[i] = a.tLibero;
                continue;
            }
            const Intervallo& iv = intervallo[i];
            if (iv.usciti > 0) {
                c[i] = std::max(a.tLibero, iv.sommaTempi / static_cast<double>(iv.usciti));
                continue;
            }
            // Nothing left the link: a stuck front vehicle still tells how long it takes.
            double eta = a.tLibero;
            for (int k = 0; k < a.corsie; ++k) {
                const auto& cs = corsie[a.primaCorsia + k];
                if (!cs.empty()) eta = std::max(eta, t - static_cast<double>(cs[0].tIn) + a.tLibero);
            }
            c[i] = eta;
        }
        return c;
    }

    void calcolaPercorsi(bool primaVolta) {
        std::vector<double> costo = costi();
        std::vector<double> dist(rete.nodi.size());
        std::vector<int32_t> via(rete.nodi.size());
        std::vector<int> origini;
        for (size_t i = 0; i < rete.od.size(); ++i)
            if (!generatori[i].senzaPercorso) origini.push_back(rete.od[i].origine);
        std::sort(origini.begin(), origini.end());
        origini.erase(std::unique(origini.begin(), origini.end()), origini.end());
        using Voce = std::pair<double, int>;
        for (int o : origini) {
            std::fill(dist.begin(), dist.end(), kInf);
            std::fill(via.begin(), via.end(), -1);
            std::priority_queue<Voce, std::vector<Voce>, std::greater<>> pq;
            dist[o] = 0;
            pq.push({0, o});
            while (!pq.empty()) {
                auto [dd, n] = pq.top();
                pq.pop();
                if (dd > dist[n]) continue;
                for (uint32_t l : uscenti[n]) {
                    double nd = dd + costo[l];
                    int m = archi[l].a;
                    // Ties go to the lower link index, so equal routes never depend on heap order.
                    if (nd < dist[m] || (nd == dist[m] && via[m] > static_cast<int32_t>(l))) {
                        bool migliora = nd < dist[m];
                        dist[m] = nd;
                        via[m] = static_cast<int32_t>(l);
                        if (migliora) pq.push({nd, m});
                    }
                }
            }
            for (size_t i = 0; i < rete.od.size(); ++i) {
                const RigaOD& r = rete.od[i];
                Generatore& g = generatori[i];
                if (r.origine != o || g.senzaPercorso) continue;
                if (via[r.destinazione] < 0) {
                    if (primaVolta) {
                        g.senzaPercorso = true;
                        diag.avviso(Diagnostica::luogo(rete.fileOD, r.riga),
                                    "flusso " + r.numero + ": nessun percorso da " +
                                        rete.nodi[r.origine].numero + " a " +
                                        rete.nodi[r.destinazione].numero +
                                        ", i suoi veicoli non sono generati");
                    }
                    continue;
                }
                std::vector<uint32_t> strada;
                for (int n = r.destinazione; n != r.origine; n = archi[via[n]].da)
                    strada.push_back(static_cast<uint32_t>(via[n]));
                std::reverse(strada.begin(), strada.end());
                if (g.percorso >= 0 && percorsi[g.percorso].archi == strada) continue;
                if (g.percorso >= 0) lasciaPercorso(static_cast<uint32_t>(g.percorso), true);
                g.percorso = static_cast<int>(nuovoPercorso(std::move(strada)));
            }
        }
    }

    uint32_t nuovoPercorso(std::vector<uint32_t> strada) {
        uint32_t id;
        if (!percorsiLiberi.empty()) {
            id = percorsiLiberi.back();
            percorsiLiberi.pop_back();
        } else {
            id = static_cast<uint32_t>(percorsi.size());
            percorsi.emplace_back();
        }
        Percorso& p = percorsi[id];
        p.archi = std::move(strada);
        p.tLibero = 0;
        for (uint32_t l : p.archi) p.tLibero += archi[l].tLibero;
        p.riferimenti = 0;
        p.attuale = true;
        return id;
    }

    void lasciaPercorso(uint32_t id, bool nonPiuAttuale) {
        Percorso& p = percorsi[id];
        if (nonPiuAttuale) p.attuale = false;
        if (!p.attuale && p.riferimenti == 0) {
            std::vector<uint32_t>().swap(p.archi);
            percorsiLiberi.push_back(id);
        }
    }

    // ---- vehicles -----------------------------------------------------------------------
    uint32_t nuovoVeicolo() {
        if (liberi != kNessuno) {
            uint32_t id = liberi;
            liberi = veicoli[id].od;
            return id;
        }
        veicoli.push_back({});
        return static_cast<uint32_t>(veicoli.size() - 1);
    }

    void liberaVeicolo(uint32_t id) {
        Veicolo& v = veicoli[id];
        Percorso& p = percorsi[v.percorso];
        --p.riferimenti;
        lasciaPercorso(v.percorso, false);
        v.od = liberi;
        liberi = id;
    }

    void genera() {
        for (size_t i = 0; i < generatori.size(); ++i) {
            Generatore& g = generatori[i];
            const RigaOD& r = rete.od[i];
            double fine = std::min(r.fine, rete.durata);
            while (g.prossimo <= t + 1e-9 && g.prossimo < fine) {
                if (g.senzaPercorso) {
                    ++ris.od[i].nonGenerati;
                } else {
                    uint32_t id = nuovoVeicolo();
                    Veicolo& v = veicoli[id];
                    v.tGen = static_cast<float>(g.prossimo);
                    v.ffFatto = 0;
                    v.percorso = static_cast<uint32_t>(g.percorso);
                    v.od = static_cast<uint32_t>(i);
                    v.passo = 0;
                    ++percorsi[v.percorso].riferimenti;
                    uint32_t primo = percorsi[v.percorso].archi[0];
                    ArcoSim& a = archi[primo];
                    if (a.coda < 0) {
                        a.coda = static_cast<int>(code.size());
                        code.emplace_back();
                        archiConCoda.push_back(primo);
                    }
                    code[a.coda].push_back(id);
                    ++ris.od[i].generati;
                    ++ris.generati;
                    ++inAttesa;
                }
                if (rete.seme == 0)
                    g.prossimo = r.inizio + static_cast<double>(ris.od[i].generati +
                                                                ris.od[i].nonGenerati) *
                                                g.headway;
                else
                    g.prossimo += -std::log(uniforme(g.stato)) * g.headway;
            }
        }
    }

    // Lanes a vehicle may join: those not blocked at the link's end, unless all are.
    void corsieUtili(const ArcoSim& a, int& da, int& a_) const {
        da = a.bloccate < a.corsie ? a.bloccate : 0;
        a_ = a.corsie;
    }

    // Between links with as many lanes a vehicle keeps its lane; otherwise it takes the one
    // with most room, counting the vehicles that already aim at it this step.
    int corsiaMigliore(const ArcoSim& a, int daCorsia, int daCorsie) const {
        int prima, dopo;
        corsieUtili(a, prima, dopo);
        if (daCorsie == a.corsie && daCorsia >= prima) return daCorsia;
        int scelta = -1;
        double meglio = -kInf;
        for (int k = prima; k < dopo; ++k) {
            uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
            double spazio = corsie[c].empty() ? a.L + 1e6 : corsie[c].back().x;
            spazio -= nPretese[c] * a.hvc;
            if (spazio > meglio) {
                meglio = spazio;
                scelta = k;
            }
        }
        return scelta;
    }

    void immetti() {
        for (uint32_t l : archiConCoda) {
            ArcoSim& a = archi[l];
            auto& coda = code[a.coda];
            while (!coda.empty()) {
                int prima, dopo;
                corsieUtili(a, prima, dopo);
                int scelta = -1;
                double meglioGap = -kInf;
                for (int k = prima; k < dopo; ++k) {
                    uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                    // The origin feeds each lane no faster than its capacity.
                    if (t - ultimoIngresso[c] < a.headway - 1e-6) continue;
                    double gap = corsie[c].empty() ? kInf : corsie[c].back().x;
                    if (gap <= 0) continue;
                    if (gap > meglioGap) {
                        meglioGap = gap;
                        scelta = k;
                    }
                }
                if (scelta < 0) break;
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(scelta);
                uint32_t id = coda.front();
                coda.pop_front();
                // The waiting line stands right behind the link's start: the next vehicle
                // keeps the spacing of the last one's speed, so a queue reaching back to the
                // origin moves as a queue does rather than restarting from standstill.
                double x = 0, u = a.vf;
                if (std::isfinite(meglioGap)) {
                    const Posto& ultimo = corsie[c].back();
                    if (meglioGap < a.hvc)
                        x = std::min(0.0, meglioGap - spaziatura(a, std::min<double>(ultimo.u, a.vc)));
                    u = std::min(a.vf, velocitaEquilibrio(a, meglioGap - x));
                }
                // Time on the first link runs from the vehicle's arrival at its entrance, so the
                // wait at the origin shows in that link's travel time, delay and queue.
                corsie[c].push_back({static_cast<float>(x), static_cast<float>(u), veicoli[id].tGen, id});
                ultimoIngresso[c] = t;
                ++ris.archi[l].entrati;
                --inAttesa;
                ++inRete;
            }
        }
    }

    // ---- signals and incidents ----------------------------------------------------------
    void aggiornaSemafori() {
        for (uint32_t l : archiSemaforizzati) {
            ArcoSim& a = archi[l];
            const SemaforoSim& s = semafori[a.semaforo];
            double p = std::fmod(t - s.sfasamento, s.ciclo);
            if (p < 0) p += s.ciclo;
            bool verde = false, giallo = false;
            for (int f : {a.fase1, a.fase2}) {
                if (f <= 0) continue;
                double q = p - s.inizio[f - 1];
                if (q < 0) q += s.ciclo;
                if (q < s.verde[f - 1]) verde = true;
                else if (q < s.verde[f - 1] + s.interverde) giallo = true;
            }
            a.verde = verde;
            a.giallo = !verde && giallo;
        }
    }

    void aggiornaIncidenti() {
        archiBloccati.clear();
        for (ArcoSim& a : archi) a.bloccate = 0;
        for (const Incidente& inc : rete.incidenti) {
            if (t + 1e-9 < inc.inizio || t + 1e-9 >= inc.fine) continue;
            ArcoSim& a = archi[inc.arco];
            if (a.bloccate == 0) archiBloccati.push_back(static_cast<uint32_t>(inc.arco));
            a.bloccate = std::max(a.bloccate, inc.corsie);
        }
    }

    // Vehicles caught in a blocked lane move one lane over as soon as both gaps allow.
    void cambiCorsia() {
        for (uint32_t l : archiBloccati) {
            ArcoSim& a = archi[l];
            if (a.bloccate >= a.corsie) continue;
            for (int k = a.bloccate - 1; k >= 0; --k) {
                auto& da = corsie[a.primaCorsia + k];
                auto& verso = corsie[a.primaCorsia + k + 1];
                for (uint32_t i = 0; i < da.size();) {
                    Posto v = da[i];
                    uint32_t j = 0;
                    while (j < verso.size() && verso[j].x >= v.x) ++j;
                    bool spazioAvanti = j == 0 || verso[j - 1].x - v.x >= a.sJam;
                    bool spazioDietro = j == verso.size() || v.x - verso[j].x >= a.sJam;
                    if (spazioAvanti && spazioDietro) {
                        if (j > 0) v.u = std::min(v.u, verso[j - 1].u);
                        da.erase(i);
                        verso.insert(j, v);
                    } else {
                        ++i;
                    }
                }
            }
        }
    }

    // ---- the step -----------------------------------------------------------------------
    bool fermaAllaLinea(const ArcoSim& a, int k, double x, double u) const {
        if (k < a.bloccate) return true;
        if (a.verde) return false;
        // At the end of green only a driver who cannot stop at all goes on.
        if (a.giallo && u * u > 2 * kFrenataMassima * (a.L - x)) return false;
        return true;
    }

    void pretese_() {
        for (uint32_t c : toccate) {
            testaPretese[c] = -1;
            nPretese[c] = 0;
        }
        toccate.clear();
        pretese.clear();
        for (uint32_t l = 0; l < archi.size(); ++l) {
            const ArcoSim& a = archi[l];
            for (int k = 0; k < a.corsie; ++k) {
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                auto& cs = corsie[c];
                if (cs.empty()) continue;
                const Posto& f = cs[0];
                if (fermaAllaLinea(a, k, f.x, f.u)) {
                    capoX[c] = a.L + a.sJam;
                    capoU[c] = 0;
                    capoMeta[c] = -2;
                    continue;
                }
                const Veicolo& v = veicoli[f.id];
                const Percorso& p = percorsi[v.percorso];
                if (v.passo + 1 >= p.archi.size()) {
                    capoX[c] = kInf;
                    capoU[c] = a.vf;
                    capoMeta[c] = -1;
                    continue;
                }
                const ArcoSim& b = archi[p.archi[v.passo + 1]];
                uint32_t meta = b.primaCorsia + static_cast<uint32_t>(corsiaMigliore(b, k, a.corsie));
                capoMeta[c] = static_cast<int32_t>(meta);
                if (nPretese[meta] == 0 && testaPretese[meta] < 0) toccate.push_back(meta);
                ++nPretese[meta];
                // Keep claims on one lane sorted by distance to the node: the nearest goes first.
                Pretesa nuova{c, static_cast<float>(a.L - f.x), -1};
                int32_t* anello = &testaPretese[meta];
                while (*anello >= 0 && pretese[*anello].d <= nuova.d) anello = &pretese[*anello].prossima;
                nuova.prossima = *anello;
                *anello = static_cast<int32_t>(pretese.size());
                pretese.push_back(nuova);
            }
        }
        // Claimants of one lane file in behind its last vehicle and behind each other.
        sovraX.clear();
        sovraU.clear();
        for (uint32_t meta : toccate) {
            auto& cs = corsie[meta];
            double davantiX = cs.empty() ? kInf : cs.back().x;  // in the target link's frame
            double davantiU = cs.empty() ? 0 : cs.back().u;
            if (nPretese[meta] == 1) {
                const Pretesa& pr = pretese[testaPretese[meta]];
                const ArcoSim& a = archi[arcoDiCorsia[pr.corsia]];
                capoX[pr.corsia] = a.L + davantiX;
                capoU[pr.corsia] = davantiU;
                continue;
            }
            // Several lanes feed one: near the node their vehicles form a single file by
            // distance, as in a zip merge, so nobody learns of the merge only at the line.
            zona.clear();
            for (int32_t p = testaPretese[meta]; p >= 0; p = pretese[p].prossima) {
                uint32_t c = pretese[p].corsia;
                const ArcoSim& a = archi[arcoDiCorsia[c]];
                auto& da = corsie[c];
                int32_t dopo = prossimoArco(da[0].id);
                uint32_t m = 0;
                for (; m < da.size(); ++m) {
                    double d = a.L - da[m].x;
                    if (m > 0 && (d > kZonaFusione || prossimoArco(da[m].id) != dopo)) break;
                    zona.push_back({static_cast<float>(d), da[m].u, c, m});
                }
                sovraInizio[c] = static_cast<int32_t>(sovraX.size());
                sovraN[c] = m - 1;
                sovraX.resize(sovraX.size() + m - 1);
                sovraU.resize(sovraU.size() + m - 1);
            }
            std::stable_sort(zona.begin(), zona.end(),
                             [](const InZona& x, const InZona& y) { return x.d < y.d; });
            uint32_t corsiaDavanti = meta;
            for (const InZona& z : zona) {
                const ArcoSim& a = archi[arcoDiCorsia[z.corsia]];
                // A vehicle in another lane weighs fully only near the node: further back the
                // driver leaves it part of a jam spacing, so the zip opens gradually instead
                // of halting whoever enters the zone beside it.
                double cedi = 0;
                if (corsiaDavanti != z.corsia && corsiaDavanti != meta)
                    cedi = a.sJam * std::clamp((z.d - kFusioneFatta) / (kZonaFusione - kFusioneFatta),
                                               0.0, 1.0);
                if (z.i == 0) {
                    capoX[z.corsia] = a.L + davantiX + cedi;
                    capoU[z.corsia] = davantiU;
                } else {
                    sovraX[sovraInizio[z.corsia] + z.i - 1] = a.L + davantiX + cedi;
                    sovraU[sovraInizio[z.corsia] + z.i - 1] = davantiU;
                }
                davantiX = -static_cast<double>(z.d);
                davantiU = z.u;
                corsiaDavanti = z.corsia;
            }
        }
    }

    int32_t prossimoArco(uint32_t id) const {
        const Veicolo& v = veicoli[id];
        const Percorso& p = percorsi[v.percorso];
        return v.passo + 1 < p.archi.size() ? static_cast<int32_t>(p.archi[v.passo + 1]) : -1;
    }

    void muovi(int& inReteOra) {
        trasferimenti.clear();
        const double tFine = t + kPasso;
        for (uint32_t l = 0; l < archi.size(); ++l) {
            ArcoSim& a = archi[l];
            double vehMetri = 0;
            long long veicoliPasso = 0;
            int tardi = 0;
            const float soglia = static_cast<float>(tFine - a.tLibero);
            for (int k = 0; k < a.corsie; ++k) {
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                auto& cs = corsie[c];
                uint32_t n = cs.size();
                if (n == 0) continue;
                double capoVecchio = capoX[c], capoNuovo = capoX[c];
                const int32_t so = sovraInizio[c];
                const uint32_t sn = so >= 0 ? sovraN[c] : 0;
                sovraInizio[c] = -1;
                for (uint32_t i = 0; i < n; ++i) {
                    Posto& v = cs[i];
                    double x = v.x, u = v.u;
                    if (i >= 1 && i <= sn) {
                        double ox = sovraX[so + i - 1];
                        capoVecchio = std::min(capoVecchio, ox);
                        capoNuovo = std::min(capoNuovo, ox);
                    }
                    // Car following reacts to the spacing at the start of the step; the new
                    // position of the leader only bounds the move, so nobody closes in below
                    // the jam spacing.
                    double un = std::min(velocitaEquilibrio(a, capoVecchio - x),
                                         u + accelerazione(a, u) * kPasso);
                    un = std::min(un, (capoNuovo - x - a.sJam) / kPasso);
                    un = std::max(0.0, std::min(un, a.vf));
                    double xn = x + un * kPasso;
                    if (i > 0 && xn > a.L) xn = a.L;  // only the front vehicle may cross
                    capoVecchio = x;
                    capoNuovo = xn;
                    v.x = static_cast<float>(xn);
                    v.u = static_cast<float>(un);
                    vehMetri += xn - x;
                    tardi += v.tIn < soglia;
                }
                veicoliPasso += n;
                Posto& f = cs[0];
                if (f.x > a.L && capoMeta[c] != -2) {
                    double xPrima = f.x - f.u * kPasso;
                    double fr = f.u > 0 ? std::clamp((a.L - xPrima) / (f.u * kPasso), 0.0, 1.0) : 1.0;
                    double tUscita = t + fr * kPasso;
                    vehMetri -= f.x - a.L;
                    tardi -= f.tIn < soglia;
                    ris.archi[l].vehSecondi -= (1 - fr) * kPasso;
                    intervallo[l].vehSecondi -= (1 - fr) * kPasso;
                    esci(l, f, tUscita);
                    if (capoMeta[c] >= 0) {
                        Posto p{static_cast<float>(f.x - a.L), f.u, static_cast<float>(tUscita), f.id};
                        trasferimenti.push_back({static_cast<uint32_t>(capoMeta[c]), p,
                                                 static_cast<float>(1 - fr)});
                    } else {
                        arriva(f.id, tUscita);
                    }
                    cs.pop_front();
                }
                capoX[c] = kInf;
            }
            double sec = static_cast<double>(veicoliPasso) * kPasso;
            ris.archi[l].vehSecondi += sec;
            ris.archi[l].vehMetri += vehMetri;
            intervallo[l].vehSecondi += sec;
            intervallo[l].vehMetri += vehMetri;
            inReteOra += static_cast<int>(veicoliPasso);
            if (a.coda >= 0) tardi += inAttesaTardi(a);
            if (tardi > ris.archi[l].codaMax) ris.archi[l].codaMax = tardi;
            if (tardi > intervallo[l].codaMax) intervallo[l].codaMax = tardi;
        }
        ris.aggiornamenti += inReteOra;
        for (const Trasferimento& tr : trasferimenti) entra(tr);
    }

    int inAttesaTardi(const ArcoSim& a) {
        auto& coda = code[a.coda];
        double soglia = t + kPasso - a.tLibero;
        int n = static_cast<int>(coda.size());
        while (n > 0 && veicoli[coda[n - 1]].tGen >= soglia) --n;
        return n;
    }

    void esci(uint32_t l, const Posto& f, double tUscita) {
        const ArcoSim& a = archi[l];
        double tempo = tUscita - f.tIn;
        StatArco& s = ris.archi[l];
        ++s.usciti;
        s.sommaTempi += tempo;
        s.sommaRitardi += tempo - a.tLibero;
        Intervallo& iv = intervallo[l];
        ++iv.usciti;
        iv.sommaTempi += tempo;
        veicoli[f.id].ffFatto += static_cast<float>(a.tLibero);
    }

    void arriva(uint32_t id, double tArrivo) {
        Veicolo& v = veicoli[id];
        StatOD& s = ris.od[v.od];
        double tempo = tArrivo - v.tGen;
        ++s.arrivati;
        s.sommaTempi += tempo;
        s.sommaRitardi += tempo - percorsi[v.percorso].tLibero;
        s.minTempo = std::min(s.minTempo, tempo);
        s.maxTempo = std::max(s.maxTempo, tempo);
        ++ris.arrivati;
        --inRete;
        liberaVeicolo(id);
    }

    void entra(const Trasferimento& tr) {
        uint32_t l = arcoDiCorsia[tr.corsia];
        const ArcoSim& b = archi[l];
        auto& cs = corsie[tr.corsia];
        Posto p = tr.p;
        uint32_t j = cs.size();
        while (j > 0 && cs[j - 1].x < p.x) --j;
        // A claim made this step already kept the gap; this only guards the unforeseen.
        if (j > 0 && p.x > cs[j - 1].x - b.sJam) {
            p.x = std::max(0.f, cs[j - 1].x - static_cast<float>(b.sJam));
            p.u = std::min(p.u, cs[j - 1].u);
        }
        cs.insert(j, p);
        ++veicoli[p.id].passo;
        StatArco& s = ris.archi[l];
        ++s.entrati;
        s.vehSecondi += tr.frazione * kPasso;
        s.vehMetri += p.x;
        intervallo[l].vehSecondi += tr.frazione * kPasso;
        intervallo[l].vehMetri += p.x;
    }

    void chiudiIntervallo() {
        for (size_t l = 0; l < archi.size(); ++l) {
            if (!rete.archi[l].sorvegliato) continue;
            const Intervallo& iv = intervallo[l];
            PuntoSerie p;
            p.arco = static_cast<int>(l);
            p.intervallo = numeroIntervallo + 1;
            p.inizio = inizioIntervallo;
            p.fine = t;
            p.usciti = iv.usciti;
            p.vehSecondi = iv.vehSecondi;
            p.vehMetri = iv.vehMetri;
            p.codaMax = iv.codaMax;
            ris.serie.push_back(p);
        }
    }

    void passo() {
        genera();
        if (!archiSemaforizzati.empty()) aggiornaSemafori();
        if (!rete.incidenti.empty()) {
            aggiornaIncidenti();
            cambiCorsia();
        }
        immetti();
        pretese_();
        int ora = 0;
        muovi(ora);
        ris.massimoInRete = std::max(ris.massimoInRete, inRete);
        ++passi;
        t = static_cast<double>(passi) * kPasso;
        double fineIntervallo = inizioIntervallo + rete.intervallo;
        if (t >= fineIntervallo - 1e-9 || passi >= passiTotali) {
            chiudiIntervallo();
            ++numeroIntervallo;
            if (rete.scelta == 1 && passi < passiTotali) calcolaPercorsi(false);
            inizioIntervallo = t;
            std::fill(intervallo.begin(), intervallo.end(), Intervallo{});
        }
    }

    void chiudi() {
        if (chiuso) return;
        chiuso = true;
        // Vehicles still travelling or waiting count in the delay with what they covered so far.
        double ff = 0, attesa = 0;
        for (uint32_t c = 0; c < corsie.size(); ++c) {
            const ArcoSim& a = archi[arcoDiCorsia[c]];
            for (uint32_t i = 0; i < corsie[c].size(); ++i) {
                const Posto& p = corsie[c][i];
                ff += veicoli[p.id].ffFatto + std::min<double>(p.x, a.L) / a.vf;
            }
        }
        for (const auto& coda : code)
            for (uint32_t i = 0; i < coda.size(); ++i) attesa += t - veicoli[coda[i]].tGen;
        // Arrived vehicles: delay summed per O-D row already (wait included).
        double ritardoArrivati = 0;
        for (const StatOD& s : ris.od) ritardoArrivati += s.sommaRitardi;
        double tempoInRete = 0;
        for (const StatArco& s : ris.archi) {
            ris.vehKm += s.vehMetri / 1000;
            tempoInRete += s.vehSecondi;
        }
        ris.vehOre = tempoInRete / 3600;
        // The time of vehicles still in the network spent on links is in tempoInRete; their
        // time before entering (waiting) and the arrived ones' totals are added separately.
        double tempoAncoraInRete = 0;
        for (uint32_t c = 0; c < corsie.size(); ++c)
            for (uint32_t i = 0; i < corsie[c].size(); ++i)
                tempoAncoraInRete += t - veicoli[corsie[c][i].id].tGen;
        ris.ritardoOre = (ritardoArrivati + tempoAncoraInRete - ff + attesa) / 3600;
        ris.inRete = inRete;
        ris.inAttesa = inAttesa;
        for (const auto& cs : corsie)
            for (uint32_t i = 0; i < cs.size(); ++i) ++ris.od[veicoli[cs[i].id].od].inRete;
        for (const auto& coda : code)
            for (uint32_t i = 0; i < coda.size(); ++i) ++ris.od[veicoli[coda[i]].od].inAttesa;
    }
};

Simulazione::Simulazione(const Rete& rete, Diagnostica& diag) : d(new Dati(rete, diag)) {
    d->prepara();
}

Simulazione::~Simulazione() { delete d; }

bool Simulazione::finita() const { return d->passi >= d->passiTotali; }

void Simulazione::passo() {
    if (!finita()) d->passo();
}

void Simulazione::esegui(const std::function<void(double)>& avanzamento) {
    int ultimo = 0;
    while (!finita()) {
        d->passo();
        if (avanzamento && d->numeroIntervallo != ultimo) {
            ultimo = d->numeroIntervallo;
            avanzamento(d->t);
        }
    }
}

double Simulazione::tempo() const { return d->t; }
int Simulazione::veicoliInRete() const { return d->inRete; }
int Simulazione::veicoliInAttesa() const { return d->inAttesa; }

std::size_t Simulazione::byteModello() const {
    std::size_t b = d->veicoli.capacity() * sizeof(Veicolo);
    for (const auto& c : d->corsie) b += c.byte() + sizeof(c);
    for (const auto& c : d->code) b += c.byte() + sizeof(c);
    for (const auto& p : d->percorsi) b += p.archi.capacity() * sizeof(uint32_t) + sizeof(p);
    b += d->archi.capacity() * sizeof(ArcoSim);
    b += d->capoX.capacity() * (2 * sizeof(double) + sizeof(int32_t) * 2 + sizeof(uint16_t) +
                                sizeof(float) + sizeof(uint32_t));
    b += d->pretese.capacity() * sizeof(Pretesa) + d->trasferimenti.capacity() * sizeof(Trasferimento);
    return b;
}

const Risultati& Simulazione::risultati() {
    d->chiudi();
    return d->ris;
}

}  // namespace intgrats
