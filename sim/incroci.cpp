#include "incroci.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace intgrats {

namespace {

constexpr double kPi = 3.14159265358979323846;

double normalizza(double a) {  // to (-pi, pi]
    a = std::fmod(a, 2 * kPi);
    if (a <= -kPi) a += 2 * kPi;
    if (a > kPi) a -= 2 * kPi;
    return a;
}

double gradi(double g) { return g * kPi / 180; }

// x strictly inside the counter-clockwise arc from a to b.
bool dentroArco(double a, double b, double x) {
    double ab = std::fmod(b - a + 4 * kPi, 2 * kPi);
    double ax = std::fmod(x - a + 4 * kPi, 2 * kPi);
    return ax > 0 && ax < ab;
}

bool aSinistra(Svolta s) { return s == Svolta::sinistra || s == Svolta::inversione; }

class Nodo_ {
  public:
    Nodo_(const Rete& r, Incroci& inc, uint32_t n)
        : rete_(r), inc_(inc), in_(inc.entranti[n]), out_(inc.uscenti[n]) {
        const Nodo& nodo = r.nodi[n];
        geo_ = nodo.coordinate;
        auto angolo = [&](int altro, double& phi) {
            const Nodo& q = r.nodi[altro];
            double dx = q.xKm - nodo.xKm, dy = q.yKm - nodo.yKm;
            if (!q.coordinate || (dx == 0 && dy == 0)) return false;
            phi = std::atan2(dy, dx);
            return true;
        };
        phiIn_.resize(in_.size());
        phiOut_.resize(out_.size());
        for (size_t i = 0; i < in_.size() && geo_; ++i)
            geo_ = angolo(r.archi[in_[i]].da, phiIn_[i]);
        for (size_t j = 0; j < out_.size() && geo_; ++j)
            geo_ = angolo(r.archi[out_[j]].a, phiOut_[j]);

        // The road of the highest class: lanes x capacity, then free speed. One or two approaches
        // of that class over others make the major road; all approaches with signals are equal.
        bool tuttiSemafori = !in_.empty();
        for (uint32_t l : in_) tuttiSemafori &= r.archi[l].semaforo >= 0;
        principale_.assign(in_.size(), false);
        if (!tuttiSemafori && in_.size() > 1) {
            auto chiave = [&](uint32_t l) {
                const Arco& a = r.archi[l];
                return std::pair{a.corsie * a.capacitaOra, a.vfKmh};
            };
            auto massimo = chiave(in_[0]);
            for (uint32_t l : in_) massimo = std::max(massimo, chiave(l));
            size_t quanti = 0;
            for (uint32_t l : in_) quanti += chiave(l) == massimo;
            if (quanti <= 2 && quanti < in_.size())
                for (size_t i = 0; i < in_.size(); ++i) principale_[i] = chiave(in_[i]) == massimo;
        }
    }

    void costruisci() {
        for (size_t i = 0; i < in_.size(); ++i)
            for (size_t j = 0; j < out_.size(); ++j) {
                manovra(i, j).svolta = svolta(i, j);
                manovra(i, j).ingressoMax =
                    static_cast<uint8_t>(std::min(rete_.archi[out_[j]].corsie, 256) - 1);
            }
        for (size_t j = 0; j < out_.size() && geo_; ++j) corsieDiIngresso(j);
        for (size_t i1 = 0; i1 < in_.size(); ++i1)
            for (size_t j1 = 0; j1 < out_.size(); ++j1) {
                Manovra& m = manovra(i1, j1);
                m.primoCede = static_cast<uint32_t>(inc_.cedeA.size());
                for (size_t i2 = 0; i2 < in_.size(); ++i2) {
                    if (i2 == i1) continue;
                    for (size_t j2 = 0; j2 < out_.size(); ++j2)
                        if (inConflitto(i1, j1, i2, j2) && cede(i1, j1, i2, j2))
                            inc_.cedeA.push_back({in_[i2], out_[j2]});
                }
                const size_t n = inc_.cedeA.size() - m.primoCede;
                if (n > 0xFFFF) throw std::runtime_error("troppe manovre in conflitto a un nodo");
                m.nCede = static_cast<uint16_t>(n);
                tempi(i1, out_[j1], m);
            }
    }

  private:
    Manovra& manovra(size_t i, size_t j) { return inc_.manovre[inc_.manovra(in_[i], out_[j])]; }

    Svolta svolta(size_t i, size_t j) const {
        if (rete_.archi[out_[j]].a == rete_.archi[in_[i]].da) return Svolta::inversione;
        if (!geo_) return Svolta::dritto;
        double theta = normalizza(phiOut_[j] - (phiIn_[i] + kPi));
        if (std::fabs(theta) < gradi(45)) return Svolta::dritto;
        if (std::fabs(theta) >= gradi(170)) return Svolta::inversione;
        return theta > 0 ? Svolta::sinistra : Svolta::destra;
    }

    // Driving on the right, a vehicle enters on the counter-clockwise side of its arm and leaves
    // on the clockwise side of the arm it goes to: two paths cross when their ends alternate
    // around the node.
    bool inConflitto(size_t i1, size_t j1, size_t i2, size_t j2) const {
        if (!verdeInsieme(in_[i1], in_[i2])) return false;
        const Manovra& a = inc_.manovre[inc_.manovra(in_[i1], out_[j1])];
        const Manovra& b = inc_.manovre[inc_.manovra(in_[i2], out_[j2])];
        if (out_[j1] == out_[j2])  // merging into one link, unless each has lanes of its own
            return !(a.ingressoMax < b.ingressoMin || b.ingressoMax < a.ingressoMin);
        if (a.svolta == Svolta::inversione || b.svolta == Svolta::inversione) return true;
        if (!geo_) return true;
        constexpr double eps = 1e-6;
        double p1 = phiIn_[i1] + eps, q1 = phiOut_[j1] - eps;
        double p2 = phiIn_[i2] + eps, q2 = phiOut_[j2] - eps;
        return dentroArco(p1, q1, p2) != dentroArco(p1, q1, q2);
    }

    // The streams entering leaving link j, kerb side first (the arm nearest clockwise from it
    // comes in on the right), each with as many lanes as its approach has: when they fit in
    // the link side by side, each keeps to its own and they do not merge.
    void corsieDiIngresso(size_t j) {
        const int K = rete_.archi[out_[j]].corsie;
        if (K < 2) return;
        std::vector<std::pair<double, size_t>> entrate;
        int servono = 0;
        for (size_t i = 0; i < in_.size(); ++i) {
            if (manovra(i, j).svolta == Svolta::inversione) continue;
            double orario = std::fmod(phiOut_[j] - phiIn_[i] + 4 * kPi, 2 * kPi);
            entrate.push_back({orario, i});
            servono += rete_.archi[in_[i]].corsie;
        }
        if (entrate.size() < 2 || servono > K) return;
        std::sort(entrate.begin(), entrate.end());
        int lo = 0;
        for (const auto& [orario, i] : entrate) {
            const int n = rete_.archi[in_[i]].corsie;
            Manovra& m = manovra(i, j);
            m.ingressoMin = static_cast<uint8_t>(lo);
            // The outermost stream may spread over the lanes nobody else enters.
            m.ingressoMax = static_cast<uint8_t>(i == entrate.back().second ? K - 1 : lo + n - 1);
            lo += n;
        }
    }

    // Links of one signal whose phases differ never have green together.
    bool verdeInsieme(uint32_t l1, uint32_t l2) const {
        const Arco &a = rete_.archi[l1], &b = rete_.archi[l2];
        if (a.semaforo < 0 || b.semaforo < 0 || a.semaforo != b.semaforo) return true;
        for (int f : {a.fase1, a.fase2})
            if (f > 0 && (f == b.fase1 || f == b.fase2)) return true;
        return false;
    }

    // Whether movement 1 gives way to the conflicting movement 2.
    bool cede(size_t i1, size_t j1, size_t i2, size_t j2) const {
        if (principale_[i1] != principale_[i2]) return !principale_[i1];
        Svolta s1 = inc_.manovre[inc_.manovra(in_[i1], out_[j1])].svolta;
        Svolta s2 = inc_.manovre[inc_.manovra(in_[i2], out_[j2])].svolta;
        uint32_t l1 = in_[i1], l2 = in_[i2];
        if (s1 == Svolta::inversione || s2 == Svolta::inversione)
            return s1 == s2 ? l1 > l2 : s1 == Svolta::inversione;
        double delta = geo_ ? normalizza(phiIn_[i2] - phiIn_[i1]) : 0;
        bool opposti = geo_ && std::fabs(delta) >= gradi(150);
        if (opposti && s1 == Svolta::sinistra && s2 != Svolta::sinistra) return true;
        if (opposti && s2 == Svolta::sinistra && s1 != Svolta::sinistra) return false;
        if (out_[j1] == out_[j2]) return false;  // equals merging: a zip
        // Rule of the right; where it says nothing, the lower link number goes first.
        if (geo_ && delta > gradi(30) && delta < gradi(150)) return true;
        if (geo_ && delta < -gradi(30) && delta > -gradi(150)) return false;
        return l1 > l2;
    }

    void tempi(size_t i, uint32_t verso, Manovra& m) const {
        bool semaforo = rete_.archi[in_[i]].semaforo >= 0;
        int turno = static_cast<int>(m.svolta);
        m.ordine = static_cast<uint16_t>((principale_[i] ? 0 : 4) + turno);
        if (m.nCede == 0) {
            m.regola = semaforo ? Regola::semaforo : Regola::precedenza;
            return;
        }
        m.regola = semaforo ? Regola::semaforoPermessa : Regola::cede;
        // Indices into kTempiCritici.
        m.tempi = 3;  // minor through
        if (!semaforo && m.svolta == Svolta::dritto && soloConfluenze(m, verso))
            m.tempi = kTempiConfluenza;
        else if (semaforo && aSinistra(m.svolta))
            m.tempi = 5;
        else if (principale_[i] && aSinistra(m.svolta))
            m.tempi = 1;
        else if (m.svolta == Svolta::destra)
            m.tempi = 2;
        else if (aSinistra(m.svolta))
            m.tempi = 4;
    }

    // Whether every stream the movement gives way to goes on into its own leaving link.
    bool soloConfluenze(const Manovra& m, uint32_t verso) const {
        for (uint32_t k = 0; k < m.nCede; ++k)
            if (inc_.cedeA[m.primoCede + k].verso != verso) return false;
        return true;
    }

    const Rete& rete_;
    Incroci& inc_;
    const std::span<const uint32_t> in_, out_;
    bool geo_;
    std::vector<double> phiIn_, phiOut_;
    std::vector<bool> principale_;
};

// Right to left: the turn's angle, U-turns last.
double angoloSvolta(const Rete& r, Svolta svolta, uint32_t da, uint32_t verso) {
    if (svolta == Svolta::inversione) return 10;
    const Arco& a = r.archi[da];
    const Arco& b = r.archi[verso];
    const Nodo &p = r.nodi[a.da], &n = r.nodi[a.a], &q = r.nodi[b.a];
    if (!p.coordinate || !n.coordinate || !q.coordinate) return 0;
    return normalizza(std::atan2(q.yKm - n.yKm, q.xKm - n.xKm) -
                      std::atan2(n.yKm - p.yKm, n.xKm - p.xKm));
}

}  // namespace

Incroci costruisciIncroci(const Rete& rete) {
    Incroci inc;
    const size_t nNodi = rete.nodi.size(), nArchi = rete.archi.size();
    inc.uscenti.costruisci(nNodi, nArchi, [&](size_t l) { return rete.archi[l].da; });
    inc.entranti.costruisci(nNodi, nArchi, [&](size_t l) { return rete.archi[l].a; });
    inc.posizioneUscente.resize(nArchi);
    for (size_t n = 0; n < nNodi; ++n) {
        const auto u = inc.uscenti[n];
        if (u.size() > 0xFFFF) throw std::runtime_error("troppi archi uscenti da un nodo");
        for (size_t j = 0; j < u.size(); ++j) inc.posizioneUscente[u[j]] = static_cast<uint16_t>(j);
    }
    inc.primaManovra.resize(nArchi);
    size_t totale = 0;
    for (size_t l = 0; l < nArchi; ++l) {
        inc.primaManovra[l] = static_cast<uint32_t>(totale);
        totale += inc.uscenti[rete.archi[l].a].size();
    }
    inc.manovre.resize(totale);
    for (uint32_t n = 0; n < nNodi; ++n) Nodo_(rete, inc, n).costruisci();
    return inc;
}

void segnaCorsie(const Rete& rete, Incroci& inc, const std::vector<double>& domanda) {
    std::vector<uint32_t> ordine;
    std::vector<double> inizio;
    for (size_t l = 0; l < rete.archi.size(); ++l) {
        const int K = rete.archi[l].corsie;
        const auto& uscenti = inc.uscenti[rete.archi[l].a];
        const size_t M = uscenti.size();
        if (M == 0) continue;
        const uint32_t prima = inc.primaManovra[l];
        if (K == 1) {
            for (size_t j = 0; j < M; ++j)
                inc.manovre[prima + j].corsiaMin = inc.manovre[prima + j].corsiaMax = 0;
            continue;
        }
        ordine.resize(M);
        for (size_t j = 0; j < M; ++j) ordine[j] = prima + static_cast<uint32_t>(j);
        std::stable_sort(ordine.begin(), ordine.end(), [&](uint32_t x, uint32_t y) {
            auto angolo = [&](uint32_t m) {
                return angoloSvolta(rete, inc.manovre[m].svolta, static_cast<uint32_t>(l),
                                    uscenti[m - prima]);
            };
            return angolo(x) < angolo(y);
        });
        // Without demand every movement but the U-turn weighs the same.
        double totale = 0, senzaInversioni = 0;
        for (uint32_t m : ordine) {
            totale += std::max(0.0, domanda[m]);
            senzaInversioni += inc.manovre[m].svolta != Svolta::inversione;
        }
        auto peso = [&](uint32_t m) {
            if (totale > 0) return std::max(0.0, domanda[m]) / totale;
            if (senzaInversioni == 0) return 1.0 / static_cast<double>(M);
            return inc.manovre[m].svolta == Svolta::inversione ? 0.0 : 1.0 / senzaInversioni;
        };
        // Each movement's stretch of the lanes, from the kerb.
        inizio.assign(M + 1, 0);
        for (size_t j = 0; j < M; ++j) inizio[j + 1] = inizio[j] + K * peso(ordine[j]);
        inizio[M] = K;
        auto sovrapposizione = [&](size_t j, int k) {
            return std::max(0.0, std::min(inizio[j + 1], k + 1.0) - std::max(inizio[j], double(k)));
        };
        std::vector<int> lo(M, K), hi(M, -1);
        auto assegna = [&](size_t j, int k) {
            lo[j] = std::min(lo[j], k);
            hi[j] = std::max(hi[j], k);
        };
        for (size_t j = 0; j < M; ++j) {
            double massimo = 0;
            for (int k = 0; k < K; ++k) massimo = std::max(massimo, sovrapposizione(j, k));
            if (massimo == 0)  // no demand: the lane where its stretch would begin
                assegna(j, std::min(K - 1, static_cast<int>(std::floor(inizio[j]))));
            for (int k = 0; k < K && massimo > 0; ++k) {
                double o = sovrapposizione(j, k);
                if (o > 0.5 || o >= massimo - 1e-9) assegna(j, k);
            }
        }
        // A lane nobody holds most of goes to the movement holding most of it.
        for (int k = 0; k < K; ++k) {
            bool servita = false;
            for (size_t j = 0; j < M; ++j) servita |= lo[j] <= k && k <= hi[j];
            if (servita) continue;
            size_t scelto = 0;
            double massimo = -1;
            for (size_t j = 0; j < M; ++j)
                if (sovrapposizione(j, k) > massimo) {
                    massimo = sovrapposizione(j, k);
                    scelto = j;
                }
            assegna(scelto, k);
        }
        for (size_t j = 0; j < M; ++j) {
            inc.manovre[ordine[j]].corsiaMin = static_cast<uint8_t>(lo[j]);
            inc.manovre[ordine[j]].corsiaMax = static_cast<uint8_t>(hi[j]);
        }
    }
}

const char* nomeSvolta(Svolta s) {
    switch (s) {
        case Svolta::destra:
            return "destra";
        case Svolta::dritto:
            return "dritto";
        case Svolta::sinistra:
            return "sinistra";
        case Svolta::inversione:
            return "inversione";
    }
    return "";
}

const char* nomeRegola(Regola r) {
    switch (r) {
        case Regola::precedenza:
            return "precedenza";
        case Regola::cede:
            return "dare precedenza";
        case Regola::semaforo:
            return "semaforo";
        case Regola::semaforoPermessa:
            return "semaforo, svolta con precedenza";
    }
    return "";
}

}  // namespace intgrats
