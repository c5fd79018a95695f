#include "modello.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <queue>
#include <stdexcept>
#include <string>
#include <tuple>

#include "anello.h"
#include "classi.h"
#include "corsia.h"
#include "incroci.h"
#include "percorsi.h"
#include "segnale.h"

namespace intgrats {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kFrenataMassima = 7.5;  // m/s^2: a driver who can stop at the end of green does
constexpr uint32_t kNessuno = 0xFFFFFFFFu;
constexpr double kZonaFusione =
    400;  // m before a node where streams bound for one lane zip together
constexpr double kFusioneFatta = 300;  // m before the node the zip is complete
constexpr double kPassaPrima = 1.0;    // s: a conflicting vehicle this much ahead has gone by
constexpr double kZonaForzata = 50;    // m before the node a lane change takes any gap
constexpr double kTempoCambio = 1.0;   // s of headway a lane change leaves either side elsewhere
constexpr int kProfondita = 3;  // links a driver giving way looks along, the approach included
constexpr double kPassoCostante = 3.0;  // m/s above which a conflicting driver keeps its speed
constexpr double kTempoAllaLineaFermo = 1.5;  // s: a driver this close to the line is waiting at it
constexpr double kTempoDecisione = 12;     // s from the node a driver who gives way starts looking
constexpr double kDistanzaDecisione = 60;  // m, the least distance it looks from
constexpr double kAnticipoStanza = 2.0;    // s of the last vehicle's travel counted as room ahead

constexpr uint32_t kBitPesante = 0x80000000u;
inline uint32_t idDi(const Posto& p) { return p.id & ~kBitPesante; }
inline bool pesante(const Posto& p) { return (p.id & kBitPesante) != 0; }
const double kOltrePesante = lunghezzaOltreAuto(2);
inline double oltre(const Posto& p) { return pesante(p) ? kOltrePesante : 0.0; }

// Its O-D row comes with its route, its free-flow time so far from the links it left.
struct Veicolo {
    float tGen;
    uint32_t percorso;  // also the free-list link while the record is unused
    uint32_t prossimo;  // the next link on its route, kNessuno at the last
    uint32_t passo;     // index of its link in the route
};
static_assert(sizeof(Veicolo) == 16);

// A link as the step reads it, in two cache lines. The first holds all that the claims pass and
// the decisions at nodes read, so those touch one line per link; the second car following and
// the counters only the move adds to. What only entries and route costs need is in ArcoFreddo.
struct alignas(64) ArcoSim {
    double L, vf, sJam, tLibero;
    // Equilibrium speed with nothing ahead: most vehicles in a city drive alone towards an empty
    // lane, and this spares each of them a square root and a division every step.
    double velLibera;
    uint32_t primaCorsia;
    int16_t corsie;
    int16_t bloccate;
    int semaforo;                 // into segnali, -1 none
    mutable int32_t segnaleFino;  // the step from which segnale must be asked again
    int coda;                     // index of its origin queue, if vehicles start on it
    mutable SegnaleArco::Stato segnale;
    bool attivo;        // holds vehicles or an origin queue
    bool inCodeAttive;  // its origin queue is not empty

    double c1, c2, c3;
    double vehSecondi, vehMetri;      // since the start
    double vehSecondiIv, vehMetriIv;  // in the interval
    int codaMax, codaMaxIv;
};
static_assert(offsetof(ArcoSim, c1) == 64, "the claims pass reads the first line only");
static_assert(sizeof(ArcoSim) == 128, "a link is two cache lines");

struct ArcoFreddo {
    double vc, c;  // speed at capacity (m/s), capacity per lane (veh/s)
    // Spacing at capacity and headway, recomputed where used: a smaller table.
    double hvc() const { return vc / c; }
    double headway() const { return 1 / c; }
    int da, a;
    bool cambio;  // may hold vehicles in a lane that does not serve their movement
};

struct Generatore {
    double prossimo;
    double headway;
    uint64_t stato;
    bool senzaPercorso = false;
};

struct Pretesa {
    uint32_t corsia;  // claiming lane
    float d;          // its front vehicle's distance to the node
    int32_t prossima;
};

struct InZona {
    float d;      // distance to the node
    float oltre;  // extra length over a car
    uint32_t corsia, i;
};

struct Trasferimento {
    uint32_t corsia;
    Posto p;
    float frazione;  // share of the step spent on the new link
};

// A front vehicle whose movement gives way, waiting for the node's decision this step.
struct Candidato {
    uint32_t nodo;
    uint16_t ordine;
    uint32_t corsia, meta;
    uint32_t manovra;
};

struct Intervallo {
    long long usciti = 0;
    double sommaTempi = 0;
};

struct ContoManovra {
    uint32_t passati = 0, pesanti = 0;
    double sommaRitardi = 0;
};

enum Stato : uint8_t { kFermo, kVa, kInAttesa };

uint64_t splitmix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniforme(uint64_t& s) {  // in (0, 1]
    return (static_cast<double>(splitmix(s) >> 11) + 1.0) * 0x1.0p-53;
}

// Drivers differ in the gaps they accept: one factor per driver scales the movement's critical
// gap and follow-up time alike, log-normal with mean 1 and a coefficient of variation of 0.15
// (about 1 s on a 6.5 s critical gap; critical gaps are log-normal with standard deviations of
// 0.5-1.2 s in Brilon, Koenig and Troutbeck, Transportation Research A 33, 1999). Drawn from
// the vehicle's own identity, so a driver keeps it and the same files give the same report.
double fattoreConducente(uint32_t id, float tGen) {
    constexpr double kVariazione = 0.15;
    static const double sigma = std::sqrt(std::log1p(kVariazione * kVariazione));
    uint64_t s = (uint64_t{id} << 32) ^ std::bit_cast<uint32_t>(tGen) ^ 0x6A09E667F3BCC909ull;
    const double u1 = uniforme(s), u2 = uniforme(s);
    const double z = std::clamp(std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2), -3.0, 3.0);
    return std::exp(sigma * z - sigma * sigma / 2);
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

inline double velocitaMassima(const ArcoSim& a, bool pes) {
    return pes ? std::min(a.vf, kClassiVeicolo[1].vMax) : a.vf;
}

// Free-flow time over a link for a car or a heavy vehicle: delays count from there.
inline double tLiberoDi(const ArcoSim& a, bool pes) { return a.L / velocitaMassima(a, pes); }

// Below each class's least acceleration by far more than rounding.
constexpr double kAccSotto[kClassi] = {kClassiVeicolo[0].accMin - 1e-6,
                                       kClassiVeicolo[1].accMin - 1e-6};

inline double accelerazione(const ArcoSim& a, double u, bool pes) {
    const ClasseVeicolo& c = kClassiVeicolo[pes ? 1 : 0];
    return c.accMax - (c.accMax - c.accMin) * std::min(1.0, u / velocitaMassima(a, pes));
}

// Earliest time to cover d from speed u, accelerating at acc up to vmax.
double tempoAllaLinea(double d, double u, double acc, double vmax) {
    if (d <= 0) return 0;
    if (u >= vmax) return d / vmax;
    double t1 = (vmax - u) / acc, d1 = (u + vmax) / 2 * t1;
    if (d <= d1) return (std::sqrt(u * u + 2 * acc * d) - u) / acc;
    return t1 + (d - d1) / vmax;
}

}  // namespace

struct Simulazione::Dati {
    const Rete& rete;
    Diagnostica& diag;
    double t = 0;
    long long passi = 0, passiTotali = 0;

    std::vector<ArcoSim> archi;
    std::vector<ArcoFreddo> freddi;
    std::vector<double> tLibero;
    std::vector<Corsia> corsie;
    std::vector<uint32_t> arcoDiCorsia;
    std::vector<double> ultimoIngresso;  // per lane, last vehicle from an origin
    std::vector<SegnaleArco> segnali;    // per signalised link
    Incroci inc;
    std::unique_ptr<Instradamento> rotte;

    std::vector<Veicolo> veicoli;
    uint32_t liberi = kNessuno;
    std::vector<Generatore> generatori;
    using Evento = std::pair<double, uint32_t>;
    std::priority_queue<Evento, std::vector<Evento>, std::greater<>> prossimi;
    std::vector<Anello<uint32_t>> code;        // vehicles waiting at an origin, per first link
    std::vector<uint32_t> codeAttive;          // links whose origin queue is not empty
    std::vector<uint32_t> attivi, attiviDopo;  // links with vehicles or an origin queue
    std::vector<uint32_t> archiCambio;         // links where some vehicle must change lane

    // Per-step scratch, sized once.
    size_t ordinati = 0;                 // attivi[0, ordinati) is in link order
    std::vector<float> ultimoPassaggio;  // per movement, when its last vehicle crossed
    std::vector<uint32_t> fusioni;       // lanes claimed by more than one lane this step
    uint32_t passoPretese = 0;           // stamps this step's claims
    std::vector<Pretesa> pretese;
    std::vector<Candidato> candidati;
    std::vector<Trasferimento> trasferimenti;
    std::vector<InZona> zona;
    std::vector<double> sovraX;  // leaders set by a merge, from Corsia::sovraInizio

    std::vector<uint32_t> archiBloccati;
    double prossimoAggiornamento = 0;              // of the routes
    std::vector<double> secondiPrima, metriPrima;  // per link, at the last update of the routes
    std::vector<ContoManovra> contiManovre;

    Risultati ris;
    std::vector<Intervallo> intervallo;  // per surveilled link
    std::vector<int32_t> serieDi;        // per link: into intervallo, -1 not surveilled
    int numeroIntervallo = 0;
    double inizioIntervallo = 0;
    int inRete = 0, inAttesa = 0;
    bool chiuso = false;

    Dati(const Rete& r, Diagnostica& dg) : rete(r), diag(dg) {}

    // ---- set-up -------------------------------------------------------------------------
    void prepara() {
        passiTotali = static_cast<long long>(std::ceil(rete.durata / kPasso - 1e-9));
        uint32_t nCorsie = 0;
        // Sized once: grown by doubling, the tables would hold up to twice the network.
        size_t corsieTotali = 0;
        for (const Arco& r : rete.archi) corsieTotali += static_cast<size_t>(r.corsie);
        archi.reserve(rete.archi.size());
        freddi.reserve(rete.archi.size());
        tLibero.reserve(rete.archi.size());
        arcoDiCorsia.reserve(corsieTotali);
        for (size_t i = 0; i < rete.archi.size(); ++i) {
            const Arco& r = rete.archi[i];
            ArcoSim a{};
            ArcoFreddo f{};
            a.L = r.lunghezzaKm * 1000;
            a.vf = r.vfKmh / 3.6;
            double vc = r.vcKmh / 3.6, kj = r.kjKm / 1000, c = r.capacitaOra / 3600;
            a.c1 = a.vf * (2 * vc - a.vf) / (kj * vc * vc);
            a.c2 = a.vf * (a.vf - vc) * (a.vf - vc) / (kj * vc * vc);
            a.c3 = 1 / c - a.vf / (kj * vc * vc);
            a.sJam = 1 / kj;
            f.vc = vc;
            f.c = c;
            a.tLibero = a.L / a.vf;
            a.velLibera = velocitaEquilibrio(a, kInf);
            a.primaCorsia = nCorsie;
            a.corsie = static_cast<int16_t>(r.corsie);
            a.semaforo = r.semaforo;
            f.da = r.da;
            f.a = r.a;
            a.coda = -1;
            nCorsie += static_cast<uint32_t>(r.corsie);
            archi.push_back(a);
            freddi.push_back(f);
            tLibero.push_back(a.tLibero);
            for (int k = 0; k < r.corsie; ++k) arcoDiCorsia.push_back(static_cast<uint32_t>(i));
        }
        corsie = std::vector<Corsia>(nCorsie);
        ultimoIngresso.assign(nCorsie, -1e9);
        fusioni.reserve(nCorsie);
        pretese.reserve(nCorsie);
        trasferimenti.reserve(nCorsie);

        // Links shown the same phases of one signal share what it shows them (a signal's arms
        // come in pairs); each link keeps the answer beside it, as a front vehicle asks every step.
        std::map<std::tuple<int, int, int>, int> gia;
        for (size_t l = 0; l < archi.size(); ++l) {
            ArcoSim& a = archi[l];
            if (a.semaforo < 0) continue;
            const Arco& r = rete.archi[l];
            auto [it, nuovo] = gia.try_emplace({a.semaforo, r.fase1, r.fase2},
                                               static_cast<int>(segnali.size()));
            if (nuovo) segnali.emplace_back(rete.semafori[a.semaforo], r.fase1, r.fase2);
            a.semaforo = it->second;
        }

        ris.archi.assign(archi.size(), {});
        ris.od.assign(rete.od.size(), {});
        serieDi.assign(archi.size(), -1);
        int32_t sorvegliati = 0;
        for (size_t l = 0; l < archi.size(); ++l)
            if (rete.archi[l].sorvegliato) serieDi[l] = sorvegliati++;
        intervallo.assign(static_cast<size_t>(sorvegliati), {});

        inc = costruisciIncroci(rete);
        contiManovre.assign(inc.manovre.size(), {});
        ultimoPassaggio.assign(inc.manovre.size(), -1e9f);
        rotte = std::make_unique<Instradamento>(rete, inc, tLibero);

        // The vehicle table for the whole demand at once: grown by doubling it would be copied,
        // old and new held together for a moment, and pages never written cost nothing.
        double domandaTotale = 0;
        for (const RigaOD& o : rete.od)
            domandaTotale +=
                o.flusso * std::max(0.0, std::min(o.fine, rete.durata) - o.inizio) / 3600;
        veicoli.reserve(static_cast<size_t>(std::min(domandaTotale * 1.05 + 64, 4e6)));

        generatori.resize(rete.od.size());
        for (size_t i = 0; i < rete.od.size(); ++i) {
            const RigaOD& o = rete.od[i];
            Generatore& g = generatori[i];
            g.stato = rete.seme ^ (0xD1B54A32D192ED03ull * (i + 1));
            g.headway = o.flusso > 0 ? 3600.0 / o.flusso : kInf;
            g.prossimo = o.flusso > 0 ? o.inizio : kInf;
            if (!rete.arriviUniformi && std::isfinite(g.headway))
                g.prossimo += -std::log(uniforme(g.stato)) * g.headway;
            if (o.origine == o.destinazione) {
                g.senzaPercorso = true;
                diag.avviso(Diagnostica::luogo(rete.fileOD, o.riga),
                            "origine e destinazione coincidono: nessun veicolo generato");
            } else if (!rotte->iniziale(i)) {
                g.senzaPercorso = true;
                diag.avviso(Diagnostica::luogo(rete.fileOD, o.riga),
                            "flusso " + o.numero + ": nessun percorso da " +
                                rete.nodi[o.origine].numero + " a " +
                                rete.nodi[o.destinazione].numero +
                                (o.classe == 1 ? "" : " per i mezzi pesanti") +
                                ", i suoi veicoli non sono generati");
            }
            if (std::isfinite(g.prossimo)) prossimi.push({g.prossimo, static_cast<uint32_t>(i)});
        }

        if (rete.scelta == 1) rotte->equilibrioIniziale(capacitaOraria());
        prossimoAggiornamento = Instradamento::kPeriodo;
        secondiPrima.assign(archi.size(), 0);
        metriPrima.assign(archi.size(), 0);

        // Lanes are marked for the demand of the first routes, as an engineer would.
        std::vector<double> domanda(inc.manovre.size(), 0);
        for (size_t i = 0; i < rete.od.size(); ++i) {
            if (generatori[i].senzaPercorso) continue;
            for (const auto& q : rotte->quote(i)) {
                const auto& s = rotte->percorso(q.percorso).archi;
                for (size_t k = 0; k + 1 < s.size(); ++k)
                    domanda[inc.manovra(s[k], s[k + 1])] += rete.od[i].flusso * q.quota;
            }
        }
        segnaCorsie(rete, inc, domanda);
        // Every lane index the step uses comes from these ranges: check them once, in release too.
        for (size_t l = 0; l < archi.size(); ++l)
            for (size_t j = 0; j < inc.uscenti[freddi[l].a].size(); ++j) {
                const Manovra& m = inc.manovre[inc.primaManovra[l] + j];
                if (m.corsiaMin > m.corsiaMax || m.corsiaMax >= archi[l].corsie)
                    throw std::logic_error("corsie della manovra fuori dall'arco " +
                                           rete.archi[l].numero);
            }
    }

    // ---- routes -------------------------------------------------------------------------
    // What each link passes in an hour: lanes times capacity, times the green's share of the
    // cycle where a signal shows it some phases.
    std::vector<double> capacitaOraria() const {
        std::vector<double> c(rete.archi.size());
        for (size_t l = 0; l < c.size(); ++l) {
            const Arco& r = rete.archi[l];
            c[l] = r.corsie * r.capacitaOra;
            if (r.semaforo < 0) continue;
            const Semaforo& s = rete.semafori[r.semaforo];
            double verde = 0;
            if (r.fase1 > 0) verde += s.verdi[static_cast<size_t>(r.fase1 - 1)];
            if (r.fase2 > 0 && r.fase2 != r.fase1) verde += s.verdi[static_cast<size_t>(r.fase2 - 1)];
            c[l] *= std::clamp(verde / s.ciclo, 0.05, 1.0);
        }
        return c;
    }

    // Link times for route choice: the link's length over the space-mean speed of everything on
    // it since the last update (so queues count as they build, not only once their vehicles
    // have left), plus the origin's waiting line at its capacity; never below free flow.
    std::vector<double> costi() {
        std::vector<double> c(archi.size());
        for (size_t i = 0; i < archi.size(); ++i) {
            const ArcoSim& a = archi[i];
            double tempo = a.tLibero;
            const double metri = a.vehMetri - metriPrima[i], secondi = a.vehSecondi - secondiPrima[i];
            metriPrima[i] = a.vehMetri;
            secondiPrima[i] = a.vehSecondi;
            if (metri > 1e-6) {
                tempo = std::max(tempo, a.L * secondi / metri);
            } else if (a.attivo) {
                // Nothing moved: a stuck front vehicle still tells how long it takes.
                for (int k = 0; k < a.corsie; ++k) {
                    const auto& cs = corsie[a.primaCorsia + k];
                    if (!cs.empty())
                        tempo = std::max(tempo, t - static_cast<double>(cs[0].tIn) + a.tLibero);
                }
            }
            if (a.coda >= 0) tempo += code[a.coda].size() * freddi[i].headway() / a.corsie;
            c[i] = tempo;
        }
        return c;
    }

    const std::vector<uint32_t>& strada(const Veicolo& v) const {
        return rotte->percorso(v.percorso).archi;
    }
    uint32_t odDi(const Veicolo& v) const { return rotte->percorso(v.percorso).riga; }

    // Free-flow seconds of the links a vehicle has left, summed as it left them.
    float ffFatto(const Veicolo& v, bool pes) const {
        const auto& s = strada(v);
        float f = 0;
        for (uint32_t k = 0; k < v.passo; ++k) f += static_cast<float>(tLiberoDi(archi[s[k]], pes));
        return f;
    }

    // ---- vehicles -----------------------------------------------------------------------
    uint32_t nuovoVeicolo() {
        if (liberi != kNessuno) {
            uint32_t id = liberi;
            liberi = veicoli[id].percorso;
            return id;
        }
        if (veicoli.size() >= kBitPesante) throw std::runtime_error("troppi veicoli nella rete");
        veicoli.push_back({});
        return static_cast<uint32_t>(veicoli.size() - 1);
    }

    void liberaVeicolo(uint32_t id) {
        Veicolo& v = veicoli[id];
        rotte->lascia(v.percorso);
        v.percorso = liberi;
        liberi = id;
    }

    void attiva(uint32_t l) {
        if (archi[l].attivo) return;
        archi[l].attivo = true;
        attivi.push_back(l);
    }

    void genera() {
        while (!prossimi.empty() && prossimi.top().first <= t + 1e-9) {
            uint32_t i = prossimi.top().second;
            prossimi.pop();
            Generatore& g = generatori[i];
            const RigaOD& r = rete.od[i];
            double fine = std::min(r.fine, rete.durata);
            if (g.prossimo >= fine) continue;
            if (g.senzaPercorso) {
                ++ris.od[i].nonGenerati;
            } else {
                uint32_t id = nuovoVeicolo();
                Veicolo& v = veicoli[id];
                v.tGen = static_cast<float>(g.prossimo);
                v.percorso = rotte->assegna(i);
                v.passo = 0;
                const auto& s = strada(v);
                v.prossimo = s.size() > 1 ? s[1] : kNessuno;
                uint32_t primo = s[0];
                ArcoSim& a = archi[primo];
                if (a.coda < 0) {
                    a.coda = static_cast<int>(code.size());
                    code.emplace_back();
                }
                if (!a.inCodeAttive) {
                    a.inCodeAttive = true;
                    codeAttive.push_back(primo);
                }
                attiva(primo);
                code[a.coda].push_back(id);
                ++ris.od[i].generati;
                ++ris.generati;
                if (r.classe == 2) ++ris.pesantiGenerati;
                ++inAttesa;
            }
            if (rete.arriviUniformi)
                g.prossimo =
                    r.inizio +
                    static_cast<double>(ris.od[i].generati + ris.od[i].nonGenerati) * g.headway;
            else
                g.prossimo += -std::log(uniforme(g.stato)) * g.headway;
            if (g.prossimo < fine) prossimi.push({g.prossimo, i});
        }
    }

    // ---- lanes --------------------------------------------------------------------------
    // Movement at the end of link l for a vehicle whose next link is `prossimo`.
    uint32_t manovraVerso(uint32_t l, uint32_t prossimo) const {
        return prossimo == kNessuno ? kNessuno : inc.manovra(l, prossimo);
    }

    // Lanes of a link a vehicle may leave it from: those marked for its movement, less the lanes
    // blocked at the link's end; where that leaves nothing, any lane still open.
    void corsieAmmesse(const ArcoSim& a, uint32_t manovra, int& lo, int& hi) const {
        if (manovra == kNessuno)
            corsieAmmesse(a, 0, a.corsie - 1, lo, hi);
        else
            corsieAmmesse(a, inc.manovre[manovra].corsiaMin, inc.manovre[manovra].corsiaMax, lo,
                          hi);
    }

    void corsieAmmesse(const ArcoSim& a, int lo0, int hi0, int& lo, int& hi) const {
        lo = lo0;
        hi = hi0;
        assert(lo >= 0 && hi < a.corsie && lo <= hi);
        if (a.bloccate >= a.corsie) return;
        lo = std::max<int>(lo, a.bloccate);
        if (lo > hi) {
            lo = a.bloccate;
            hi = a.corsie - 1;
        }
    }

    // How far into lane c, on a link of jam spacing sJam, the front of an entering vehicle could
    // go. The caller has the link at hand: looking it up again costs a miss in a city.
    double spazio(uint32_t c, double sJam) const {
        const auto& cs = corsie[c];
        if (cs.empty()) return kInf;
        const Posto& u = cs.back();
        return u.x - oltre(u) - sJam;
    }

    // Room for a whole vehicle in lane c, counting what its last vehicle clears in the next
    // couple of seconds: a queue that moves off lets the next one follow as it would on a link.
    bool stanza(uint32_t c, double sJam, double lunghezza) const {
        const auto& cs = corsie[c];
        return cs.empty() || spazio(c, sJam) + kAnticipoStanza * cs.back().u >= lunghezza;
    }

    // The lane of link b to enter, among the lanes eLo..eHi its movement into b enters, given
    // the movement the vehicle makes at b's end: the one with most room among those serving
    // that movement; when none of them has room for the vehicle, the roomiest lane it may
    // enter, from which it will change lane on the way.
    uint32_t corsiaIngresso(uint32_t b, int loDopo, int hiDopo, int eLo, int eHi,
                            double lunghezza, int daCorsia, int daCorsie) const {
        const ArcoSim& a = archi[b];
        if (a.corsie == 1) return a.primaCorsia;  // all that follows picks it too
        eHi = std::min<int>(eHi, a.corsie - 1);
        if (std::max(loDopo, eLo) <= std::min(hiDopo, eHi)) {
            loDopo = std::max(loDopo, eLo);
            hiDopo = std::min(hiDopo, eHi);
        } else {
            loDopo = eLo;
            hiDopo = eHi;
        }
        int lo, hi;
        corsieAmmesse(a, loDopo, hiDopo, lo, hi);
        // Between links with as many lanes a driver keeps its lane while it serves it.
        if (daCorsie == a.corsie && daCorsia >= lo && daCorsia <= hi &&
            stanza(a.primaCorsia + static_cast<uint32_t>(daCorsia), a.sJam, lunghezza))
            return a.primaCorsia + static_cast<uint32_t>(daCorsia);
        auto migliore = [&](int da, int a_, double& meglio) {
            int scelta = da;
            meglio = -kInf;
            for (int k = da; k <= a_; ++k) {
                uint32_t c = archi[b].primaCorsia + static_cast<uint32_t>(k);
                double s = (corsie[c].empty() ? archi[b].L + 1e6 : spazio(c, a.sJam)) -
                           pretesePer(corsie[c]) * freddi[b].hvc();
                if (s > meglio) {
                    meglio = s;
                    scelta = k;
                }
            }
            return scelta;
        };
        double meglio;
        int k = migliore(lo, hi, meglio);
        if (meglio < lunghezza && a.corsie > 1) {
            int aperte = a.bloccate <= eHi ? std::max<int>(a.bloccate, eLo)
                         : a.bloccate < a.corsie ? a.bloccate
                                                 : 0;
            double altro;
            int k2 = migliore(aperte, aperte <= eHi ? eHi : a.corsie - 1, altro);
            if (altro >= lunghezza) k = k2;
        }
        assert(k >= 0 && k < a.corsie);
        return a.primaCorsia + static_cast<uint32_t>(k);
    }

    void segnaCambio(uint32_t l, int k, uint32_t manovra) {
        ArcoSim& a = archi[l];
        if (a.corsie == 1 || freddi[l].cambio) return;
        int lo, hi;
        corsieAmmesse(a, manovra, lo, hi);
        if (k >= lo && k <= hi) return;
        freddi[l].cambio = true;
        archiCambio.push_back(l);
    }

    // Vehicles in a lane that does not serve their movement move one lane over when the gap is
    // safe: the jam spacing plus a second of travel both to the new leader and to the new
    // follower; near the node or in a queue the jam spacing is enough, and the first vehicle
    // that can still stop behind a driver waiting at the end lets it in.
    int cambiCorsia(uint32_t l) {
        ArcoSim& a = archi[l];
        if (a.corsie == 1) return 0;
        int restanti = 0;
        for (int k = 0; k < a.corsie; ++k) {
            auto& da = corsie[a.primaCorsia + k];
            for (uint32_t i = 0; i < da.size();) {
                Posto v = da[i];
                int lo, hi;
                corsieAmmesse(a, manovraVerso(l, veicoli[idDi(v)].prossimo), lo, hi);
                if (k >= lo && k <= hi) {
                    ++i;
                    continue;
                }
                const uint32_t cv = a.primaCorsia + static_cast<uint32_t>(k < lo ? k + 1 : k - 1);
                auto& verso = corsie[cv];
                uint32_t j = 0;
                while (j < verso.size() && verso[j].x >= v.x) ++j;
                bool forzato = a.L - v.x < kZonaForzata || v.u < 1.0f;
                double tr = forzato ? 0 : kTempoCambio;
                bool ok = true;
                if (j > 0) ok = verso[j - 1].x - oltre(verso[j - 1]) - v.x >= a.sJam + tr * v.u;
                if (ok && j < verso.size())
                    ok = v.x - oltre(v) - verso[j].x >= a.sJam + tr * verso[j].u;
                if (ok) {
                    if (j > 0) v.u = std::min(v.u, verso[j - 1].u);
                    da.erase(i);
                    verso.insert(j, v);
                    if (corsie[a.primaCorsia + k].concesso == v.id)
                        corsie[a.primaCorsia + k].concesso = kNessuno;
                    continue;
                }
                ++restanti;
                if (i == 0 && forzato && corsie[cv].cortesiaI < 0) {
                    double limite = v.x - oltre(v) - a.sJam;
                    uint32_t q = j;
                    while (q < verso.size() && verso[q].x > limite) ++q;
                    if (q < verso.size()) {
                        corsie[cv].cortesiaI = static_cast<int32_t>(q);
                        corsie[cv].cortesiaX = static_cast<float>(v.x - oltre(v));
                    }
                }
                ++i;
            }
        }
        return restanti;
    }

    void cambiCorsie() {
        size_t tenuti = 0;
        for (size_t i = 0; i < archiCambio.size(); ++i) {
            uint32_t l = archiCambio[i];
            if (cambiCorsia(l) > 0 || archi[l].bloccate > 0)
                archiCambio[tenuti++] = l;
            else
                freddi[l].cambio = false;
        }
        archiCambio.resize(tenuti);
    }

    void immetti() {
        size_t tenute = 0;
        for (size_t q = 0; q < codeAttive.size(); ++q) {
            uint32_t l = codeAttive[q];
            ArcoSim& a = archi[l];
            auto& coda = code[a.coda];
            while (!coda.empty()) {
                uint32_t id = coda.front();
                const Veicolo& v = veicoli[id];
                bool pes = rete.od[odDi(v)].classe == 2;
                int lo, hi;
                corsieAmmesse(a, manovraVerso(l, v.prossimo), lo, hi);
                int scelta = -1;
                double meglioGap = -kInf;
                // Only a lane serving its movement (corsieAmmesse opens the others where an
                // incident closes those): a driver put into another lane behind a standing queue
                // would wait at the node for a gap that never comes, and block its own lane.
                // A queue reaching back to the origin holds the origin, as it would upstream.
                for (int k = lo; k <= hi; ++k) {
                    uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                    // The origin feeds each lane no faster than its capacity.
                    if (t - ultimoIngresso[c] < freddi[l].headway() - 1e-6) continue;
                    double gap =
                        corsie[c].empty() ? kInf : corsie[c].back().x - oltre(corsie[c].back());
                    if (gap <= 0) continue;
                    if (gap > meglioGap) {
                        meglioGap = gap;
                        scelta = k;
                    }
                }
                if (scelta < 0) break;
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(scelta);
                coda.pop_front();
                // The waiting line stands right behind the link's start: the next vehicle
                // keeps the spacing of the last one's speed, so a queue reaching back to the
                // origin moves as a queue does rather than restarting from standstill.
                double x = 0, u = velocitaMassima(a, pes);
                if (std::isfinite(meglioGap)) {
                    const Posto& ultimo = corsie[c].back();
                    if (meglioGap < freddi[l].hvc())
                        x = std::min(0.0, meglioGap - spaziatura(a, std::min<double>(
                                                                        ultimo.u, freddi[l].vc)));
                    // Far enough behind the last one, it comes at that one's speed, as on the link.
                    const double segue =
                        meglioGap - x >= std::max(ultimo.u * freddi[l].headway(), a.sJam)
                            ? ultimo.u
                            : 0.0;
                    u = std::min(u, std::max(segue, velocitaEquilibrio(a, meglioGap - x)));
                }
                // Time on the first link runs from the vehicle's arrival at its entrance, so the
                // wait at the origin shows in that link's travel time, delay and queue.
                corsie[c].push_back({static_cast<float>(x), static_cast<float>(u), v.tGen,
                                     id | (pes ? kBitPesante : 0u)});
                ultimoIngresso[c] = t;
                ++ris.archi[l].entrati;
                if (pes) ++ris.archi[l].pesantiEntrati;
                --inAttesa;
                ++inRete;
                segnaCambio(l, scelta, manovraVerso(l, v.prossimo));
            }
            if (coda.empty())
                a.inCodeAttive = false;
            else
                codeAttive[tenute++] = l;
        }
        codeAttive.resize(tenute);
    }

    // ---- signals and incidents ----------------------------------------------------------
    SegnaleArco::Stato statoSemaforo(const ArcoSim& a) const {
        if (passi >= a.segnaleFino) {
            long long uguali = 0;
            a.segnale = segnali[a.semaforo].stato(t, kPasso, uguali);
            a.segnaleFino = passi + 1 + uguali;
        }
        return a.segnale;
    }

    void aggiornaIncidenti() {
        for (uint32_t l : archiBloccati) archi[l].bloccate = 0;
        archiBloccati.clear();
        for (const Incidente& inc_ : rete.incidenti) {
            if (t + 1e-9 < inc_.inizio || t + 1e-9 >= inc_.fine) continue;
            ArcoSim& a = archi[inc_.arco];
            if (a.bloccate == 0) archiBloccati.push_back(static_cast<uint32_t>(inc_.arco));
            a.bloccate = static_cast<int16_t>(std::max<int>(a.bloccate, inc_.corsie));
        }
        // A lane that closes sends its vehicles into the others.
        for (uint32_t l : archiBloccati)
            if (!freddi[l].cambio && archi[l].corsie > 1) {
                freddi[l].cambio = true;
                archiCambio.push_back(l);
            }
    }

    // ---- the step -----------------------------------------------------------------------
    bool fermaAllaLinea(const ArcoSim& a, int k, double x, double u) const {
        if (k < a.bloccate) return true;
        if (a.semaforo < 0) return false;
        const SegnaleArco::Stato s = statoSemaforo(a);
        if (s.verde) return false;
        // At the end of green only a driver who cannot stop at all goes on.
        if (s.giallo && u * u > 2 * kFrenataMassima * (a.L - x)) return false;
        return true;
    }

    void fermo(uint32_t c, const ArcoSim& a) {
        corsie[c].capoX = a.L + a.sJam;
        corsie[c].capoMeta = -2;
        corsie[c].stato = kFermo;
    }

    // Claims on lane c this step.
    uint16_t pretesePer(const Corsia& c) const {
        return c.pretesePasso == passoPretese ? c.nPretese : 0;
    }

    // Lane c's front vehicle, on a link of length L and d from its end, claims lane meta. Alone,
    // it follows the lane's last vehicle: that holds until the vehicles move, and is settled
    // here while both lanes are at hand. Several claimants zip together once all have claimed.
    [[gnu::always_inline]] void pretendi(uint32_t c, uint32_t meta, double L, double d) {
        Corsia& cm = corsie[meta];
        corsie[c].capoMeta = static_cast<int32_t>(meta);
        corsie[c].stato = kVa;
        if (cm.pretesePasso != passoPretese) {
            cm.pretesePasso = passoPretese;
            cm.nPretese = 0;
            cm.testaPretese = -1;
        }
        if (cm.nPretese == 0)
            corsie[c].capoX = L + (cm.empty() ? kInf : cm.back().x - oltre(cm.back()));
        else if (cm.nPretese == 1)
            fusioni.push_back(meta);
        ++cm.nPretese;
        // Keep claims on one lane sorted by distance to the node: the nearest goes first.
        Pretesa nuova{c, static_cast<float>(d), -1};
        int32_t* anello = &cm.testaPretese;
        while (*anello >= 0 && pretese[*anello].d <= nuova.d) anello = &pretese[*anello].prossima;
        nuova.prossima = *anello;
        *anello = static_cast<int32_t>(pretese.size());
        pretese.push_back(nuova);
    }

    // What stops a driver who gives way.
    enum Ostacolo { kNessunOstacolo = 0, kSoloInAttesa = 1, kTraffico = 2 };

    // Whether a vehicle of movement m2 reaches the node too close to a driver who would cross
    // in tau seconds and needs tc. Drivers look along the approach, and on short approaches
    // further back, up to two links and the origin's waiting line. A driver waiting at this
    // node to give way counts as there: drivers below it in the order of priority wait too.
    int arrivaNelVarco(const Conflitto& mv, double tau, double tc) const {
        uint32_t catena[kProfondita];
        return vieneDa(mv.da, mv.verso, catena, 0, 0.0, tau + tc, tau - kPassaPrima);
    }

    // Whether the vehicle's route goes on over catena[n-1] .. catena[0] and then `verso`.
    bool seguePer(const Veicolo& v, uint32_t verso, const uint32_t* catena, int n) const {
        if (n == 0) return v.prossimo == verso;
        const auto& s = strada(v);
        if (v.passo + n + 1 >= s.size()) return false;
        for (int k = 0; k < n; ++k)
            if (s[v.passo + 1 + k] != catena[n - 1 - k]) return false;
        return s[v.passo + n + 1] == verso;
    }

    // Whether the origin can put a vehicle on the link now: a queue standing back to its start
    // holds the waiting line, which then brings nobody to the node.
    bool ingressoLibero(const ArcoSim& a) const {
        for (int k = 0; k < a.corsie; ++k) {
            const auto& cs = corsie[a.primaCorsia + static_cast<uint32_t>(k)];
            if (cs.empty() || cs.back().x - oltre(cs.back()) > a.sJam) return true;
        }
        return false;
    }

    int vieneDa(uint32_t l, uint32_t verso, uint32_t* catena, int n, double ritardo,
                double orizzonte, double giaPassato) const {
        const ArcoSim& a = archi[l];
        int ostacolo = kNessunOstacolo;
        for (int k = 0; a.attivo && k < a.corsie; ++k) {
            uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
            const auto& cs = corsie[c];
            if (cs.empty() || corsie[c].stato == kFermo) continue;
            const int tipo = n == 0 && corsie[c].stato == kInAttesa ? kSoloInAttesa : kTraffico;
            double prima = ritardo;
            for (uint32_t i = 0; i < cs.size(); ++i) {
                const Posto& w = cs[i];
                bool pes = pesante(w);
                // A moving driver keeps its pace (followers are held by their leaders, and the
                // first by what lies beyond the node); one standing or crawling may speed up.
                double tw = w.u >= kPassoCostante
                                ? (a.L - w.x) / w.u
                                : tempoAllaLinea(a.L - w.x, w.u, accelerazione(a, w.u, pes),
                                                 velocitaMassima(a, pes));
                tw = std::max(prima, ritardo + tw);
                if (tw >= orizzonte) break;
                prima = tw;
                if (tw > giaPassato && seguePer(veicoli[idDi(w)], verso, catena, n)) {
                    if (tipo == kTraffico) return kTraffico;
                    ostacolo = kSoloInAttesa;
                    break;
                }
            }
        }
        const double traversata = a.L / a.vf;  // the quickest way over the whole link
        if (ritardo + traversata >= orizzonte) return ostacolo;
        if (a.inCodeAttive && ingressoLibero(a)) {
            const auto& coda = code[a.coda];
            for (uint32_t i = 0; i < coda.size() && i < 4; ++i) {
                double tw = ritardo + traversata + i * freddi[l].headway();
                if (tw < orizzonte && tw > giaPassato &&
                    seguePer(veicoli[coda[i]], verso, catena, n))
                    return kTraffico;
            }
        }
        if (n + 1 >= kProfondita) return ostacolo;
        catena[n] = l;
        for (uint32_t u : inc.entranti[freddi[l].da])
            if (vieneDa(u, verso, catena, n + 1, ritardo + traversata, orizzonte, giaPassato) ==
                kTraffico)
                return kTraffico;
        return ostacolo;
    }

    struct Tempi {
        double tc, tf, tau;
    };

    Tempi tempiDi(const Candidato& cd) const {
        const ArcoSim& a = archi[arcoDiCorsia[cd.corsia]];
        const Posto& f = corsie[cd.corsia][0];
        const Manovra& m = inc.manovre[cd.manovra];
        const bool pes = pesante(f);
        const ClasseVeicolo& cl = kClassiVeicolo[pes ? 1 : 0];
        const double k = fattoreConducente(idDi(f), veicoli[idDi(f)].tGen);
        return {
            m.tc() * k + cl.tcExtra, m.tf() * k + cl.tfExtra,
            tempoAllaLinea(a.L - f.x, f.u, accelerazione(a, f.u, pes), velocitaMassima(a, pes))};
    }

    void concedi(const Candidato& cd, double tau) {
        const uint32_t c = cd.corsia;
        const Posto& f = corsie[c][0];
        corsie[c].concesso = f.id;
        corsie[c].ultimoCede = static_cast<float>(t + tau);
        const double L = archi[arcoDiCorsia[c]].L;
        pretendi(c, cd.meta, L, L - f.x);
    }

    // Gap acceptance for one driver: kNessunOstacolo when it goes.
    int decidi(const Candidato& cd) {
        const Tempi tm = tempiDi(cd);
        // Queued drivers who give way follow one another no closer than the follow-up time.
        if (t + tm.tau < corsie[cd.corsia].ultimoCede + tm.tf) return kTraffico;
        const Manovra& m = inc.manovre[cd.manovra];
        int ostacolo = kNessunOstacolo;
        for (uint32_t k = 0; k < m.nCede && ostacolo != kTraffico; ++k)
            ostacolo =
                std::max(ostacolo, arrivaNelVarco(inc.cedeA[m.primoCede + k], tm.tau, tm.tc));
        if (ostacolo == kNessunOstacolo) concedi(cd, tm.tau);
        return ostacolo;
    }

    // Drivers waiting at the line for one another in a ring (rule of the right on all arms):
    // the one waiting longest goes, once the movements it gives way to have been clear for its
    // follow-up time.
    void sblocca(const Candidato& cd) {
        const Tempi tm = tempiDi(cd);
        if (tm.tau > kTempoAllaLineaFermo || t + tm.tau < corsie[cd.corsia].ultimoCede + tm.tf)
            return;
        const Manovra& m = inc.manovre[cd.manovra];
        for (uint32_t k = 0; k < m.nCede; ++k) {
            const Conflitto& x = inc.cedeA[m.primoCede + k];
            if (t - ultimoPassaggio[inc.manovra(x.da, x.verso)] < tm.tf) return;
        }
        concedi(cd, tm.tau);
    }

    void decidiNodi() {
        std::sort(candidati.begin(), candidati.end(), [](const Candidato& x, const Candidato& y) {
            if (x.nodo != y.nodo) return x.nodo < y.nodo;
            if (x.ordine != y.ordine) return x.ordine < y.ordine;
            return x.corsia < y.corsia;
        });
        for (size_t i = 0; i < candidati.size();) {
            size_t j = i;
            bool passa = false;
            int anello = -1;
            for (; j < candidati.size() && candidati[j].nodo == candidati[i].nodo; ++j) {
                int esito = decidi(candidati[j]);
                passa |= esito == kNessunOstacolo;
                if (esito == kSoloInAttesa &&
                    (anello < 0 || corsie[candidati[j].corsia].attesaDa <
                                       corsie[candidati[anello].corsia].attesaDa))
                    anello = static_cast<int>(j);
            }
            if (!passa && anello >= 0) sblocca(candidati[anello]);
            i = j;
        }
    }

    bool lontano(const ArcoSim& a, const Posto& f) const {
        return a.L - f.x > kDistanzaDecisione && a.L - f.x > f.u * kTempoDecisione;
    }

    void aggiornaTesta(Testa& h, uint32_t l, uint32_t idPosto) const {
        const Veicolo& v = veicoli[idPosto & ~kBitPesante];
        h.id = idPosto;
        h.prossimo = v.prossimo;
        if (v.prossimo == kNessuno) return;
        h.manovra = inc.manovra(l, v.prossimo);
        h.primaDopo = archi[v.prossimo].primaCorsia;
        const Manovra& m = inc.manovre[h.manovra];
        h.lo = m.corsiaMin;
        h.hi = m.corsiaMax;
        h.cede = m.nCede > 0;
        h.ordine = m.ordine;
        const auto& s = strada(v);
        h.dopoLibero = v.passo + 2 >= s.size();
        if (!h.dopoLibero) {
            const Manovra& d = inc.manovre[inc.manovra(v.prossimo, s[v.passo + 2])];
            h.loDopo = d.corsiaMin;
            h.hiDopo = d.corsiaMax;
        }
    }

    // Active links lie all over large tables: ask for their data ahead of use, in stages that
    // each read only what an earlier stage asked for. Always inlined: a function that only
    // prefetches looks free of effects, and the compiler would drop the calls to it.
    [[gnu::always_inline]] static void chiedi(const void* p, int righe) {
        for (int k = 0; k < righe; ++k) __builtin_prefetch(static_cast<const char*>(p) + 64 * k);
    }

    // The link, its lanes (side by side), then the queues that do not fit in their lane's
    // record; the claims pass adds the link each front vehicle goes to next and its first lane.
    // Where the lanes of a link ahead were found is kept in a small ring, so later stages do not
    // look the link up again. Pointers are local copies: the compiler need not reload them after
    // each store.
    template <bool kSeguenti>  // the claims pass
    struct Precarica {
        static constexpr size_t kAnello = 16;
        static constexpr size_t dArco = kSeguenti ? 16 : 8, dCorsie = kSeguenti ? 10 : 5,
                                dCode = kSeguenti ? 4 : 2, dSeguenti = 5;
        const uint32_t* attivi;
        size_t n;
        const ArcoSim* archi;
        size_t nArchi;
        const Corsia* corsie;
        size_t nCorsie;
        const Corsia* prime[kAnello] = {};
        uint8_t quante[kAnello] = {};

        [[gnu::always_inline]] void corsieDi(size_t j) {
            const ArcoSim& a = archi[attivi[j]];
            const Corsia* c = &corsie[a.primaCorsia];
            prime[j % kAnello] = c;
            quante[j % kAnello] = static_cast<uint8_t>(a.corsie);
            chiedi(c, 2);
            for (int k = 1; k < a.corsie; ++k) chiedi(c + k, 2);
        }
        // Before the first link: the stages that read the ring need its first entries.
        void inizia() {
            for (size_t j = 0; j < dCorsie && j < n; ++j) corsieDi(j);
        }

        // Counts of lines are constants and the first lane of a link comes outside the loops:
        // most links in a city have one lane, and this runs twice per link every step.
        [[gnu::always_inline]] void operator()(size_t i) {
            if (i + dArco < n) chiedi(&archi[attivi[i + dArco]], kSeguenti ? 1 : 2);
            if (i + dCorsie < n) corsieDi(i + dCorsie);
            if (i + dCode < n) {
                const Corsia* c = prime[(i + dCode) % kAnello];
                const int q = quante[(i + dCode) % kAnello];
                c->precarica();
                for (int k = 1; k < q; ++k) c[k].precarica();
            }
            if (!kSeguenti || i + dSeguenti >= n) return;
            const Corsia* c = prime[(i + dSeguenti) % kAnello];
            const int q = quante[(i + dSeguenti) % kAnello];
            for (int k = 0; k < q; ++k) {
                const Testa& h = c[k].testa;
                if (h.prossimo >= nArchi) continue;
                chiedi(&archi[h.prossimo], 1);
                const size_t d = h.primaDopo + (h.dopoLibero ? 0 : h.loDopo);
                if (d < nCorsie) chiedi(&corsie[d], 1);
            }
        }
    };
    template <bool kSeguenti>
    Precarica<kSeguenti> precaricatore() const {
        Precarica<kSeguenti> p{attivi.data(), attivi.size(), archi.data(), archi.size(),
                               corsie.data(), corsie.size()};
        p.inizia();
        return p;
    }

    void pretese_() {
        // Links in order, so that the step walks its tables forwards.
        std::sort(attivi.begin() + static_cast<long>(ordinati), attivi.end());
        std::inplace_merge(attivi.begin(), attivi.begin() + static_cast<long>(ordinati),
                           attivi.end());
        ordinati = attivi.size();
        ++passoPretese;
        fusioni.clear();
        pretese.clear();
        candidati.clear();
        auto precarica = precaricatore<true>();
        for (size_t ia = 0; ia < attivi.size(); ++ia) {
            precarica(ia);
            const uint32_t l = attivi[ia];
            const ArcoSim& a = archi[l];
            for (int k = 0; k < a.corsie; ++k) {
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                auto& cs = corsie[c];
                if (cs.empty()) continue;
                const Posto& f = cs[0];
                Testa& h = cs.testa;
                if (h.id != f.id) aggiornaTesta(h, l, f.id);
                const bool giaConcesso = cs.concesso == f.id;
                if (!giaConcesso) cs.concesso = kNessuno;
                if (giaConcesso ? k < a.bloccate : fermaAllaLinea(a, k, f.x, f.u)) {
                    cs.concesso = kNessuno;
                    fermo(c, a);
                    continue;
                }
                if (h.prossimo == kNessuno) {
                    cs.capoX = kInf;
                    cs.capoMeta = -1;
                    cs.stato = kVa;
                    continue;
                }
                int lo, hi;
                corsieAmmesse(a, h.lo, h.hi, lo, hi);
                if (k < lo || k > hi) {  // it must change lane first
                    fermo(c, a);
                    continue;
                }
                const ArcoSim& b = archi[h.prossimo];
                double lunghezza = pesante(f) ? kClassiVeicolo[1].lunghezza : kLunghezzaAuto;
                // A one-lane link, as most in a city, needs no call.
                uint32_t meta = b.primaCorsia;
                if (b.corsie > 1) {
                    const Manovra& m = inc.manovre[h.manovra];
                    meta = h.dopoLibero
                               ? corsiaIngresso(h.prossimo, 0, b.corsie - 1, m.ingressoMin,
                                                m.ingressoMax, lunghezza, k, a.corsie)
                               : corsiaIngresso(h.prossimo, h.loDopo, h.hiDopo, m.ingressoMin,
                                                m.ingressoMax, lunghezza, k, a.corsie);
                }
                // Keep the junction clear: nobody enters the node without room beyond it.
                if (!stanza(meta, b.sJam, lunghezza)) {
                    cs.concesso = kNessuno;
                    fermo(c, a);
                    continue;
                }
                // Far from the node a driver only drives on; it decides once the node is near.
                if (h.cede && !giaConcesso && !lontano(a, f)) {
                    fermo(c, a);
                    cs.stato = kInAttesa;
                    if (cs.attesaId != f.id) {
                        cs.attesaId = f.id;
                        cs.attesaDa = static_cast<float>(t);
                    }
                    candidati.push_back(
                        {static_cast<uint32_t>(freddi[l].a), h.ordine, c, meta, h.manovra});
                    continue;
                }
                pretendi(c, meta, a.L, a.L - f.x);
            }
        }
        // Each node decides its drivers that give way, higher priority first.
        if (!candidati.empty()) decidiNodi();
        // Several lanes feed one: near the node their vehicles form a single file by distance,
        // as in a zip merge, so nobody learns of the merge only at the line.
        sovraX.clear();
        for (uint32_t meta : fusioni) {
            auto& cs = corsie[meta];
            double davantiX = cs.empty() ? kInf : cs.back().x - oltre(cs.back());  // target frame
            zona.clear();
            for (int32_t p = corsie[meta].testaPretese; p >= 0; p = pretese[p].prossima) {
                uint32_t c = pretese[p].corsia;
                const ArcoSim& a = archi[arcoDiCorsia[c]];
                auto& da = corsie[c];
                uint32_t dopo = veicoli[idDi(da[0])].prossimo;
                uint32_t m = 0;
                for (; m < da.size(); ++m) {
                    double d = a.L - da[m].x;
                    if (m > 0 && (d > kZonaFusione || veicoli[idDi(da[m])].prossimo != dopo)) break;
                    zona.push_back({static_cast<float>(d), static_cast<float>(oltre(da[m])), c, m});
                }
                corsie[c].sovraInizio = static_cast<int32_t>(sovraX.size());
                corsie[c].sovraN = m - 1;
                sovraX.resize(sovraX.size() + m - 1);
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
                    cedi =
                        a.sJam * std::clamp((z.d - kFusioneFatta) / (kZonaFusione - kFusioneFatta),
                                            0.0, 1.0);
                if (z.i == 0) {
                    corsie[z.corsia].capoX = a.L + davantiX + cedi;
                } else {
                    sovraX[corsie[z.corsia].sovraInizio + z.i - 1] = a.L + davantiX + cedi;
                }
                davantiX = -static_cast<double>(z.d) - z.oltre;
                corsiaDavanti = z.corsia;
            }
        }
    }

    void muovi(int& inReteOra) {
        trasferimenti.clear();
        attiviDopo.clear();
        const double tFine = t + kPasso;
        auto precarica = precaricatore<false>();
        for (size_t ia = 0; ia < attivi.size(); ++ia) {
            precarica(ia);
            const uint32_t l = attivi[ia];
            ArcoSim& a = archi[l];
            double vehMetri = 0;
            long long veicoliPasso = 0;
            int tardi = 0;
            // Entered before this, a vehicle is late: counted in the queue. A heavy vehicle's
            // own threshold costs a division, so only heavy vehicles ask for it.
            const float soglia = static_cast<float>(tFine - a.tLibero);
            auto tardivo = [&](const Posto& p) {
                return pesante(p) ? p.tIn < static_cast<float>(tFine - tLiberoDi(a, true))
                                  : p.tIn < soglia;
            };
            bool vuoto = true;
            for (int k = 0; k < a.corsie; ++k) {
                uint32_t c = a.primaCorsia + static_cast<uint32_t>(k);
                auto& cs = corsie[c];
                uint32_t n = cs.size();
                if (n == 0) continue;
                double capoVecchio = cs.capoX, capoNuovo = cs.capoX;
                const int32_t so = cs.sovraInizio;
                const uint32_t sn = so >= 0 ? cs.sovraN : 0;
                cs.sovraInizio = -1;
                const int32_t ci = cs.cortesiaI;
                cs.cortesiaI = -1;
                // The leader's speed, where the leader is known: beyond the node, the last
                // vehicle of the lane the front one claimed alone.
                double uCapo = 0;
                if (cs.capoMeta >= 0) {
                    const Corsia& cm = corsie[static_cast<uint32_t>(cs.capoMeta)];
                    if (!cm.empty() && pretesePer(cm) == 1) uCapo = cm.back().u;
                }
                const double hCapacita =
                    n > 1 || uCapo > 0 ? freddi[l].headway() : 0;
                for (uint32_t i = 0; i < n; ++i) {
                    Posto& v = cs[i];
                    double x = v.x, u = v.u;
                    if (i >= 1 && i <= sn) {
                        uCapo = 0;
                        double ox = sovraX[so + i - 1];
                        capoVecchio = std::min(capoVecchio, ox);
                        capoNuovo = std::min(capoNuovo, ox);
                    }
                    if (static_cast<int32_t>(i) == ci) {
                        uCapo = 0;
                        capoVecchio = std::min<double>(capoVecchio, cs.cortesiaX);
                        capoNuovo = std::min<double>(capoNuovo, cs.cortesiaX);
                    }
                    // Car following reacts to the spacing at the start of the step; the new
                    // position of the leader only bounds the move, so nobody closes in below
                    // the jam spacing.
                    const bool pes = pesante(v);
                    double ve =
                        capoVecchio == kInf ? a.velLibera : velocitaEquilibrio(a, capoVecchio - x);
                    // A driver no faster than its leader, and at least the capacity headway behind
                    // it, keeps up with it instead of falling back to the spacing of the
                    // steady state: on a free road platoons hold together, as field headways
                    // show, rather than spreading into a near-regular stream.
                    if (ve < uCapo && capoVecchio - x >= std::max(uCapo * hCapacita, a.sJam))
                        ve = uCapo;
                    // A driver whose equilibrium speed lies below what even its least
                    // acceleration would give takes that speed: the division in the
                    // acceleration is spared. The margin is far above any rounding.
                    double un = ve < u + kAccSotto[pes] * kPasso
                                    ? ve
                                    : std::min(ve, u + accelerazione(a, u, pes) * kPasso);
                    if (capoNuovo != kInf) {
                        // Ample room needs no division either: then it could not bind.
                        const double g = capoNuovo - x - a.sJam;
                        if (!(g > un * (kPasso * (1 + 1e-9)))) un = std::min(un, g / kPasso);
                    }
                    un = std::max(0.0, std::min(un, velocitaMassima(a, pes)));
                    double xn = x + un * kPasso;
                    if (i > 0 && xn > a.L) xn = a.L;  // only the front vehicle may cross
                    const double lung = pes ? kOltrePesante : 0.0;
                    capoVecchio = x - lung;
                    capoNuovo = xn - lung;
                    uCapo = u;
                    v.x = static_cast<float>(xn);
                    v.u = static_cast<float>(un);
                    vehMetri += xn - x;
                    tardi += tardivo(v);
                }
                veicoliPasso += n;
                Posto& f = cs[0];
                if (f.x > a.L && cs.capoMeta != -2) {
                    double xPrima = f.x - f.u * kPasso;
                    double fr =
                        f.u > 0 ? std::clamp((a.L - xPrima) / (f.u * kPasso), 0.0, 1.0) : 1.0;
                    double tUscita = t + fr * kPasso;
                    vehMetri -= f.x - a.L;
                    tardi -= tardivo(f);
                    a.vehSecondi -= (1 - fr) * kPasso;
                    a.vehSecondiIv -= (1 - fr) * kPasso;
                    esci(l, f, tUscita);
                    if (cs.capoMeta >= 0) {
                        Posto p{static_cast<float>(f.x - a.L), f.u, static_cast<float>(tUscita),
                                f.id};
                        trasferimenti.push_back(
                            {static_cast<uint32_t>(cs.capoMeta), p, static_cast<float>(1 - fr)});
                    } else {
                        arriva(idDi(f), tUscita);
                    }
                    if (cs.concesso == f.id) cs.concesso = kNessuno;
                    cs.testa.id = kNessuno;  // its number may come back on a new vehicle
                    cs.pop_front();
                }
                cs.capoX = kInf;
                vuoto &= cs.empty();
            }
            double sec = static_cast<double>(veicoliPasso) * kPasso;
            a.vehSecondi += sec;
            a.vehMetri += vehMetri;
            a.vehSecondiIv += sec;
            a.vehMetriIv += vehMetri;
            inReteOra += static_cast<int>(veicoliPasso);
            if (a.inCodeAttive) tardi += inAttesaTardi(a);
            a.codaMax = std::max(a.codaMax, tardi);
            a.codaMaxIv = std::max(a.codaMaxIv, tardi);
            if (vuoto && !a.inCodeAttive)
                a.attivo = false;
            else
                attiviDopo.push_back(l);
        }
        attivi.swap(attiviDopo);
        ordinati = attivi.size();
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
        const double tempo = tUscita - f.tIn, libero = tLiberoDi(a, pesante(f));
        StatArco& s = ris.archi[l];
        ++s.usciti;
        s.sommaTempi += tempo;
        s.sommaRitardi += tempo - libero;
        if (serieDi[l] >= 0) {
            Intervallo& iv = intervallo[serieDi[l]];
            ++iv.usciti;
            iv.sommaTempi += tempo;
        }
        const Veicolo& v = veicoli[idDi(f)];
        if (v.prossimo != kNessuno) {
            const uint32_t mi = inc.manovra(l, v.prossimo);
            ultimoPassaggio[mi] = static_cast<float>(tUscita);
            ContoManovra& m = contiManovre[mi];
            ++m.passati;
            m.pesanti += pesante(f);
            m.sommaRitardi += tempo - libero;
        }
    }

    void arriva(uint32_t id, double tArrivo) {
        Veicolo& v = veicoli[id];
        const uint32_t od = odDi(v);
        StatOD& s = ris.od[od];
        double tempo = tArrivo - v.tGen;
        ++s.arrivati;
        s.sommaTempi += tempo;
        double libero = rotte->percorso(v.percorso).tLibero;
        if (rete.od[od].classe == 2) {
            libero = 0;
            for (uint32_t l : strada(v)) libero += tLiberoDi(archi[l], true);
        }
        s.sommaRitardi += tempo - libero;
        s.minTempo = std::min(s.minTempo, tempo);
        s.maxTempo = std::max(s.maxTempo, tempo);
        ++ris.arrivati;
        --inRete;
        liberaVeicolo(id);
    }

    void entra(const Trasferimento& tr) {
        uint32_t l = arcoDiCorsia[tr.corsia];
        ArcoSim& b = archi[l];
        auto& cs = corsie[tr.corsia];
        Posto p = tr.p;
        uint32_t j = cs.size();
        while (j > 0 && cs[j - 1].x < p.x) --j;
        // A claim made this step already kept the gap; this only guards the unforeseen.
        if (j > 0 && p.x > cs[j - 1].x - oltre(cs[j - 1]) - b.sJam) {
            p.x = std::max(0.f, cs[j - 1].x - static_cast<float>(oltre(cs[j - 1]) + b.sJam));
            p.u = std::min(p.u, cs[j - 1].u);
        }
        cs.insert(j, p);
        Veicolo& v = veicoli[idDi(p)];
        ++v.passo;
        const auto& s = strada(v);
        v.prossimo = v.passo + 1 < s.size() ? s[v.passo + 1] : kNessuno;
        attiva(l);
        StatArco& st = ris.archi[l];
        ++st.entrati;
        if (pesante(p)) ++st.pesantiEntrati;
        b.vehSecondi += tr.frazione * kPasso;
        b.vehMetri += p.x;
        b.vehSecondiIv += tr.frazione * kPasso;
        b.vehMetriIv += p.x;
        segnaCambio(l, static_cast<int>(tr.corsia - b.primaCorsia), manovraVerso(l, v.prossimo));
    }

    void chiudiIntervallo() {
        for (size_t l = 0; l < archi.size(); ++l) {
            if (serieDi[l] < 0) continue;
            const Intervallo& iv = intervallo[serieDi[l]];
            PuntoSerie p;
            p.arco = static_cast<int>(l);
            p.intervallo = numeroIntervallo + 1;
            p.inizio = inizioIntervallo;
            p.fine = t;
            p.usciti = iv.usciti;
            p.vehSecondi = archi[l].vehSecondiIv;
            p.vehMetri = archi[l].vehMetriIv;
            p.codaMax = archi[l].codaMaxIv;
            p.sommaTempi = iv.sommaTempi;
            ris.serie.push_back(p);
        }
    }

    void passo() {
        genera();
        if (!rete.incidenti.empty()) aggiornaIncidenti();
        if (!archiCambio.empty()) cambiCorsie();
        immetti();
        pretese_();
        int ora = 0;
        muovi(ora);
        ris.massimoInRete = std::max(ris.massimoInRete, inRete);
        ++passi;
        t = static_cast<double>(passi) * kPasso;
        // Routes on a period of their own, whatever the report's interval.
        if (rete.scelta == 1 && passi < passiTotali && t >= prossimoAggiornamento - 1e-9) {
            rotte->aggiorna(costi());
            prossimoAggiornamento += Instradamento::kPeriodo;
        }
        double fineIntervallo = inizioIntervallo + rete.intervallo;
        if (t >= fineIntervallo - 1e-9 || passi >= passiTotali) {
            chiudiIntervallo();
            ++numeroIntervallo;
            inizioIntervallo = t;
            std::fill(intervallo.begin(), intervallo.end(), Intervallo{});
            for (ArcoSim& a : archi) {
                a.vehSecondiIv = a.vehMetriIv = 0;
                a.codaMaxIv = 0;
            }
        }
    }

    void chiudi() {
        if (chiuso) return;
        chiuso = true;
        for (size_t l = 0; l < archi.size(); ++l) {
            ris.archi[l].vehSecondi = archi[l].vehSecondi;
            ris.archi[l].vehMetri = archi[l].vehMetri;
            ris.archi[l].codaMax = archi[l].codaMax;
        }
        // Vehicles still travelling or waiting count in the delay with what they covered so far.
        double ff = 0, attesa = 0;
        for (uint32_t c = 0; c < corsie.size(); ++c) {
            const ArcoSim& a = archi[arcoDiCorsia[c]];
            for (uint32_t i = 0; i < corsie[c].size(); ++i) {
                const Posto& p = corsie[c][i];
                ff += ffFatto(veicoli[idDi(p)], pesante(p)) +
                      std::min<double>(p.x, a.L) / velocitaMassima(a, pesante(p));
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
                tempoAncoraInRete += t - veicoli[idDi(corsie[c][i])].tGen;
        ris.ritardoOre = (ritardoArrivati + tempoAncoraInRete - ff + attesa) / 3600;
        ris.inRete = inRete;
        ris.inAttesa = inAttesa;
        for (const auto& cs : corsie)
            for (uint32_t i = 0; i < cs.size(); ++i) ++ris.od[odDi(veicoli[idDi(cs[i])])].inRete;
        for (const auto& coda : code)
            for (uint32_t i = 0; i < coda.size(); ++i) ++ris.od[odDi(veicoli[coda[i]])].inAttesa;

        // Reserved to size: these tables come at the end of the run, when all else is still held.
        ris.manovre.reserve(static_cast<size_t>(
            std::count_if(contiManovre.begin(), contiManovre.end(),
                          [](const ContoManovra& c) { return c.passati > 0; })));
        for (uint32_t l = 0; l < archi.size(); ++l) {
            const auto& uscenti = inc.uscenti[freddi[l].a];
            for (size_t j = 0; j < uscenti.size(); ++j) {
                const uint32_t m = inc.primaManovra[l] + static_cast<uint32_t>(j);
                const ContoManovra& c = contiManovre[m];
                if (c.passati == 0) continue;
                const Manovra& mv = inc.manovre[m];
                StatManovra s;
                s.da = l;
                s.verso = uscenti[j];
                s.svolta = static_cast<uint8_t>(mv.svolta);
                s.regola = static_cast<uint8_t>(mv.regola);
                s.tc = static_cast<float>(mv.tc());
                s.tf = static_cast<float>(mv.tf());
                s.passati = c.passati;
                s.pesanti = c.pesanti;
                s.sommaRitardi = c.sommaRitardi;
                ris.manovre.push_back(s);
            }
        }
        size_t nPercorsi = 0;
        for (size_t i = 0; i < rete.od.size(); ++i)
            if (!generatori[i].senzaPercorso) nPercorsi += rotte->quote(i).size();
        ris.percorsi.reserve(nPercorsi);
        for (size_t i = 0; i < rete.od.size(); ++i) {
            if (generatori[i].senzaPercorso) continue;
            for (const auto& q : rotte->quote(i))
                ris.percorsi.push_back({static_cast<uint32_t>(i), rotte->percorso(q.percorso).archi,
                                        q.quota, q.veicoli});
        }
    }
};

Simulazione::Simulazione(const Rete& rete, Diagnostica& diag) : d(new Dati(rete, diag)) {
    try {
        d->prepara();
    } catch (...) {
        delete d;
        throw;
    }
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
    b += d->rotte->byte();
    b += d->archi.capacity() *
         (sizeof(ArcoSim) + sizeof(ArcoFreddo) + sizeof(double) + sizeof(int32_t));
    b += d->intervallo.capacity() * sizeof(Intervallo);
    b += d->inc.manovre.capacity() * (sizeof(Manovra) + sizeof(ContoManovra));
    b += d->inc.cedeA.capacity() * sizeof(Conflitto);
    b +=
        d->corsie.capacity() * (sizeof(double) + sizeof(uint32_t));  // ultimoIngresso, arcoDiCorsia
    b += d->pretese.capacity() * sizeof(Pretesa) +
         d->trasferimenti.capacity() * sizeof(Trasferimento);
    return b;
}

void Simulazione::osserva(std::vector<VeicoloVisto>& fuori) const {
    fuori.clear();
    std::vector<uint32_t> archi(d->attivi.begin(), d->attivi.end());
    std::sort(archi.begin(), archi.end());
    for (uint32_t l : archi) {
        const ArcoSim& a = d->archi[l];
        for (int k = 0; k < a.corsie; ++k) {
            const Corsia& cs = d->corsie[a.primaCorsia + static_cast<uint32_t>(k)];
            for (uint32_t i = 0; i < cs.size(); ++i) {
                const Posto& p = cs[i];
                const Veicolo& v = d->veicoli[idDi(p)];
                fuori.push_back({idDi(p), v.tGen, d->odDi(v), l, v.percorso, p.x, p.u,
                                 static_cast<uint8_t>(k), static_cast<uint8_t>(pesante(p) ? 2 : 1)});
            }
        }
    }
}

const std::vector<uint32_t>& Simulazione::archiDelPercorso(uint32_t percorso) const {
    return d->rotte->percorso(percorso).archi;
}

const Risultati& Simulazione::risultati() {
    d->chiudi();
    return d->ris;
}

}  // namespace intgrats
