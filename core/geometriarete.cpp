#include "geometriarete.h"

#include "documentorete.h"
#include "errore.h"
#include "numeri.h"

namespace {

std::vector<QStringView> righe(QStringView testo) {
    std::vector<QStringView> r;
    qsizetype inizio = 0;
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && testo[i] != u'\r' && testo[i] != u'\n') continue;
        r.push_back(testo.sliced(inizio, i - inizio));
        if (i < n && testo[i] == u'\r' && i + 1 < n && testo[i + 1] == u'\n') ++i;
        inizio = i + 1;
    }
    return r;
}

// Plain decimal without a copy; anything else goes through the program's integer conversion.
bool intero(QStringView t, int& v) {
    qint64 x = 0;
    qsizetype i = t.startsWith(u'-') ? 1 : 0;
    bool semplice = i < t.size() && t.size() - i <= 9;
    for (qsizetype k = i; semplice && k < t.size(); ++k) {
        if (t[k] < u'0' || t[k] > u'9')
            semplice = false;
        else
            x = x * 10 + (t[k].unicode() - u'0');
    }
    if (semplice) {
        v = int(i ? -x : x);
        return true;
    }
    try {
        v = interoDaTesto(t.toString());
        return true;
    } catch (const Errore&) {
        return false;
    }
}

}  // namespace

GeometriaRete leggiGeometria(QStringView testoDocumento) {
    GeometriaRete g;
    const std::vector<QStringView> r = righe(testoDocumento);
    auto riga = [&r](size_t i) { return i < r.size() ? r[i] : QStringView(); };
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] == Marcatori::Nodo) {
            int x = 0, y = 0;
            if (intero(riga(i + 3), x) && intero(riga(i + 5), y))
                g.nodi.insert(riga(i + 1).toString(), QPoint(x, y));
            else
                g.scartate << QStringLiteral("riga %1: nodo %2 senza coordinate intere")
                                  .arg(i)
                                  .arg(riga(i + 1).toString());
        } else if (r[i] == Marcatori::Arco) {
            g.archi.push_back(
                {riga(i + 1).toString(), riga(i + 3).toString(), riga(i + 5).toString()});
        }
    }
    return g;
}
