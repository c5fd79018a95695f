#include "pezzi.h"

#include <algorithm>

void Pezzi::sostituisci(int da, int tolti, const PezziInFila& nuovi) {
    if (da == 0 && tolti == conta()) {
        sostituisciTutto(nuovi);
        return;
    }
    std::vector<qsizetype>& inizi = fila_.inizi;
    const qsizetype a = inizi[size_t(da)], b = inizi[size_t(da + tolti)];
    // At the end (appending) the string grows in place; elsewhere one move of what follows.
    if (a == fila_.testo.size())
        fila_.testo.append(nuovi.testo);
    else
        fila_.testo.replace(a, b - a, nuovi.testo);
    const qsizetype scarto = nuovi.testo.size() - (b - a);
    for (size_t k = size_t(da + tolti); k < inizi.size(); ++k) inizi[k] += scarto;
    const int aggiunti = nuovi.conta();
    if (aggiunti > tolti)
        inizi.insert(inizi.begin() + da + tolti, size_t(aggiunti - tolti), 0);
    else if (tolti > aggiunti)
        inizi.erase(inizi.begin() + da + aggiunti, inizi.begin() + da + tolti);
    for (int k = 0; k < aggiunti; ++k) inizi[size_t(da + k)] = a + nuovi.inizi[size_t(k)];
    avvisa(da, tolti, aggiunti);
}

void Pezzi::sostituisciTutto(PezziInFila nuovi) {
    const int tolti = conta();
    fila_ = std::move(nuovi);
    if (fila_.conta() == 0) fila_.aggiungi({});
    avvisa(0, tolti, conta());
}

void Pezzi::avvisa(int da, int tolti, int aggiunti) {
    for (OsservatorePezzi* o : osservatori_) o->pezziCambiati(da, tolti, aggiunti);
}

void Pezzi::smettiDiOsservare(OsservatorePezzi* o) {
    osservatori_.erase(std::remove(osservatori_.begin(), osservatori_.end(), o),
                       osservatori_.end());
}
