// intgrats on hostile input: every number beyond its range is an error naming file, line and
// field; parameters the car-following model cannot run on are errors; the fault folders under
// dati/guasti (faults found by hand and by fuzzing) end with a clear error and no crash.
#include <QtTest>

#include "cartellaprova.h"

class TstLimiti : public QObject {
    Q_OBJECT
  private slots:
    // One field of the base network replaced; an empty `atteso` means the value is accepted.
    void limiti_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("riga");
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("atteso");
        const QString M = "master.int", N = "FileNodi.dat", A = "FileArchi.dat",
                      O = "FileMatriceOD.dat", S = "FileSemafori.dat", I = "FileIncidenti.dat";
        const QString fuori = ": il valore %1 è fuori dall'intervallo da %2";
        auto riga = [](const QString& f, int r, int c, const QString& nome) {
            return QString("%1, riga %2, campo %3 (%4)").arg(f).arg(r).arg(c).arg(nome);
        };
        QTest::newRow("durata 0") << M << 1 << 1 << "0"
                                  << riga(M, 1, 1, "durata") + fuori.arg("0", "1 a 2592000 s");
        QTest::newRow("durata oltre 30 giorni")
            << M << 1 << 1 << "2592001" << riga(M, 1, 1, "durata") + fuori.arg("2592001", "1");
        QTest::newRow("intervallo sotto 1 s")
            << M << 1 << 2 << "0,5" << riga(M, 1, 2, "intervallo") + fuori.arg("0,5", "1");
        QTest::newRow("seme negativo")
            << M << 1 << 3 << "-2" << riga(M, 1, 3, "seme") + fuori.arg("-2", "-1");
        QTest::newRow("seme oltre 10^15")
            << M << 1 << 3 << "1e16" << riga(M, 1, 3, "seme") + fuori.arg("1e16", "-1");
        QTest::newRow("scelta 2") << M << 1 << 4 << "2"
                                  << riga(M, 1, 4, "scelta del percorso") + fuori.arg("2", "0 a 1");
        QTest::newRow("x al limite") << N << 2 << 2 << "-20000"
                                     << "";
        QTest::newRow("x oltre") << N << 2 << 2 << "20000,5"
                                 << riga(N, 2, 2, "x") + fuori.arg("20000,5", "-20000 a 20000 km");
        QTest::newRow("tipo 5") << N << 2 << 4 << "5"
                                << riga(N, 2, 4, "tipo") + fuori.arg("5", "1 a 4");
        QTest::newRow("lunghezza minima") << A << 3 << 4 << "0,001"
                                          << "";
        QTest::newRow("lunghezza sotto 1 m")
            << A << 3 << 4 << "0,0009"
            << riga(A, 3, 4, "lunghezza") + fuori.arg("0,0009", "0.001 a 1000 km");
        QTest::newRow("velocità libera 2e6")
            << A << 2 << 5 << "2e6"
            << riga(A, 2, 5, "velocità libera") + fuori.arg("2e6", "1 a 300 km/h");
        QTest::newRow("capacità 1e-300")
            << A << 2 << 6 << "1e-300"
            << riga(A, 2, 6, "capacità") + fuori.arg("1e-300", "1 a 20000 veic/h");
        QTest::newRow("capacità oltre un double")
            << A << 2 << 6 << "1e400" << riga(A, 2, 6, "capacità") + fuori.arg("1e400", "1");
        QTest::newRow("corsie 2^31") << A << 2 << 7 << "2147483648"
                                     << riga(A, 2, 7, "corsie") + fuori.arg("2147483648", "1 a 16");
        QTest::newRow("corsie 16") << A << 2 << 7 << "16"
                                   << "";
        QTest::newRow("corsie 1,5")
            << A << 2 << 7 << "1,5" << riga(A, 2, 7, "corsie") + ": '1,5' non è un numero intero";
        QTest::newRow("velocità a capacità uguale alla libera")
            << A << 2 << 9 << "50"
            << riga(A, 2, 9, "velocità a capacità") + ": deve essere minore della velocità libera";
        QTest::newRow("densità oltre 10.000")
            << A << 2 << 10 << "10.001"
            << riga(A, 2, 10, "densità di congestione") + fuori.arg("10.001", "1 a 10000 veic/km");
        // kj > c (2 vf - vc) / (vf vc) = 1000 * 75 / 1250 = 60 veh/km for vf 50, vc 25, c 1000.
        QTest::newRow("densità pari al minimo di Van Aerde")
            << A << 2 << 10 << "60"
            << riga(A, 2, 10, "densità di congestione") +
                   ": arco 1: parametri non validi per il modello di Van Aerde";
        QTest::newRow("densità appena sopra il minimo") << A << 2 << 10 << "60,5"
                                                        << "";
        QTest::newRow("semaforo 10^9") << A << 2 << 16 << "1000000000"
                                       << riga(A, 2, 16, "semaforo") + fuori.arg("1000000000", "0");
        QTest::newRow("fase oltre quelle del semaforo")
            << A << 2 << 17 << "3" << riga(A, 2, 17, "prima fase") + ": il semaforo 1 ha 2 fasi";
        QTest::newRow("fase 2^32+1")
            << A << 2 << 18 << "4294967297"
            << riga(A, 2, 18, "seconda fase") + fuori.arg("4294967297", "0 a 1000");
        QTest::newRow("flusso 1e300")
            << O << 2 << 4 << "1e300"
            << riga(O, 2, 4, "flusso") + fuori.arg("1e300", "0 a 50000 veic/h");
        QTest::newRow("flusso negativo")
            << O << 2 << 4 << "-1" << riga(O, 2, 4, "flusso") + fuori.arg("-1", "0");
        QTest::newRow("istante negativo")
            << O << 2 << 6 << "-1"
            << riga(O, 2, 6, "istante iniziale") + fuori.arg("-1", "0 a 2592000 s");
        QTest::newRow("ciclo oltre un'ora")
            << S << 2 << 2 << "3601" << riga(S, 2, 2, "ciclo") + fuori.arg("3601", "1 a 3600 s");
        QTest::newRow("numero del semaforo 0")
            << S << 2 << 1 << "0" << riga(S, 2, 1, "numero del semaforo") + fuori.arg("0", "1");
        QTest::newRow("verde sotto 1 s")
            << S << 2 << 4 << "0,5"
            << riga(S, 2, 4, "verde della fase 1") + fuori.arg("0,5", "1 a 3600 s");
        QTest::newRow("corsie bloccate 2^31")
            << I << 2 << 3 << "2147483648"
            << riga(I, 2, 3, "corsie bloccate") + fuori.arg("2147483648", "0 a 16");
        QTest::newRow("corsie bloccate 2^32+1")
            << I << 2 << 3 << "4294967297"
            << riga(I, 2, 3, "corsie bloccate") + fuori.arg("4294967297", "0 a 16");
        QTest::newRow("corsie bloccate 16 su 2") << I << 2 << 3 << "16"
                                                 << "";
        QTest::newRow("fine incidente oltre 30 giorni")
            << I << 2 << 5 << "1e7" << riga(I, 2, 5, "fine") + fuori.arg("1e7", "0");
    }
    void limiti() {
        QFETCH(QString, file);
        QFETCH(int, riga);
        QFETCH(int, campo);
        QFETCH(QString, valore);
        QFETCH(QString, atteso);
        CartellaProva c;
        QVERIFY(c.valida());
        c.campo(file, riga, campo, valore);
        EsitoRun e = c.esegui();
        QVERIFY(e.rapporto);
        if (atteso.isEmpty()) {
            QVERIFY2(e.codice == 0, qPrintable(e.errori));
            QVERIFY(!e.sezione("RIEPILOGO").isEmpty());
            return;
        }
        QCOMPARE(e.codice, 1);
        const QStringList errori = e.sezione("ERRORI");
        QVERIFY2(!errori.filter(atteso).isEmpty(), qPrintable(errori.join(" | ")));
        QVERIFY(e.errori.contains(atteso));
        QVERIFY(e.sezione("RIEPILOGO").isEmpty());
    }

    // Counts of the whole run, each within bounds row by row: a demand that memory could not
    // hold, and a per-interval table of more rows than a report can carry.
    void totali_data() {
        QTest::addColumn<bool>("domanda");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("domanda") << true
                                 << "FileMatriceOD.dat: la domanda totale è di 108000000 veicoli";
        QTest::newRow("serie") << false
                               << "master.int, riga 1, campo 2 (intervallo): la serie per "
                                  "intervallo avrebbe 51840000 righe";
    }
    void totali() {
        QFETCH(bool, domanda);
        QFETCH(QString, atteso);
        CartellaProva c;
        QVERIFY(c.valida());
        c.campo("master.int", 1, 1, "2592000");
        c.campo("master.int", 1, 2, "1");
        if (domanda) {
            // 3 rows of 50000 veh/h for 720 h; the series (2 links) stays small at 1 h intervals.
            c.campo("master.int", 1, 2, "3600");
            QStringList od = c.righe("FileMatriceOD.dat");
            od = od.mid(0, 2);
            for (int i = 1; i <= 3; ++i)
                od << QString("%1\t1\t3\t50000\t1\t0\t2592000\t1\t0\t0\t0\t0\t0\t1").arg(i);
            od[1] = "3\t0\t0\t1";
            c.scriviRighe("FileMatriceOD.dat", od);
        } else {
            // 20 surveilled links for 2592000 one-second intervals.
            QStringList archi = c.righe("FileArchi.dat");
            for (int i = 3; i <= 20; ++i) {
                QStringList campi = archi[3].split('\t');
                campi[0] = QString::number(i);
                archi << campi.join('\t');
            }
            archi[1] = "20\t1\t1\t1\t1\t1";
            c.scriviRighe("FileArchi.dat", archi);
        }
        EsitoRun e = c.esegui();
        QCOMPARE(e.codice, 1);
        const QStringList errori = e.sezione("ERRORI");
        QVERIFY2(!errori.filter(atteso).isEmpty(), qPrintable(errori.join(" | ")));
    }

    // Each folder of dati/guasti holds the files that differ from the base network and
    // atteso.txt: "esito N", then lines "errore TEXT" each of which some ERRORI line contains.
    void guasti_data() {
        QTest::addColumn<QString>("cartella");
        const QDir guasti(DATI_TEST "/guasti");
        const QStringList nomi = guasti.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY(!nomi.isEmpty());
        for (const QString& n : nomi) QTest::newRow(qPrintable(n)) << guasti.filePath(n);
    }
    void guasti() {
        QFETCH(QString, cartella);
        CartellaProva c;
        QVERIFY(c.valida());
        c.copia(cartella);
        QFile f(QDir(cartella).filePath("atteso.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList attese = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!attese.isEmpty() && attese[0].startsWith("esito "));
        EsitoRun e = c.esegui();
        QVERIFY2(e.codice >= 0, "intgrats did not end normally");
        QCOMPARE(e.codice, attese[0].mid(6).trimmed().toInt());
        QVERIFY(e.rapporto);
        const QStringList errori = e.sezione("ERRORI");
        for (const QString& a : attese.mid(1)) {
            QVERIFY2(a.startsWith("errore "), qPrintable(a));
            QVERIFY2(!errori.filter(a.mid(7).trimmed()).isEmpty(),
                     qPrintable(a + " not in: " + errori.join(" | ")));
        }
        if (e.codice != 0) QVERIFY(e.sezione("RIEPILOGO").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstLimiti)
#include "tst_limiti.moc"
