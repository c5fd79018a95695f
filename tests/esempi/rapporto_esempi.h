#pragma once
// The example tests read intgrats' reports with core's reader; these pick out what they look at.
#include <QByteArray>
#include <QString>
#include <vector>

#include "letturarapporto.h"

// The report's bytes as intgrats writes them: UTF-8, byte-order mark first.
inline RapportoLetto leggiRapportoEsempio(const QByteArray& byte) {
    return leggiRapporto(QString::fromUtf8(byte));
}

// A full run: no ERRORI and the summary written.
inline bool completo(const RapportoLetto& r) {
    return r.errori.isEmpty() && !r.valoreRiepilogo(QStringLiteral("veicoli arrivati")).isEmpty();
}

inline const ArcoRapporto* arcoEsempio(const RapportoLetto& r, const QString& numero) {
    const int i = r.indiceArco(numero);
    return i >= 0 ? &r.archi[size_t(i)] : nullptr;
}

inline const FlussoRapporto* flussoEsempio(const RapportoLetto& r, const QString& numero) {
    for (const FlussoRapporto& f : r.flussi)
        if (f.numero == numero) return &f;
    return nullptr;
}

inline const ManovraRapporto* manovraEsempio(const RapportoLetto& r, const QString& entrante,
                                             const QString& uscente) {
    for (const ManovraRapporto& m : r.manovre)
        if (m.arcoEntrante == entrante && m.arcoUscente == uscente) return &m;
    return nullptr;
}

// One arc's row of SERIE PER INTERVALLO in one interval.
struct PuntoSerie {
    IntervalloRapporto intervallo;
    ValoriArco valori;
};

// An arc's series in time order; empty when the report has none for it.
inline std::vector<PuntoSerie> serieEsempio(const RapportoLetto& r, const QString& arco) {
    std::vector<PuntoSerie> s;
    const int a = r.indiceArco(arco);
    if (!r.haSerie(a)) return s;
    for (size_t k = 0; k < r.intervalli.size(); ++k)
        s.push_back({r.intervalli[k], r.valori(int(k), a)});
    return s;
}
