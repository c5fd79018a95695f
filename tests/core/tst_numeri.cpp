#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

#include "errore.h"
#include "numeri.h"

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 Min64 = std::numeric_limits<qint64>::min();
constexpr qint64 Max64 = std::numeric_limits<qint64>::max();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Every table carries the locale it runs under; the separators are read at each call.
void usaLocale() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
}
}  // namespace

class TestNumeri : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void separatori_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("decimale");
        QTest::addColumn<QString>("migliaia");
        QTest::newRow("it") << "it_IT" << QChar(u',') << ".";
        QTest::newRow("en") << "en_US" << QChar(u'.') << ",";
        QTest::newRow("de_CH") << "de_CH" << QChar(u'.') << u"’"_s;
    }
    void separatori() {
        usaLocale();
        QFETCH(QChar, decimale);
        QFETCH(QString, migliaia);
        QCOMPARE(separatoriCorrenti().decimale, decimale);
        QCOMPARE(separatoriCorrenti().migliaia, migliaia);
    }

    void regolaSeparatori() {
        Separatori s = separatoriDa(",", ".");
        QCOMPARE(s.decimale, QChar(u','));
        QCOMPARE(s.migliaia, ".");
        s = separatoriDa("<>", "''");
        QCOMPARE(s.decimale, QChar(u'.'));
        QCOMPARE(s.migliaia, ",");
        s = separatoriDa(",", "");
        QCOMPARE(s.migliaia, "");
        QCOMPARE(::formatoIntero(1234567, s), "1234567");
    }

    void testoIntero_data() {
        QTest::addColumn<qint32>("valore");
        QTest::addColumn<QString>("testo");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("-15") << -15 << "-15";
        QTest::newRow("min") << std::numeric_limits<qint32>::min() << "-2147483648";
        QTest::newRow("max") << std::numeric_limits<qint32>::max() << "2147483647";
    }
    void testoIntero() {
        QFETCH(qint32, valore);
        QFETCH(QString, testo);
        // Plain decimal has no grouping whatever the locale says.
        QLocale::setDefault(QLocale("it_IT"));
        QCOMPARE(::testoIntero(valore), testo);
    }

    void interoDaTesto_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<qint32>("valore");
        auto ok = [](const char* t, qint32 v) { QTest::newRow(t) << QString(t) << true << v; };
        auto ko = [](const char* nome, const QString& t) {
            QTest::newRow(nome) << t << false << 0;
        };
        ok(" 12", 12);
        ok("   -3", -3);
        ok("+7", 7);
        ok("007", 7);
        ok("-0", 0);
        ok("$1F", 31);
        ok("0x1f", 31);
        ok("X1f", 31);
        ok("-$1F", -31);
        ok("0X0000001F", 31);
        ok("$FFFFFFFF", -1);
        ok("$80000000", std::numeric_limits<qint32>::min());
        ok("2147483647", 2147483647);
        ok("-2147483648", std::numeric_limits<qint32>::min());
        ok("0000000000002147483647", 2147483647);
        ko("spazio dopo", "12 ");
        ko("2147483648", "2147483648");
        ko("-2147483649", "-2147483649");
        ko("99999999999999999999", "99999999999999999999");
        ko("vuoto", "");
        ko("spazi", "   ");
        ko("segno solo", "-");
        ko("decimale", "12.5");
        ko("tab", "\t12");
        ko("prefisso solo", "$");
        ko("0x solo", "0x");
        ko("nove cifre esadecimali", "$123456789");
        ko("cifra esadecimale errata", "$1G");
        ko("esponente", "1e3");
        ko("due segni", "+-1");
        ko("segno dopo prefisso", "$-1");
        ko("00x1", "00x1");
        ko("cifre arabe", u"١٢"_s);
        ko("apostrofi", "'5'");
    }
    void interoDaTesto() {
        QFETCH(QString, testo);
        QFETCH(bool, valido);
        QFETCH(qint32, valore);
        try {
            const qint32 letto = ::interoDaTesto(testo);
            QVERIFY2(valido, qPrintable(QString::number(letto)));
            QCOMPARE(letto, valore);
        } catch (const Errore& e) {
            QVERIFY2(!valido, qPrintable(e.messaggio()));
            QCOMPARE(e.messaggio(), "''" + testo + "'' is not a valid integer value");
        }
    }

    void decimaleDaTesto_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<qint64>("diecimillesimi");
        auto ok = [](const char* l, const char* t, qint64 v) {
            QTest::addRow("%s [%s]", l, t) << QString(l) << QString(t) << true << v;
        };
        auto ko = [](const char* l, const char* t) {
            QTest::addRow("%s [%s]", l, t) << QString(l) << QString(t) << false << qint64(0);
        };
        ok("it_IT", " 7 ", 70000);
        ok("it_IT", ",", 0);
        ok("it_IT", "-,", 0);
        ok("it_IT", "+,5", 5000);
        ok("it_IT", "5,", 50000);
        ok("it_IT", "2E3", 20000000);
        ok("it_IT", "50,5", 505000);
        ok("it_IT", "-1,5e-2", -150);
        ok("it_IT", "2E", 20000);
        ok("it_IT", "2e+", 20000);
        ok("it_IT", "0,00005", 0);  // a half: the even neighbour is 0
        ok("it_IT", "0,00015", 2);  // and here 2
        ok("it_IT", "0,00025", 2);
        ok("it_IT", "0,000250001", 3);  // just over the half
        ok("it_IT", "-0,00015", -2);
        ok("it_IT", "1E-5", 0);
        ok("it_IT", "0E999999999999", 0);
        ok("it_IT", "000000000000000000000000000001", 10000);
        ok("it_IT", "922337203685477,5807", Max64);
        ok("it_IT", "-922337203685477,5808", Min64);
        ok("it_IT", "-922337203685477,58085", Min64);  // ties to even, into the range
        ok("it_IT", "9223372036854775807E-4", Max64);
        ko("it_IT", "922337203685477,5808");
        ko("it_IT", "922337203685477,58075");
        ko("it_IT", "1E15");
        ko("it_IT", "1E999999999999999999");
        ko("it_IT", "1.000");
        ko("it_IT", "50.5");
        ko("it_IT", "-");
        ko("it_IT", "");
        ko("it_IT", "   ");
        ko("it_IT", "E3");
        ko("it_IT", "1,2,3");
        ko("it_IT", "12 34");
        ko("it_IT", "1E3,5");
        ko("it_IT", "1e1e1");
        ko("it_IT", "\t1");
        ko("it_IT", "0x10");
        ok("en_US", "50.5", 505000);
        ok("en_US", " .25 ", 2500);
        ko("en_US", "50,5");
        ko("en_US", "1,000");
    }
    void decimaleDaTesto() {
        usaLocale();
        QFETCH(QString, testo);
        QFETCH(bool, valido);
        QFETCH(qint64, diecimillesimi);
        try {
            const qint64 letto = ::decimaleDaTesto(testo).diecimillesimi;
            QVERIFY2(valido, qPrintable(QString::number(letto)));
            QCOMPARE(letto, diecimillesimi);
        } catch (const Errore& e) {
            QVERIFY2(!valido, qPrintable(e.messaggio()));
            QCOMPARE(e.messaggio(), "'" + testo + "' is not a valid floating point value");
        }
    }

    void formatoIntero_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("valore");
        QTest::addColumn<QString>("testo");  // "!" for the failure
        auto riga = [](const char* l, double v, const QString& t) {
            QTest::addRow("%s %.17g", l, v) << QString(l) << v << t;
        };
        riga("it_IT", 25, "25");
        riga("it_IT", 108.7313, "109");
        riga("it_IT", 0.4, "");
        riga("it_IT", -0.4, "");
        riga("it_IT", 0, "");
        riga("it_IT", -0.0, "");
        riga("it_IT", 22.5, "22");
        riga("it_IT", 23.5, "24");
        riga("it_IT", 0.5, "");
        riga("it_IT", -2.5, "-2");
        riga("it_IT", -1234.5, "-1.234");
        riga("en_US", -1234.5, "-1,234");
        riga("it_IT", 999, "999");
        riga("it_IT", 1000, "1.000");
        riga("it_IT", 1234567, "1.234.567");
        riga("en_US", 1234567, "1,234,567");
        // First to four decimals (…49997 becomes …5), then to whole: the two steps differ.
        riga("it_IT", 1.499969482421875, "2");
        riga("it_IT", 2.499969482421875, "2");
        riga("it_IT", 1.49993896484375, "1");
        riga("it_IT", 5e-300, "");
        riga("it_IT", -922337203685477.5, "-922.337.203.685.478");
        riga("it_IT", 922337203685477.5, "922.337.203.685.478");
        riga("it_IT", 922337203685477.625, "!");
        riga("it_IT", -922337203685477.625, "!");
        riga("it_IT", 1e15, "!");
        riga("it_IT", 1e300, "!");
        riga("it_IT", Inf, "!");
        riga("it_IT", -Inf, "!");
        riga("it_IT", std::nan(""), "!");
    }
    void formatoIntero() {
        usaLocale();
        QFETCH(double, valore);
        QFETCH(QString, testo);
        try {
            QCOMPARE(::formatoIntero(valore), testo);
        } catch (const Errore& e) {
            QCOMPARE("!", testo);
            QCOMPARE(e.messaggio(), "Invalid floating point operation");
        }
    }
};

QTEST_GUILESS_MAIN(TestNumeri)
#include "tst_numeri.moc"
