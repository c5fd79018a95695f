#include "modellomappa.h"

#include <QSet>
#include <cmath>

namespace {

QString chiaveEstremi(const QString& da, const QString& a) { return da + QChar(0) + a; }

}  // namespace

ModelloMappa::ModelloMappa(RapportoLetto rapporto, const GeometriaRete& geometria,
                           const QHash<QString, ParametriArco>& parametri)
    : rapporto_(std::move(rapporto)) {
    const auto& docArchi = geometria.archi;
    QHash<QString, QList<int>> perNumero, perEstremi;
    for (int i = 0; i < int(docArchi.size()); ++i) {
        perNumero[docArchi[size_t(i)].numero].append(i);
        perEstremi[chiaveEstremi(docArchi[size_t(i)].iniziale, docArchi[size_t(i)].finale)].append(i);
    }
    std::vector<bool> usato(docArchi.size(), false);
    auto prendi = [&usato](const QList<int>& candidati, auto&& adatto) {
        for (int i : candidati)
            if (!usato[size_t(i)] && adatto(i)) {
                usato[size_t(i)] = true;
                return i;
            }
        return -1;
    };

    auto aggiungi = [&](const QString& numero, const QString& da, const QString& a, int r,
                        int corsieRapporto) {
        const auto pDa = geometria.nodi.constFind(da), pA = geometria.nodi.constFind(a);
        if (pDa == geometria.nodi.cend() || pA == geometria.nodi.cend()) {
            ++nonDisegnabili_;
            return;
        }
        ArcoMappa m;
        m.numero = numero;
        m.iniziale = da;
        m.finale = a;
        m.da = QPointF(*pDa);
        m.a = QPointF(*pA);
        m.rapporto = r;
        const QPointF d = m.a - m.da;
        const double lung = std::hypot(d.x(), d.y());
        if (lung > 0) m.normale = QPointF(-d.y() / lung, d.x() / lung);
        const auto p = parametri.constFind(numero);
        m.parametri = p != parametri.cend();
        if (m.parametri) m.link = *p;
        m.corsie = corsieRapporto > 0 ? corsieRapporto : m.parametri ? m.link.corsie : 1;
        if (r >= 0 && !m.parametri) ++senzaParametri_;
        archi_.push_back(std::move(m));
    };

    for (int r = 0; r < int(rapporto_.archi.size()); ++r) {
        const ArcoRapporto& ar = rapporto_.archi[size_t(r)];
        const bool conEstremi = !ar.nodoIniziale.isEmpty() || !ar.nodoFinale.isEmpty();
        if (conEstremi) {
            // The document record it stands for: same ends, the same number if there is one.
            const QList<int> stessi = perEstremi.value(chiaveEstremi(ar.nodoIniziale, ar.nodoFinale));
            if (prendi(stessi, [&](int i) { return docArchi[size_t(i)].numero == ar.numero; }) < 0)
                prendi(stessi, [](int) { return true; });
            aggiungi(ar.numero, ar.nodoIniziale, ar.nodoFinale, r, ar.corsie);
        } else {
            const int d = prendi(perNumero.value(ar.numero), [](int) { return true; });
            if (d >= 0)
                aggiungi(ar.numero, docArchi[size_t(d)].iniziale, docArchi[size_t(d)].finale, r,
                         ar.corsie);
            else
                ++nonDisegnabili_;
        }
    }
    for (size_t i = 0; i < docArchi.size(); ++i)
        if (!usato[i]) aggiungi(docArchi[i].numero, docArchi[i].iniziale, docArchi[i].finale, -1, 0);

    QSet<QString> versi;
    for (const ArcoMappa& m : archi_) versi.insert(chiaveEstremi(m.iniziale, m.finale));
    for (ArcoMappa& m : archi_) {
        m.doppioSenso = m.iniziale != m.finale && versi.contains(chiaveEstremi(m.finale, m.iniziale));
        estensione_ = estensione_.united(QRectF(m.da, m.a).normalized());
    }

    if (!rapporto_.riconosciuto)
        note_ << QStringLiteral("Il testo non comincia come un rapporto di intgrats.");
    if (rapporto_.numeroScartate > 0)
        note_ << QStringLiteral("Rapporto: %1 righe non lette o lette solo in parte.").arg(rapporto_.numeroScartate);
    if (rapporto_.archi.empty())
        note_ << QStringLiteral("Il rapporto non ha archi da mostrare.");
    if (nonDisegnabili_ > 0)
        note_ << QStringLiteral("%1 archi con nodi che il documento della rete non ha: non disegnati.")
                     .arg(nonDisegnabili_);
    if (senzaParametri_ > 0)
        note_ << QStringLiteral("%1 archi senza riga nel file degli archi: mancano velocità libera, "
                                "capacità e densità di congestione.")
                     .arg(senzaParametri_);
    for (const QString& s : geometria.scartate) note_ << QStringLiteral("Documento, ") + s + '.';
}

QString ModelloMappa::testoPosizione(int posizione) const {
    if (tuttaLaSimulazione(posizione)) {
        QString t = QStringLiteral("tutta la simulazione");
        if (rapporto_.durata > 0) t += QStringLiteral(" (%1)").arg(testoIntervallo(0, rapporto_.durata));
        return t;
    }
    const auto& iv = rapporto_.intervalli[size_t(std::min(posizione, numeroPosizioni() - 1) - 1)];
    return testoIntervallo(iv.inizio, iv.fine);
}

const ValoriArco& ModelloMappa::valori(int arco, int posizione) const {
    static const ValoriArco nessuno;
    const int r = archi_[size_t(arco)].rapporto;
    if (r < 0) return nessuno;
    if (tuttaLaSimulazione(posizione)) return rapporto_.archi[size_t(r)].totale;
    return rapporto_.valori(posizione - 1, r);
}

double ModelloMappa::valore(Misura m, int arco, int posizione) const {
    const ArcoMappa& a = archi_[size_t(arco)];
    return valoreMisura(m, valori(arco, posizione), a.parametri ? &a.link : nullptr, a.corsie);
}

int ModelloMappa::classe(Misura m, int arco, int posizione) const {
    if (archi_[size_t(arco)].rapporto < 0) return ClasseNonNelRapporto;
    return classeDi(m, valore(m, arco, posizione));
}

void ModelloMappa::classi(Misura m, int posizione, std::vector<signed char>& fuori) const {
    fuori.resize(archi_.size());
    for (size_t i = 0; i < archi_.size(); ++i) fuori[i] = static_cast<signed char>(classe(m, int(i), posizione));
}
