#include "pezzi.h"

#include <algorithm>

void Pezzi::sostituisci(int da, int tolti, QStringList nuovi) {
    int aggiunti = int(nuovi.size());
    if (da == 0 && tolti == conta()) {
        pezzi_ = std::move(nuovi);
        if (pezzi_.isEmpty()) pezzi_.append(QString());
        aggiunti = conta();
    } else {
        // Overwrite what both share, then one move of the tail: QList relocates QStrings with
        // memmove, so an edit in the middle of a long text costs no copy of its lines.
        const int comuni = std::min(tolti, aggiunti);
        for (int k = 0; k < comuni; ++k) pezzi_[da + k] = std::move(nuovi[k]);
        if (tolti > aggiunti) {
            pezzi_.remove(da + comuni, tolti - aggiunti);
        } else if (aggiunti > tolti) {
            if (da + comuni == conta()) {
                for (int k = comuni; k < aggiunti; ++k) pezzi_.append(std::move(nuovi[k]));
            } else {
                pezzi_.insert(da + comuni, aggiunti - comuni, QString());
                for (int k = comuni; k < aggiunti; ++k) pezzi_[da + k] = std::move(nuovi[k]);
            }
        }
    }
    for (OsservatorePezzi* o : osservatori_) o->pezziCambiati(da, tolti, aggiunti);
}

void Pezzi::smettiDiOsservare(OsservatorePezzi* o) {
    osservatori_.erase(std::remove(osservatori_.begin(), osservatori_.end(), o),
                       osservatori_.end());
}
