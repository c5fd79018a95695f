// Vehicle classes: a heavy vehicle's speed, length and closed links, from the report.
#include <QtTest>

#include "scenario.h"

using namespace scenario;

class TstClassi : public QObject {
    Q_OBJECT
  private slots:
    // Alone on 2 km of a 100 km/h link: a car at 100 km/h takes 72 s, a heavy vehicle at its
    // 80 km/h takes 90 s, and neither is delayed or counted as queue.
    void soloSullArco_data() {
        QTest::addColumn<int>("classe");
        QTest::addColumn<double>("tempo");
        QTest::newRow("car") << 1 << 72.0;
        QTest::newRow("heavy vehicle") << 2 << 90.0;
    }
    void soloSullArco() {
        QFETCH(int, classe);
        QFETCH(double, tempo);
        Scenario s = unArco("2", 1, 0, 3600);
        s.od = QStringList{flusso(1, 1, 2, 1, 0, 3600, classe)};
        Esito es = esegui(s);
        QCOMPARE(es.codice, 0);
        const Rapporto& r = es.rapporto;
        QVERIFY(std::fabs(r.valore("ARCHI", "1", "tempo_medio_s") - tempo) <= 0.1);
        QCOMPARE(r.valore("ARCHI", "1", "ritardo_medio_s"), 0.0);
        QCOMPARE(r.valore("ARCHI", "1", "coda_max_veic"), 0.0);
        QCOMPARE(r.valore("ARCHI", "1", "pesanti_%"), classe == 2 ? 100.0 : 0.0);
        QCOMPARE(r.valore("FLUSSI O-D", "1", "classe"), double(classe));
        QCOMPARE(r.riepilogo("mezzi pesanti generati"), classe == 2 ? 1.0 : 0.0);
    }

    // A link held shut fills up: cars stand a jam spacing apart (1/kj), heavy vehicles 7 m
    // more, being 12 m long against a car's 5.
    void lunghezzaInCoda_data() {
        QTest::addColumn<int>("classe");
        QTest::addColumn<double>("spaziatura");
        double sJam = 1000 / std::round(e * 1800 / 25);  // m, as the link row's kj says
        QTest::newRow("cars") << 1 << sJam;
        QTest::newRow("heavy vehicles") << 2 << sJam + 7;
    }
    void lunghezzaInCoda() {
        QFETCH(int, classe);
        QFETCH(double, spaziatura);
        Scenario s;
        s.parametri = "1800\t300\t0\t0\t1";
        s.nodi = QStringList{"1\t0\t0\t3\t0\t0", "2\t0.5\t0\t4\t0\t0", "3\t1\t0\t2\t-3\t0"};
        s.archi << arco(1, 1, 2, "0.5", 1, 50, 1800) << arco(2, 2, 3, "0.5", 1, 50, 1800);
        s.od << flusso(1, 1, 3, 1800, 0, 1800, classe);
        s.incidenti << "1\t1\t1\t0\t1800";
        Esito es = esegui(s);
        QCOMPARE(es.codice, 0);
        double k = es.rapporto.serie("1").last()["densità_veic/km"].toDouble();
        double atteso = 1000 / spaziatura;
        QVERIFY2(std::fabs(k - atteso) <= 0.03 * atteso,
                 qPrintable(QString("%1 contro %2").arg(k).arg(atteso)));
    }

    // Field 19's second digit closes link 2 to heavy vehicles: they take the long way round,
    // cars keep the short one.
    void arcoChiusoAiPesanti() {
        Scenario s;
        s.nodi = QStringList{"1\t0\t0\t1\t-1\t0", "2\t1\t0\t4\t0\t0", "3\t2\t0\t1\t-3\t0",
                             "4\t1\t1\t4\t0\t0"};
        s.archi << arco(1, 1, 2, "1", 1, 50, 1800) << arco(2, 2, 3, "1", 1, 50, 1800, 0, 0, "01000")
                << arco(3, 2, 4, "1.2", 1, 50, 1800) << arco(4, 4, 3, "1.2", 1, 50, 1800);
        s.od << flusso(1, 1, 3, 300, 0, 3600, 1) << flusso(2, 1, 3, 100, 0, 3600, 2);
        Esito es = esegui(s);
        QCOMPARE(es.codice, 0);
        const Rapporto& r = es.rapporto;
        QVERIFY(r.valore("ARCHI", "2", "entrati") > 250);
        QCOMPARE(r.valore("ARCHI", "2", "pesanti_%"), 0.0);
        QCOMPARE(r.valore("ARCHI", "3", "pesanti_%"), 100.0);
        QVERIFY(r.valore("ARCHI", "3", "entrati") > 90);
    }

    // Only classes 1 and 2 exist.
    void classeSconosciuta() {
        Scenario s = unArco("2", 100, 0, 600);
        s.od = QStringList{flusso(1, 1, 2, 100, 0, 600, 3)};
        Esito es = esegui(s);
        QCOMPARE(es.codice, 1);
        QVERIFY(!es.rapporto.sezione("ERRORI").filter("campo 5 (classe di veicolo)").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstClassi)
#include "tst_classi.moc"
