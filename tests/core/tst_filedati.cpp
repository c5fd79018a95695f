#include <QLocale>
#include <QTest>

#include "errore.h"
#include "filedati.h"

using namespace FileDati;

namespace {
QString crlf(QString s) { return s.replace(QStringLiteral("⏎"), QStringLiteral("\r\n")); }
QStringList campi(const QString& riga) { return riga.split('\t'); }
}  // namespace

class TestFileDati : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void master() {
        const QStringList r = righeMaster("esercitazione", "3600", "120", "1");
        QCOMPARE(r.size(), 33);
        QCOMPARE(r[0], "esercitazione");
        QCOMPARE(r[1], "3600\t120\t0\t1\t1");
        QCOMPARE(r.mid(2, 7),
                 (QStringList{"\\", "\\", "FileNodi.dat", "FileArchi.dat", "FileSemafori.dat",
                              "FileMatriceOD.dat", "FileIncidenti.dat"}));
        QCOMPARE(r[13], "Risultat.txt");
        for (int i : {9, 10, 11, 12, 14, 20, 32}) QCOMPARE(r[i], "none");
        QCOMPARE(r.count("none"), 23);

        // Texts are copied as typed: an empty duration leaves a leading tab.
        const QStringList vuoti = righeMaster("", "", " 5 ", "x");
        QCOMPARE(vuoti[0], "");
        QCOMPARE(vuoti[1], "\t 5 \t0\tx\t1");
    }

    void nodo_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("riga");
        QTest::newRow("1 orig. / dest.") << "5"
                                         << "1 orig. / dest."
                                         << "5\t1.2\t0.8\t1\t-5\t0";
        QTest::newRow("2 destinazione") << "7"
                                        << "2 destinazione"
                                        << "7\t1.2\t0.8\t2\t-7\t0";
        QTest::newRow("3 origine") << "5"
                                   << "3 origine"
                                   << "5\t1.2\t0.8\t3\t0\t0";
        QTest::newRow("4 intermedio") << "5"
                                      << "4 intermedio"
                                      << "5\t1.2\t0.8\t4\t0\t0";
        QTest::newRow("senza cifra") << "5"
                                     << "origine"
                                     << "5\t1.2\t0.8\t\t0\t0";
        QTest::newRow("spazio in coda") << "5"
                                        << "3 origine "
                                        << "5\t1.2\t0.8\t\t0\t0";
        QTest::newRow("maiuscole") << "5"
                                   << "3 Origine"
                                   << "5\t1.2\t0.8\t\t0\t0";
        QTest::newRow("numero vuoto") << ""
                                      << "2 destinazione"
                                      << "\t1.2\t0.8\t2\t-\t0";
    }
    void nodo() {
        QFETCH(QString, numero);
        QFETCH(QString, tipo);
        QFETCH(QString, riga);
        QCOMPARE(rigaNodo({numero, "1.2", "0.8", tipo}), riga);
    }

    void derivati_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("velocita");
        QTest::addColumn<QString>("capacita");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("k");  // "!message" when it fails
        auto riga = [](const char* l, const char* v, const char* c, const char* s, const char* k) {
            QTest::addRow("%s %s/%s", l, v, c)
                << QString(l) << QString(v) << QString(c) << QString(s) << QString(k);
        };
        riga("it_IT", "50", "1000", "25", "109");     // k = 108.73…
        riga("it_IT", "60", "1800", "30", "163");     // k = 163.10…
        riga("it_IT", "25", "1000", "12", "217");     // s = 12.5, to even
        riga("it_IT", "35", "1000", "18", "155");     // s = 17.5, to even
        riga("it_IT", "50", "20000", "25", "2.175");  // k = 2174.6…
        riga("en_US", "50", "20000", "25", "2,175");
        riga("it_IT", "50", "0", "25", "");
        riga("it_IT", "1", "1000", "", "5.437");  // s = 0.5, k = 5436.56…
        riga("en_US", "1", "1000", "", "5,437");
        riga("it_IT", "-50", "1000", "-25", "-109");
        riga("it_IT", "50,5", "1000", "25", "108");  // s = 25.25, k = 107.65…
        riga("it_IT", "0", "1000", "", "!Floating point division by zero");
        riga("it_IT", "0", "0", "", "!Invalid floating point operation");
        riga("it_IT", "0,0001", "100000000000000", "", "!Invalid floating point operation");
        riga("it_IT", "50.5", "1000", "", "!'50.5' is not a valid floating point value");
        riga("it_IT", "", "1000", "", "!'' is not a valid floating point value");
        // The speed is read first: a bad speed is named even when the capacity is bad too.
        riga("it_IT", "x", "y", "", "!'x' is not a valid floating point value");
        riga("it_IT", "50", "1000 veic", "", "!'1000 veic' is not a valid floating point value");
    }
    void derivati() {
        QFETCH(QString, locale);
        QFETCH(QString, velocita);
        QFETCH(QString, capacita);
        QFETCH(QString, s);
        QFETCH(QString, k);
        QLocale::setDefault(QLocale(locale));
        try {
            const ValoriDerivati d = calcolaDerivati(velocita, capacita);
            QCOMPARE(d.velocitaCritica, s);
            QCOMPARE(d.densitaCongestione, k);
        } catch (const Errore& e) {
            QCOMPARE("!" + e.messaggio(), k);
        }
    }

    void righe() {
        const CampiArco a{"1", "2", "0.5", "50", "1000", "1", "0", "0", "0", "00000", "11111"};
        const QString arco = rigaArco(3, a, {"25", "109"});
        QCOMPARE(campi(arco),
                 (QStringList{"3", "1", "2", "0.5", "50", "1000", "1", "0", "25",    "109",
                              "0", "0", "0", "0",   "0",  "0",    "0", "0", "00000", "11111"}));

        QCOMPARE(rigaFlusso(1, {"1", "4", "600", "0", "3600"}),
                 "1\t1\t4\t600\t1\t0\t3600\t1\t0\t0\t0\t0\t0\t1");
        QCOMPARE(campi(rigaFlusso(2, {"", "", "", "", ""})).size(), 14);

        QCOMPARE(rigaIncidente({"1", "3", "1", "600", "1200"}), "1\t3\t1\t600\t1200");
    }

    void intestazione_data() {
        QTest::addColumn<QString>("prima");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("dopo");
        QTest::newRow("nodi, tre righe") << "Dati sui Nodi⏎⏎r1⏎r2⏎r3⏎" << TitoloNodi << "nodi"
                                         << "Dati sui Nodi⏎3\t1\t1⏎r1⏎r2⏎r3⏎";
        QTest::newRow("nodi, nessuna riga") << "Dati sui Nodi⏎⏎" << TitoloNodi << "nodi"
                                            << "Dati sui Nodi⏎0\t1\t1⏎";
        QTest::newRow("archi") << "Dati sugli Archi⏎vecchia⏎a⏎b⏎c" << TitoloArchi << "archi"
                               << "Dati sugli Archi⏎3\t1\t1\t1\t1\t1⏎a⏎b⏎c";
        QTest::newRow("flussi") << "Dati sui flussi⏎⏎f1⏎f2⏎" << TitoloFlussi << "flussi"
                                << "Dati sui flussi⏎2\t0\t0\t1⏎f1⏎f2⏎";
        QTest::newRow("incidenti")
            << "Dati sugli Incidenti⏎⏎i1⏎i2⏎" << TitoloIncidenti << "incidenti"
            << "Dati sugli Incidenti⏎2⏎i1⏎i2⏎";
        QTest::newRow("semafori, intestazione scritta a mano")
            << "Dati sui Semafori⏎3 1 1⏎s1⏎" << TitoloSemafori << "semafori"
            << "Dati sui Semafori⏎0\t0\t0⏎s1⏎";
        // Rows made before any new network: title and header go on top, every row kept.
        QTest::newRow("nodi senza titolo") << "r1⏎r2⏎" << TitoloNodi << "nodi"
                                           << "Dati sui Nodi⏎2\t1\t1⏎r1⏎r2⏎";
        QTest::newRow("incidenti senza titolo, senza a capo")
            << "i1" << TitoloIncidenti << "incidenti"
            << "Dati sugli Incidenti⏎1⏎i1";
        QTest::newRow("semafori vuoto") << "" << TitoloSemafori << "semafori"
                                        << "Dati sui Semafori⏎0\t0\t0⏎";
        QTest::newRow("titolo diverso di una lettera") << "dati sui Nodi⏎⏎" << TitoloNodi << "nodi"
                                                       << "Dati sui Nodi⏎2\t1\t1⏎dati sui Nodi⏎⏎";
    }
    void intestazione() {
        QFETCH(QString, prima);
        QFETCH(QString, titolo);
        QFETCH(QString, tipo);
        QFETCH(QString, dopo);
        const QHash<QString, std::function<QString(qint32)>> intestazioni = {
            {"nodi", intestazioneNodi},
            {"archi", intestazioneArchi},
            {"flussi", intestazioneFlussi},
            {"incidenti", intestazioneIncidenti},
            {"semafori", [](qint32) { return NessunSemaforo; }}};
        ElencoRighe b;
        b.setText(crlf(prima));
        scriviIntestazione(b, titolo, intestazioni[tipo]);
        QCOMPARE(b.Text(), crlf(dopo));
    }

    void reimpostaTiene() {
        ElencoRighe b;
        b.caricaByte("\xEF\xBB\xBFvecchie righe\r\nr");
        reimposta(b, TitoloArchi);
        QCOMPARE(b.Text(), "Dati sugli Archi\r\n\r\n");
        QCOMPARE(b.Count(), 2);
        QCOMPARE(b.codifica(), Codifica::Utf8);
    }
};

QTEST_GUILESS_MAIN(TestFileDati)
#include "tst_filedati.moc"
