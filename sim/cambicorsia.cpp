// Lane choice on entering a link and lane changes along it.

#include "stato.h"

namespace intgrats {

// The lane of link b to enter, among the lanes eLo..eHi its movement into b enters, given
// the movement the vehicle makes at b's end: the one with most room among those serving
// that movement; when none of them has room for the vehicle, the roomiest lane it may
// enter, from which it will change lane on the way.
uint32_t Simulazione::Dati::corsiaIngresso(uint32_t b, int loDopo, int hiDopo, int eLo, int eHi,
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
        int aperte = a.bloccate <= eHi       ? std::max<int>(a.bloccate, eLo)
                     : a.bloccate < a.corsie ? a.bloccate
                                             : 0;
        double altro;
        int k2 = migliore(aperte, aperte <= eHi ? eHi : a.corsie - 1, altro);
        if (altro >= lunghezza) k = k2;
    }
    assert(k >= 0 && k < a.corsie);
    return a.primaCorsia + static_cast<uint32_t>(k);
}

void Simulazione::Dati::segnaCambio(uint32_t l, int k, uint32_t manovra) {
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
int Simulazione::Dati::cambiCorsia(uint32_t l) {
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

void Simulazione::Dati::cambiCorsie() {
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

}  // namespace intgrats
