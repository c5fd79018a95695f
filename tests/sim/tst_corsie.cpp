// Lanes chosen for the next movement, measured from the report.
#include <QtTest>

#include "scenario.h"

using namespace scenario;

class TstCorsie : public QObject {
    Q_OBJECT
  private slots:
    // Two lanes towards a node where 600 veh/h turn right and 600 go straight on into a link
    // blocked for twenty minutes: the straight-on queue stands in its own lane and the turning
    // stream drives past it, with the delay it has on the open road.
    void svoltaAccantoAllaCoda() {
        Scenario s;
        s.parametri = "3600\t300\t0\t0\t1";
        s.nodi = QStringList{"1\t0\t0\t3\t0\t0", "2\t2\t0\t4\t0\t0", "3\t3\t0\t2\t-3\t0",
                             "4\t2\t-1\t2\t-4\t0"};
        s.archi << arco(1, 1, 2, "2", 2, 50, 1800) << arco(2, 2, 3, "0.2", 1, 50, 1800)
                << arco(3, 2, 4, "0.3", 1, 50, 1800);
        s.od << flusso(1, 1, 4, 600, 0, 3600) << flusso(2, 1, 3, 600, 0, 3600);
        Esito libero = esegui(s);
        s.incidenti << "1\t2\t1\t300\t1500";
        Esito es = esegui(s);
        QCOMPARE(es.codice, 0);
        QCOMPARE(libero.codice, 0);
        const Rapporto& r = es.rapporto;
        QVERIFY2(r.valore("ARCHI", "1", "coda_max_veic") > 100,
                 qPrintable(QString::number(r.valore("ARCHI", "1", "coda_max_veic"))));
        double svolta = r.valore("FLUSSI O-D", "1", "ritardo_medio_s");
        QVERIFY2(svolta < 15, qPrintable(QString::number(svolta)));
        // The queue costs the turning stream nothing beyond the open road's own delay.
        double senza = libero.rapporto.valore("FLUSSI O-D", "1", "ritardo_medio_s");
        QVERIFY2(svolta - senza < 2, qPrintable(QString("%1 contro %2").arg(svolta).arg(senza)));
        QVERIFY(r.valore("FLUSSI O-D", "2", "ritardo_medio_s") > 200);
    }

    // Vehicles that enter in the wrong lane change over before the node: a lane closed at the
    // end of a two-lane link by an incident sends its vehicles into the other one, none waits
    // for ever, and the link passes one lane's worth.
    void cambioDiCorsia() {
        Scenario s;
        s.parametri = "3600\t300\t0\t0\t1";
        s.nodi = QStringList{"1\t0\t0\t3\t0\t0", "2\t1\t0\t4\t0\t0", "3\t2\t0\t2\t-3\t0"};
        s.archi << arco(1, 1, 2, "1", 2, 50, 1800) << arco(2, 2, 3, "0.5", 2, 50, 1800);
        s.od << flusso(1, 1, 3, 1500, 0, 3600);
        s.incidenti << "1\t1\t1\t0\t3600";
        Esito es = esegui(s);
        QCOMPARE(es.codice, 0);
        const Rapporto& r = es.rapporto;
        QCOMPARE(r.riepilogo("veicoli arrivati") + r.riepilogo("veicoli ancora nella rete"),
                 r.riepilogo("veicoli generati"));
        double q = r.valore("ARCHI", "2", "flusso_veic/h");
        QVERIFY2(q > 1300 && q <= 1800, qPrintable(QString::number(q)));
    }
};

QTEST_GUILESS_MAIN(TstCorsie)
#include "tst_corsie.moc"
