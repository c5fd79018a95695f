// The results map without a window: link data, classes, the join of report and document, the
// view's geometry and the grid that finds arcs near a point.
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

#include "documentorete.h"
#include "grigliaarchi.h"
#include "modellomappa.h"
#include "vistamappa.h"

Q_DECLARE_METATYPE(Misura)

namespace {

QString crlf(const QStringList& righe) { return righe.join(QStringLiteral("\r\n")) + "\r\n"; }

// Four nodes on a square, a two-way road 1-2, and arcs whose report rows say what the join does.
struct Fissaggio {
    ElencoRighe testo;
    DocumentoRete doc{testo};
    Fissaggio() {
        doc.aggiungiBanner();
        doc.aggiungiNodo("1", 0, 0);
        doc.aggiungiNodo("2", 100, 0);
        doc.aggiungiNodo("3", 100, 100);
        doc.aggiungiNodo("4", 0, 100);
        doc.aggiungiNodo("3", 200, 100);  // the later record of a number wins
        doc.aggiungiArco(1, "1", "2");
        doc.aggiungiArco(2, "2", "1");
        doc.aggiungiArco(3, "2", "3");
        doc.aggiungiArco(4, "3", "4");  // not in the report
        doc.aggiungiArco(5, "4", "1");  // named only by the series
    }
};

QString rapporto() {
    return crlf(
        {"INTGRATS - rapporto della simulazione", "durata (s): 240.0", "", "ARCHI",
         "arco\tnodo_iniziale\tnodo_finale\tlunghezza_km\tcorsie\tflusso_veic/h\t"
         "velocità_km/h\tdensità_veic/km\tcoda_max_veic",
         "1\t1\t2\t1\t2\t1800\t40\t40\t0", "2\t2\t1\t1\t1\t300\t50\t5\t0",
         "3\t2\t3\t1\t1\t900\t20\t60\t30", "9\t2\t7\t1\t1\t0\t-\t0\t0", "", "SERIE PER INTERVALLO",
         "arco\tinizio_s\tfine_s\tflusso_veic/h\tvelocità_km/h\tdensità_veic/km\tcoda_max_veic",
         "1\t0.0\t120.0\t100\t49\t2\t0", "5\t0.0\t120.0\t100\t49\t2\t0",
         "1\t120.0\t240.0\t1800\t10\t150\t12"});
}

// Free speed 50 km/h, 900 veh/h per lane, jam density given as 98 (field 10).
QString archiTXT() {
    QStringList r{"Dati sugli Archi", "3\t1\t1\t1\t1\t1"};
    for (const char* n : {"1", "2", "3", "5"})
        r << QStringLiteral(
                 "%1\t1\t2\t1\t50\t900\t1\t0\t25\t98\t0\t0\t0\t0\t0\t0\t0\t0\t00000\t11111")
                 .arg(n);
    return crlf(r);
}

const ArcoMappa* trova(const ModelloMappa& m, const QString& numero) {
    for (const ArcoMappa& a : m.archi())
        if (a.numero == numero) return &a;
    return nullptr;
}

}  // namespace

class TestModelloMappa : public QObject {
    Q_OBJECT

  private slots:
    void parametri_data() {
        QTest::addColumn<QString>("riga");
        QTest::addColumn<bool>("letta");
        QTest::addColumn<double>("vf");
        QTest::addColumn<double>("capacita");
        QTest::addColumn<int>("corsie");
        QTest::addColumn<double>("kj");
        const QString coda = "\t0\t0\t0\t0\t0\t0\t0\t0\t00000\t11111";
        QTest::newRow("come la scrive Memorizza Arco")
            << "1\t1\t2\t0.5\t50\t1000\t1\t0\t25\t109" + coda << true << 50.0 << 1000.0 << 1
            << 109.0;
        QTest::newRow("migliaia col punto") << "1\t1\t2\t0.5\t50\t20000\t2\t0\t25\t2.175" + coda
                                            << true << 50.0 << 20000.0 << 2 << 2175.0;
        QTest::newRow("migliaia con la virgola")
            << "1\t1\t2\t\t50\t20000\t1\t0\t25\t2,175" << true << 50.0 << 20000.0 << 1 << 2175.0;
        QTest::newRow("virgola decimale")
            << "1\t1\t2\t1\t47,5\t1000\t1\t0\t24\t12,5" << true << 47.5 << 1000.0 << 1 << 12.5;
        QTest::newRow("densità vuota: e·c/(v/2)")
            << "1\t1\t2\t1\t50\t1000\t1\t0\t25\t" << true << 50.0 << 1000.0 << 1
            << std::exp(1.0) * 1000 / 25;
        QTest::newRow("riga corta: e·c/(v/2)") << "1\t1\t2\t1\t60\t1800\t3" << true << 60.0
                                               << 1800.0 << 3 << std::exp(1.0) * 1800 / 30;
        QTest::newRow("intestazione") << "3\t1\t1\t1\t1\t1" << false << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("velocità non numerica")
            << "1\t1\t2\t1\tx\t1000\t1\t0\t25\t109" << false << 0.0 << 0.0 << 0 << 0.0;
        QTest::newRow("corsie 0") << "1\t1\t2\t1\t50\t1000\t0\t0\t25\t109" << false << 0.0 << 0.0
                                  << 0 << 0.0;
        QTest::newRow("numero vuoto")
            << "\t1\t2\t1\t50\t1000\t1\t0\t25\t109" << false << 0.0 << 0.0 << 0 << 0.0;
    }
    void parametri() {
        QFETCH(QString, riga);
        QFETCH(bool, letta);
        QFETCH(double, vf);
        QFETCH(double, capacita);
        QFETCH(int, corsie);
        QFETCH(double, kj);
        const auto p = leggiParametriArchi(crlf({"Dati sugli Archi", "1\t1\t1\t1\t1\t1", riga}));
        QCOMPARE(p.contains(riga.section('\t', 0, 0)), letta);
        if (!letta) return;
        const ParametriArco a = p.value(riga.section('\t', 0, 0));
        QCOMPARE(a.velocitaLibera, vf);
        QCOMPARE(a.capacita, capacita);
        QCOMPARE(a.corsie, corsie);
        QVERIFY2(std::fabs(a.densitaCongestione - kj) < 1e-9,
                 qPrintable(QString::number(a.densitaCongestione)));
    }

    // Shares against their references and the class boundaries that matter.
    void classi_data() {
        QTest::addColumn<Misura>("misura");
        QTest::addColumn<double>("flusso");
        QTest::addColumn<double>("velocita");
        QTest::addColumn<double>("densita");
        QTest::addColumn<double>("coda");
        QTest::addColumn<double>("valore");
        QTest::addColumn<int>("classe");
        // Link: 50 km/h, 900 veh/h and 100 veh/km per lane, 2 lanes.
        QTest::newRow("velocità libera")
            << Misura::Velocita << 0.0 << 50.0 << 0.0 << 0.0 << 100.0 << 0;
        QTest::newRow("velocità al 90%")
            << Misura::Velocita << 0.0 << 45.0 << 0.0 << 0.0 << 90.0 << 0;
        QTest::newRow("velocità di capacità")
            << Misura::Velocita << 0.0 << 25.0 << 0.0 << 0.0 << 50.0 << 3;
        QTest::newRow("velocità ferma") << Misura::Velocita << 0.0 << 2.0 << 0.0 << 0.0 << 4.0 << 5;
        QTest::newRow("nessun veicolo") << Misura::Velocita << 0.0 << std::nan("") << 0.0 << 0.0
                                        << std::nan("") << ClasseSenzaValore;
        QTest::newRow("densità sulle due corsie")
            << Misura::Densita << 0.0 << 0.0 << 74.0 << 0.0 << 37.0 << 3;
        QTest::newRow("densità di congestione")
            << Misura::Densita << 0.0 << 0.0 << 200.0 << 0.0 << 100.0 << 5;
        QTest::newRow("flusso a metà") << Misura::Flusso << 900.0 << 0.0 << 0.0 << 0.0 << 50.0 << 2;
        QTest::newRow("flusso alla capacità")
            << Misura::Flusso << 1800.0 << 0.0 << 0.0 << 0.0 << 100.0 << 5;
        QTest::newRow("flusso nullo") << Misura::Flusso << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0;
        QTest::newRow("nessuna coda") << Misura::Coda << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0;
        QTest::newRow("coda di 5") << Misura::Coda << 0.0 << 0.0 << 0.0 << 5.0 << 5.0 << 1;
        QTest::newRow("coda di 6") << Misura::Coda << 0.0 << 0.0 << 0.0 << 6.0 << 6.0 << 2;
        QTest::newRow("coda di 51") << Misura::Coda << 0.0 << 0.0 << 0.0 << 51.0 << 51.0 << 5;
    }
    void classi() {
        QFETCH(Misura, misura);
        QFETCH(double, flusso);
        QFETCH(double, velocita);
        QFETCH(double, densita);
        QFETCH(double, coda);
        QFETCH(double, valore);
        QFETCH(int, classe);
        const ValoriArco v{float(flusso), float(velocita), float(densita), float(coda)};
        ParametriArco p;
        p.velocitaLibera = 50;
        p.capacita = 900;
        p.densitaCongestione = 100;
        p.corsie = 1;
        const double calcolato = valoreMisura(misura, v, &p, 2);
        if (std::isnan(valore))
            QVERIFY(std::isnan(calcolato));
        else
            QCOMPARE(calcolato, valore);
        QCOMPARE(classeDi(misura, calcolato), classe);
        // Without link data only the queue can be shown.
        QCOMPARE(std::isnan(valoreMisura(misura, v, nullptr, 2)),
                 misura != Misura::Coda || std::isnan(valore));
    }

    void unione() {
        Fissaggio f;
        const ModelloMappa m(leggiRapporto(rapporto()), leggiGeometria(f.testo.Text()),
                             leggiParametriArchi(archiTXT()));
        QCOMPARE(int(m.archi().size()), 5);  // arc 9 names node 7, which the document lacks
        QCOMPARE(m.nonDisegnabili(), 1);
        QCOMPARE(m.senzaParametri(), 0);

        const ArcoMappa* a1 = trova(m, "1");
        const ArcoMappa* a2 = trova(m, "2");
        const ArcoMappa* a3 = trova(m, "3");
        const ArcoMappa* a4 = trova(m, "4");
        const ArcoMappa* a5 = trova(m, "5");
        QVERIFY(a1 && a2 && a3 && a4 && a5);
        QVERIFY(a1->doppioSenso && a2->doppioSenso && !a3->doppioSenso);
        // Right of the direction on screen: eastward is down, westward is up.
        QCOMPARE(a1->normale, QPointF(0, 1));
        QCOMPARE(a2->normale, QPointF(0, -1));
        QCOMPARE(a3->a, QPointF(200, 100));
        QCOMPARE(a1->corsie, 2);  // the report's lanes over the link row's
        QCOMPARE(a3->corsie, 1);
        QCOMPARE(a4->rapporto, -1);
        QVERIFY(a5->rapporto >= 0);  // matched by number: the series has no ends
        QCOMPARE(a5->da, QPointF(0, 100));
        QCOMPARE(m.estensione(), QRectF(0, 0, 200, 100));

        QCOMPARE(m.numeroPosizioni(), 3);
        QCOMPARE(m.testoPosizione(0), QStringLiteral("tutta la simulazione (00:00\u201300:04)"));
        QCOMPARE(m.testoPosizione(2), QStringLiteral("00:02\u201300:04"));
        std::vector<signed char> c;
        const int i1 = int(a1 - m.archi().data()), i4 = int(a4 - m.archi().data()),
                  i3 = int(a3 - m.archi().data());
        m.classi(Misura::Velocita, 0, c);
        QCOMPARE(int(c[size_t(i1)]), 1);  // 40 of 50 km/h over the run
        QCOMPARE(int(c[size_t(i4)]), ClasseNonNelRapporto);
        m.classi(Misura::Velocita, 1, c);
        QCOMPARE(int(c[size_t(i1)]), 0);
        QCOMPARE(int(c[size_t(i3)]), ClasseSenzaValore);  // no series row for arc 3
        m.classi(Misura::Velocita, 2, c);
        QCOMPARE(int(c[size_t(i1)]), 5);
        QCOMPARE(m.valore(Misura::Densita, i1, 2), 150.0 / (98 * 2) * 100);
        QCOMPARE(m.valore(Misura::Flusso, i1, 0), 100.0);
        QVERIFY(m.note().join('\n').contains(QStringLiteral("1 archi con nodi")));
    }

    void senzaDatiDegliArchi() {
        Fissaggio f;
        const ModelloMappa m(leggiRapporto(rapporto()), leggiGeometria(f.testo.Text()), {});
        QCOMPARE(m.senzaParametri(), 4);
        QVERIFY(m.note().join('\n').contains(
            QStringLiteral("4 archi senza riga nel file degli archi")));
        QCOMPARE(trova(m, "2")->corsie, 1);
    }

    // A run stopped by faulty input: intgrats writes its errors and no tables.
    void rapportoConErrori() {
        Fissaggio f;
        const ModelloMappa m(
            leggiRapporto(crlf({"INTGRATS - rapporto della simulazione", "", "AVVISI", "nessuno",
                                "", "ERRORI", "FileArchi.dat, riga 2, campo 5: campo vuoto"})),
            leggiGeometria(f.testo.Text()), leggiParametriArchi(archiTXT()));
        QCOMPARE(int(m.archi().size()), 5);
        for (const ArcoMappa& a : m.archi()) QCOMPARE(a.rapporto, -1);
        QCOMPARE(m.numeroPosizioni(), 1);
        QVERIFY2(m.note().join('\n').contains(QStringLiteral(
                     "1 errori, il primo: FileArchi.dat, riga 2, campo 5: campo vuoto")),
                 qPrintable(m.note().join('\n')));
    }

    void documentoDanneggiato() {
        ElencoRighe t;
        DocumentoRete doc(t);
        doc.aggiungiNodo("1", 10, 20);
        doc.aggiungiNodo("2", 30, 40);
        t.setStrings(9, QStringLiteral("12.5"));  // x of node 2
        doc.aggiungiArco(1, "1", "2");
        t.Append(Marcatori::Nodo);  // a marker with nothing after it
        const GeometriaRete g = leggiGeometria(t.Text());
        QCOMPARE(g.nodi.value("1"), QPoint(10, 20));
        QVERIFY(!g.nodi.contains("2"));
        QCOMPARE(g.scartate.size(), 2);
        QCOMPARE(int(g.archi.size()), 1);
        QCOMPARE(g.archi[0].finale, QStringLiteral("2"));
    }

    void intervalli_data() {
        QTest::addColumn<double>("inizio");
        QTest::addColumn<double>("fine");
        QTest::addColumn<QString>("testo");
        QTest::newRow("minuti") << 600.0 << 720.0 << "00:10\u201300:12";
        QTest::newRow("ore") << 3600.0 << 7200.0 << "01:00\u201302:00";
        QTest::newRow("secondi") << 90.0 << 180.0 << "00:01:30\u201300:03:00";
        QTest::newRow("oltre un giorno") << 86400.0 << 90000.0 << "24:00\u201325:00";
        QTest::newRow("passo finale non intero") << 3599.9 << 3600.0 << "01:00\u201301:00";
    }
    void intervalli() {
        QFETCH(double, inizio);
        QFETCH(double, fine);
        QFETCH(QString, testo);
        QCOMPARE(testoIntervallo(inizio, fine), testo);
    }

    void vista() {
        VistaMappa v;
        v.adatta(QRectF(100, 100, 400, 200), QSizeF(820, 420), 10);
        QCOMPARE(v.scala(), 2.0);  // grown until the width fills the area
        QCOMPARE(v.schermo(QPointF(300, 200)), QPointF(410, 210));
        v.adatta(QRectF(0, 0, 10, 10), QRectF(100, 0, 400, 400), 0);
        QCOMPARE(v.scala(), VistaMappa::IngrandimentoAdattato);
        QCOMPARE(v.schermo(QPointF(5, 5)), QPointF(300, 200));
        v.adatta(QRectF(0, 0, 4000, 1000), QSizeF(420, 420), 10);
        QCOMPARE(v.scala(), 0.1);
        QCOMPARE(v.schermo(QPointF(2000, 500)), QPointF(210, 210));

        const QPointF sotto = v.disegno(QPointF(50, 70));
        v.ingrandisci(2.5, QPointF(50, 70));
        QCOMPARE(v.scala(), 0.25);
        QCOMPARE(v.disegno(QPointF(50, 70)), sotto);  // the point under the pointer stays
        for (int i = 0; i < 40; ++i) v.ingrandisci(2, QPointF(0, 0));
        QCOMPARE(v.scala(), VistaMappa::ScalaMassima);
        v.sposta(QPointF(5, -3));
        QCOMPARE(v.schermo(QPointF(0, 0)), v.spostamento());
        QCOMPARE(v.disegno(v.schermo(QPointF(12, 34))), QPointF(12, 34));
    }

    // The grid against looking at every arc, on random arcs and zones.
    void griglia() {
        QRandomGenerator caso(11);
        std::vector<QLineF> s;
        for (int i = 0; i < 3000; ++i) {
            const QPointF p(caso.bounded(5000.0), caso.bounded(3000.0));
            const double lung = i % 50 == 0 ? 3000 : caso.bounded(80.0);
            const double ang = caso.bounded(6.283);
            s.emplace_back(p, p + QPointF(lung * std::cos(ang), lung * std::sin(ang)));
        }
        s.emplace_back(QPointF(700, 700), QPointF(700, 700));  // a point
        const GrigliaArchi g(s);
        std::vector<int> trovati;
        for (int k = 0; k < 200; ++k) {
            const QRectF zona(caso.bounded(5600.0) - 300, caso.bounded(3600.0) - 300,
                              caso.bounded(400.0), caso.bounded(400.0));
            g.vicini(zona, trovati);
            for (int i = 0; i < int(s.size()); ++i) {
                const QRectF box = QRectF(s[size_t(i)].p1(), s[size_t(i)].p2()).normalized();
                const bool dentro = box.left() <= zona.right() && box.right() >= zona.left() &&
                                    box.top() <= zona.bottom() && box.bottom() >= zona.top();
                if (dentro)
                    QVERIFY2(std::binary_search(trovati.begin(), trovati.end(), i),
                             qPrintable(QStringLiteral("arco %1 zona %2").arg(i).arg(k)));
            }
            QVERIFY(std::adjacent_find(trovati.begin(), trovati.end()) == trovati.end());
        }
        g.vicini(QRectF(690, 690, 20, 20), trovati);
        QVERIFY(std::binary_search(trovati.begin(), trovati.end(), int(s.size()) - 1));
        g.vicini(QRectF(-900, -900, 10, 10), trovati);
        QVERIFY(trovati.empty());
    }
};

QTEST_GUILESS_MAIN(TestModelloMappa)
#include "tst_modellomappa.moc"
