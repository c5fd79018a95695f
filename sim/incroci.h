// Movements at nodes: each pair (entering link, leaving link) with its turn, the movements it
// gives way to, its gap-acceptance times and the lanes that serve it.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "rete.h"

namespace intgrats {

enum class Svolta : uint8_t { destra, dritto, sinistra, inversione };

enum class Regola : uint8_t {
    precedenza,       // gives way to nobody
    cede,             // gives way without a signal
    semaforo,         // signal, no conflict in its green
    semaforoPermessa  // signal, gives way within its green (permitted turn)
};

// A movement given way to: its entering and leaving links.
struct Conflitto {
    uint32_t da, verso;
};

// Found by Incroci::manovra from its two links, which it does not repeat.
struct Manovra {
    uint32_t primoCede = 0;  // into Incroci::cedeA
    uint16_t nCede = 0;
    uint16_t ordine = 0;                   // who decides first at the node: higher priority first
    uint8_t corsiaMin = 0, corsiaMax = 0;  // lanes of `da` that serve it, counted from the kerb
    // Lanes of `verso` it enters: where the streams entering `verso` have lanes enough side by
    // side each keeps to its own and none gives way to another; else all of them.
    uint8_t ingressoMin = 0, ingressoMax = 0xFF;
    Svolta svolta = Svolta::dritto;
    Regola regola = Regola::precedenza;
    uint8_t tempi = 0;  // into kTempiCritici

    double tc() const;  // s, for a car
    double tf() const;
};

// Links per node, in link order, end to end in one table: a vector per node would cost more
// than the links it holds.
class ArchiPerNodo {
  public:
    // nodo(l) is link l's node.
    template <class F>
    void costruisci(size_t nodi, size_t archi, F nodo) {
        inizio_.assign(nodi + 1, 0);
        for (size_t l = 0; l < archi; ++l) ++inizio_[nodo(l) + 1];
        for (size_t n = 0; n < nodi; ++n) inizio_[n + 1] += inizio_[n];
        voci_.resize(archi);
        std::vector<uint32_t> pieni(inizio_.begin(), inizio_.end() - 1);
        for (size_t l = 0; l < archi; ++l) voci_[pieni[nodo(l)]++] = static_cast<uint32_t>(l);
    }
    std::span<const uint32_t> operator[](size_t n) const {
        return {voci_.data() + inizio_[n], inizio_[n + 1] - inizio_[n]};
    }
    size_t size() const { return inizio_.empty() ? 0 : inizio_.size() - 1; }

  private:
    std::vector<uint32_t> inizio_, voci_;
};

struct Incroci {
    ArchiPerNodo entranti, uscenti;
    std::vector<uint32_t> primaManovra;  // per link: its first movement at its end node
    std::vector<uint16_t>
        posizioneUscente;  // per link: its place among its start node's leaving links
    std::vector<Manovra> manovre;
    std::vector<Conflitto> cedeA;  // movements given way to, per movement

    // verso must leave the node da enters; routes only ever join links that way.
    uint32_t manovra(uint32_t da, uint32_t verso) const {
        assert(primaManovra[da] + posizioneUscente[verso] < manovre.size());
        return primaManovra[da] + posizioneUscente[verso];
    }
};

// Gap-acceptance times of the Highway Capacity Manual 2000: two-way stop control, two-lane major
// street (Exhibit 17-5), and the permitted left turn at a signal (Chapter 16, Appendix C).
struct TempiCritici {
    double tc, tf;
};
constexpr TempiCritici kSinistraPrincipale{4.1, 2.2};
constexpr TempiCritici kDestraSecondaria{6.2, 3.3};
constexpr TempiCritici kDrittoSecondaria{6.5, 4.0};
constexpr TempiCritici kSinistraSecondaria{7.1, 3.5};
constexpr TempiCritici kSinistraPermessa{4.5, 2.5};
// A minor road joining a major one in its direction without crossing any stream (an on-ramp, a
// slip road) yields as a roundabout entry does: HCM 2000, Chapter 17, Exhibit 17-38, the upper
// ends of its ranges (critical gap 4.1-4.6 s, follow-up 2.6-3.1 s).
constexpr TempiCritici kConfluenza{4.6, 3.1};
inline constexpr TempiCritici kTempiCritici[] = {{0, 0},
                                                 kSinistraPrincipale,
                                                 kDestraSecondaria,
                                                 kDrittoSecondaria,
                                                 kSinistraSecondaria,
                                                 kSinistraPermessa,
                                                 kConfluenza};
inline constexpr uint8_t kTempiConfluenza = 6;
static_assert(kTempiCritici[kTempiConfluenza].tc == kConfluenza.tc &&
              kTempiCritici[kTempiConfluenza].tf == kConfluenza.tf);
inline double Manovra::tc() const { return kTempiCritici[tempi].tc; }
inline double Manovra::tf() const { return kTempiCritici[tempi].tf; }

// Movements, turns and priorities from the nodes' coordinates (x east, y north, driving on the
// right). Lanes are marked afterwards by segnaCorsie.
Incroci costruisciIncroci(const Rete& rete);

// Lanes per movement from the demand each movement carries (veh/h, per movement): turns from the
// kerb lanes, lefts from the median lanes, each movement's share of lanes by its demand; a
// lane is shared when no movement holds most of it.
void segnaCorsie(const Rete& rete, Incroci& inc, const std::vector<double>& domanda);

const char* nomeSvolta(Svolta s);
const char* nomeRegola(Regola r);

}  // namespace intgrats
