#include "storiamodifiche.h"

PuntoTesto fineDi(PuntoTesto da, const QString& testo) {
    const qsizetype ultimo = testo.lastIndexOf(QLatin1Char('\n'));
    if (ultimo < 0) return {da.riga, da.colonna + int(testo.size())};
    return {da.riga + int(testo.count(QLatin1Char('\n'))), int(testo.size() - ultimo - 1)};
}

void StoriaModifiche::registra(const Modifica& m) {
    disfatte_.clear();
    if (aperta_ && !fatte_.empty() && fatte_.back().tipo == m.tipo) {
        Modifica& u = fatte_.back();
        switch (m.tipo) {
            case Modifica::Battitura:
                if (m.tolto.isEmpty() && fineDi(u.da, u.messo) == m.da) {
                    u.messo += m.messo;
                    return;
                }
                break;
            case Modifica::CancellaIndietro:
                if (m.messo.isEmpty() && fineDi(m.da, m.tolto) == u.da) {
                    u.da = m.da;
                    u.tolto.prepend(m.tolto);
                    return;
                }
                break;
            case Modifica::CancellaAvanti:
                if (m.messo.isEmpty() && m.da == u.da) {
                    u.tolto += m.tolto;
                    return;
                }
                break;
            case Modifica::Altro:
                break;
        }
    }
    fatte_.push_back(m);
    aperta_ = m.tipo != Modifica::Altro;
}

void StoriaModifiche::svuota() {
    fatte_.clear();
    disfatte_.clear();
    aperta_ = false;
}

Modifica StoriaModifiche::annulla() {
    aperta_ = false;
    Modifica m = fatte_.back();
    fatte_.pop_back();
    disfatte_.push_back(m);
    return m;
}

Modifica StoriaModifiche::ripeti() {
    aperta_ = false;
    Modifica m = disfatte_.back();
    disfatte_.pop_back();
    fatte_.push_back(m);
    return m;
}
