#include "legendamappa.h"

#include <QFontMetrics>
#include <QPainter>

#include "aspetto.h"

namespace {
QColor colore(Rgb c) { return QColor(c.r, c.g, c.b); }
}  // namespace

QRect disegnaLegenda(QPainter& p, const QRect& area, const Legenda& l) {
    const DescrizioneMisura& d = descrizione(l.misura);
    const QFont normale = carattere(QStringLiteral("Tahoma"), 11);
    QFont grassetto = normale;
    grassetto.setBold(true);
    const QFontMetrics fm(normale), fg(grassetto);
    const int riga = fm.height() + 2, campione = 22, margine = 6;

    QStringList voci(d.classi.begin(), d.classi.end());
    voci << QStringLiteral("arco senza valore") << QStringLiteral("arco non nel rapporto");
    int larga = std::max(fg.horizontalAdvance(d.titolo), fm.horizontalAdvance(l.intervallo));
    for (const QString& v : voci) larga = std::max(larga, campione + 6 + fm.horizontalAdvance(v));
    if (!l.fonte.isEmpty()) larga = std::max(larga, fm.horizontalAdvance(l.fonte));
    const int righe = 2 + int(voci.size()) + (l.fonte.isEmpty() ? 0 : 1);
    QRect box(0, 0, larga + 2 * margine, righe * riga + 2 * margine);
    box.moveBottomLeft(area.bottomLeft() + QPoint(8, -8));

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    int y = box.top() + margine;
    auto testo = [&](const QString& t, const QFont& f, int x) {
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(x, y, box.right() - x, riga), Qt::AlignVCenter | Qt::AlignLeft, t);
        y += riga;
    };
    const int x = box.left() + margine;
    testo(d.titolo, grassetto, x);
    testo(l.intervallo, normale, x);
    for (int i = 0; i < int(voci.size()); ++i) {
        const Rgb c = i < NumeroClassi         ? coloreClasse(i)
                      : i == NumeroClassi      ? coloreSenzaValore()
                                               : coloreNonNelRapporto();
        p.fillRect(QRect(x, y + riga / 2 - 3, campione, 6), colore(c));
        testo(voci[i], normale, x + campione + 6);
    }
    if (!l.fonte.isEmpty()) {
        QFont corsivo = normale;
        corsivo.setItalic(true);
        testo(l.fonte, corsivo, x);
    }
    p.restore();
    return box;
}
