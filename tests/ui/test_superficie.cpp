// The drawing surface's fast paths against plain painting: a pass with one painter, and discs
// and dots stamped from a picture of the ellipse, give the pixels of every glyph painted on its
// own with a painter of its own, anywhere on the picture and across its edges.
#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <optional>

#include "superficiedisegno.h"

namespace {
// The glyphs one at a time, as the surface painted them before it had fast paths.
struct Riferimento {
    QImage img;
    QColor penna = Qt::black, pennello = Qt::white;
    void linea(QPoint a, QPoint b) {
        QPainter p(&img);
        p.setPen(QPen(penna, 1));
        p.drawLine(a, b);
    }
    void ellisse(const QRect& r) {
        QPainter p(&img);
        p.setPen(QPen(penna, 1));
        p.setBrush(pennello);
        p.drawEllipse(QRect(r.topLeft(), r.size() - QSize(1, 1)));
    }
    void riempi(const QRect& r) {
        QPainter p(&img);
        p.fillRect(r, pennello);
    }
    void testo(QPoint angolo, const QString& t) {
        QFont f = QApplication::font();
        f.setPointSize(8);
        QPainter p(&img);
        p.setFont(f);
        const QFontMetrics fm = p.fontMetrics();
        const QRect r(angolo, QSize(fm.horizontalAdvance(t), fm.height()));
        p.fillRect(r, pennello);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
    }
};
}  // namespace

class TestSuperficie : public QObject {
    Q_OBJECT

  private slots:
    void comeIlDisegnoPianto_data() {
        QTest::addColumn<bool>("lotto");
        QTest::addColumn<QImage::Format>("formato");
        QTest::newRow("uno per volta") << false << QImage::Format_RGB32;
        QTest::newRow("in un lotto") << true << QImage::Format_RGB32;
        // A picture of another format takes the plain path for ellipses.
        QTest::newRow("lotto su ARGB32") << true << QImage::Format_ARGB32;
    }
    void comeIlDisegnoPianto() {
        QFETCH(bool, lotto);
        QFETCH(QImage::Format, formato);
        const QList<QColor> colori = {Qt::white, Qt::black, QColor(0, 0, 255), QColor(0, 0, 128),
                                      QColor(200, 30, 70)};
        const QStringList testi = {"1", "27404", "", "1 ", "Città", "---NODO---", "007", "1-2"};
        QRandomGenerator caso(2024);
        for (int prova = 0; prova < 20; ++prova) {
            SuperficieDisegno s(nullptr);
            s.resize(240, 160);
            QImage base(240, 160, formato);
            base.fill(QColor(caso.bounded(256), 120, 60));
            s.sostituisciImmagine(base);
            Riferimento rif{base};
            auto punto = [&] { return QPoint(caso.bounded(-30, 270), caso.bounded(-30, 190)); };
            std::optional<SuperficieDisegno::Lotto> l;
            if (lotto) l.emplace(s);
            for (int passo = 0; passo < 300; ++passo) {
                switch (caso.bounded(6)) {
                    case 0:
                        rif.penna = colori[caso.bounded(int(colori.size()))];
                        s.impostaPenna(rif.penna);
                        break;
                    case 1:
                        rif.pennello = colori[caso.bounded(int(colori.size()))];
                        s.impostaPennello(rif.pennello);
                        break;
                    case 2: {
                        const QPoint a = punto(), b = punto();
                        rif.linea(a, b);
                        s.linea(a, b);
                        break;
                    }
                    case 3: {
                        // The node's disc, the arc's dot, and now and then another size.
                        const int lato =
                            caso.bounded(3) == 0 ? caso.bounded(1, 30) : (caso.bounded(2) ? 21 : 9);
                        const QRect r(punto(), QSize(lato, lato));
                        rif.ellisse(r);
                        s.ellisse(r);
                        break;
                    }
                    case 4: {
                        const QRect r(punto(), QSize(caso.bounded(40), caso.bounded(40)));
                        rif.riempi(r);
                        s.riempi(r);
                        break;
                    }
                    default: {
                        const QPoint a = punto();
                        const QString t = caso.bounded(2) ? QString::number(caso.bounded(100000))
                                                          : testi[caso.bounded(int(testi.size()))];
                        rif.testo(a, t);
                        s.testo(a, t);
                    }
                }
            }
            l.reset();
            QCOMPARE(s.immagine(), rif.img);
        }
    }
};

QTEST_MAIN(TestSuperficie)
#include "test_superficie.moc"
