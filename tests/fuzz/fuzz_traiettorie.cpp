// The trajectory reader on any bytes: it either refuses the file with its message or answers
// every question within the file's own bounds, which the sanitizers watch.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "errore.h"
#include "letturarapporto.h"
#include "letturatraiettorie.h"

namespace {

void controlla(bool condizione, const char* cosa) {
    if (!condizione) {
        std::fprintf(stderr, "violato: %s\n", cosa);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti) {
    try {
        const LettoreTraiettorie l(
            QByteArray(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(quanti)));
        const uint32_t archi = static_cast<uint32_t>(l.archi().size());
        for (uint32_t s = 0; s < l.numeroVeicoli(); ++s)
            for (uint32_t a : l.archiDelPercorso(l.veicolo(s).percorso))
                controlla(a < archi, "a route's links are links of the file");
        std::vector<VeicoloIstante> v;
        for (int k = 0; k < l.numeroIstantanee(); ++k) {
            controlla(l.istantaneaA(l.tempoIstantanea(k)) >= k, "a snapshot is found at its time");
            try {
                l.veicoli(k, v);
            } catch (const Errore&) {
                controlla(v.empty(), "a damaged snapshot gives no vehicles");
                continue;
            }
            controlla(v.size() == l.veicoliNellIstantanea(k), "a snapshot's count");
            for (const VeicoloIstante& w : v) {
                controlla(w.veicolo < l.numeroVeicoli() && w.arco < archi, "vehicle and link");
                controlla(w.corsia < l.archi()[w.arco].corsie, "a lane of the link");
            }
        }
        l.differenzaRete(RapportoLetto{});
    } catch (const Errore& e) {
        controlla(!e.messaggio().isEmpty(), "a refusal says why");
    }
    return 0;
}
