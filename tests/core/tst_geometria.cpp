#include <QTest>

#include "geometria.h"

class TestGeometria : public QObject {
    Q_OBJECT

  private slots:
    void marcatore_data() {
        QTest::addColumn<QPoint>("da");
        QTest::addColumn<QPoint>("verso");
        QTest::addColumn<QPoint>("atteso");
        auto riga = [](const char* nome, QPoint da, QPoint verso, QPoint atteso) {
            QTest::newRow(nome) << da << verso << atteso;
        };
        riga("1: 45 gradi", {100, 100}, {200, 200}, {114, 114});
        riga("1", {100, 100}, {130, 110}, {118, 106});
        riga("1: quasi verticale", {100, 100}, {101, 300}, {100, 119});
        riga("2", {300, 100}, {100, 200}, {283, 108});
        riga("3", {200, 200}, {100, 150}, {183, 192});
        riga("4", {50, 300}, {350, 100}, {66, 289});
        riga("5", {100, 100}, {100, 300}, {100, 120});
        riga("6", {100, 100}, {40, 100}, {80, 100});
        riga("7", {100, 100}, {100, 50}, {100, 80});
        riga("8", {100, 100}, {160, 100}, {120, 100});
        // Offsets are cut toward zero before the sign is applied, also left of the origin.
        riga("3 negativo", {-100, -100}, {-200, -200}, {-114, -114});
        riga("vicino", {0, 0}, {1, 1}, {14, 14});
    }
    void marcatore() {
        QFETCH(QPoint, da);
        QFETCH(QPoint, verso);
        QFETCH(QPoint, atteso);
        QPoint m(-999, -999);
        CalcolaMarcatore(da.x(), da.y(), verso.x(), verso.y(), 20, m);
        QCOMPARE(m, atteso);
    }

    void puntiCoincidenti() {
        QPoint m(7, 9);
        CalcolaMarcatore(100, 100, 100, 100, 20, m);
        QCOMPARE(m, QPoint(7, 9));
    }

    void glifi() {
        // The dot of an arc ending at (100, 100) from (200, 200) sits just outside the disc.
        QPoint m;
        CalcolaMarcatore(100, 100, 200, 200, Glifi::DistanzaMarcatore, m);
        QCOMPARE(Glifi::puntoDirezione(m), QRect(QPoint(110, 110), QPoint(118, 118)));
    }
};

QTEST_GUILESS_MAIN(TestGeometria)
#include "tst_geometria.moc"
