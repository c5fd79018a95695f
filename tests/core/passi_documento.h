#pragma once
// The document's arc pass three ways, each written down as a string of events so that a test or
// a fuzz target can compare them: one scan of the whole text per arc (the plain reading), the
// indexed pass that a redraw uses, and the single-arc lookup called arc by arc.
#include <QPoint>
#include <QString>

#include "documentorete.h"
#include "errore.h"
#include "numeri.h"

namespace passi {

inline QString punti(QPoint a, QPoint b) {
    return QStringLiteral("(%1,%2)-(%3,%4) ").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
}

// conPercorsi false leaves out the path events, as the single-arc lookup has none.
inline QString ingenuo(const ElencoRighe& t, bool conPercorsi = true) {
    QString eventi;
    QPoint inizio(0, 0), fine(0, 0);
    try {
        const int n = t.Count();
        for (int i = 0; i < n; ++i) {
            if (t.Strings(i) == Marcatori::Arco) {
                const QString da = t.Strings(i + 3), a = t.Strings(i + 5);
                for (int j = 0; j < n; ++j) {
                    if (t.Strings(j) != Marcatori::Nodo) continue;
                    if (t.Strings(j + 1) == da) {
                        inizio.setX(interoDaTesto(t.Strings(j + 3)));
                        inizio.setY(interoDaTesto(t.Strings(j + 5)));
                    }
                    if (t.Strings(j + 1) == a) {
                        fine.setX(interoDaTesto(t.Strings(j + 3)));
                        fine.setY(interoDaTesto(t.Strings(j + 5)));
                    }
                }
                eventi += punti(inizio, fine);
            }
            if (conPercorsi && t.Strings(i) == Marcatori::Percorso) eventi += QStringLiteral("P ");
        }
    } catch (const Errore& e) {
        eventi += QLatin1Char('!') + e.messaggio();
    }
    return eventi;
}

inline QString indicizzato(const DocumentoRete& d) {
    QString eventi;
    try {
        d.perOgniArcoConEstremi([&](QPoint a, QPoint b) { eventi += punti(a, b); },
                                [&] { eventi += QStringLiteral("P "); });
    } catch (const Errore& e) {
        eventi += QLatin1Char('!') + e.messaggio();
    }
    return eventi;
}

inline QString conCercaEstremi(const DocumentoRete& d) {
    QString eventi;
    QPoint inizio(0, 0), fine(0, 0);
    try {
        d.perOgniArco([&](const QString& da, const QString& a) {
            d.cercaEstremi(da, a, inizio, fine);
            eventi += punti(inizio, fine);
        });
    } catch (const Errore& e) {
        eventi += QLatin1Char('!') + e.messaggio();
    }
    return eventi;
}

}  // namespace passi
