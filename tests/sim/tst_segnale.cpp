// A link's signal state kept between its changes must be, at every step, the state looked up
// afresh, also where a change falls exactly on a step or within rounding of one.
#include <QtTest>

#include "modello.h"
#include "segnale.h"

using namespace intgrats;

Q_DECLARE_METATYPE(std::vector<double>)

class TstSegnale : public QObject {
    Q_OBJECT
  private slots:
    void statoTenutoUgualeAlloStatoChiesto_data();
    void statoTenutoUgualeAlloStatoChiesto();
};

void TstSegnale::statoTenutoUgualeAlloStatoChiesto_data() {
    QTest::addColumn<double>("ciclo");
    QTest::addColumn<double>("sfasamento");
    QTest::addColumn<std::vector<double>>("verdi");
    QTest::addColumn<int>("fase1");
    QTest::addColumn<int>("fase2");
    QTest::addColumn<long long>("primoPasso");
    // Changes on whole steps: 27 s of green, 3 s of amber in a 60 s cycle.
    QTest::newRow("due fasi, cambi sui passi")
        << 60.0 << 0.0 << std::vector<double>{27, 27} << 2 << 0 << 0LL;
    QTest::newRow("offset negativo fuori dai passi")
        << 90.0 << -33.05 << std::vector<double>{40, 20, 11} << 3 << 1 << 0LL;
    QTest::newRow("verdi oltre il ciclo")
        << 50.0 << 7.0 << std::vector<double>{30, 30} << 1 << 0 << 0LL;
    QTest::newRow("ciclo breve") << 2.5 << 0.25 << std::vector<double>{1} << 1 << 0 << 0LL;
    QTest::newRow("ciclo non multiplo del passo")
        << 61.37 << 3.3 << std::vector<double>{21.11, 17.9} << 1 << 2 << 0LL;
    QTest::newRow("dopo trenta giorni")
        << 75.0 << 12.0 << std::vector<double>{33, 29} << 1 << 0 << 25900000LL;
}

void TstSegnale::statoTenutoUgualeAlloStatoChiesto() {
    QFETCH(double, ciclo);
    QFETCH(double, sfasamento);
    QFETCH(std::vector<double>, verdi);
    QFETCH(int, fase1);
    QFETCH(int, fase2);
    QFETCH(long long, primoPasso);
    const SegnaleArco s(Semaforo{1, ciclo, sfasamento, verdi}, fase1, fase2);
    const long long passi = 200000;
    long long fino = 0, richieste = 0, cambi = 0;
    SegnaleArco::Stato tenuto, prima;
    for (long long n = primoPasso; n < primoPasso + passi; ++n) {
        const double t = static_cast<double>(n) * kPasso;  // as the model counts its time
        if (n >= fino) {
            long long uguali = 0;
            tenuto = s.stato(t, kPasso, uguali);
            fino = n + 1 + uguali;
            ++richieste;
        }
        const SegnaleArco::Stato fresco = s.stato(t);
        if (tenuto.verde != fresco.verde || tenuto.giallo != fresco.giallo)
            QFAIL(qPrintable(QString("passo %1 (t = %2 s): tenuto %3/%4, chiesto %5/%6")
                                 .arg(n)
                                 .arg(t, 0, 'f', 10)
                                 .arg(tenuto.verde)
                                 .arg(tenuto.giallo)
                                 .arg(fresco.verde)
                                 .arg(fresco.giallo)));
        cambi += n > primoPasso && (fresco.verde != prima.verde || fresco.giallo != prima.giallo);
        prima = fresco;
    }
    QVERIFY2(cambi > 0, "the walk must cross some changes");
    // The point of keeping it: at most two look-ups per edge of the cycle (a phase's start, end
    // of green, end of amber, the cycle's wrap), not one per step.
    const int fasi = (fase1 > 0) + (fase2 > 0);
    const double cicli = static_cast<double>(passi) * kPasso / ciclo + 1;
    QVERIFY2(richieste <= 2 * (1 + 3 * fasi) * cicli,
             qPrintable(QString("%1 look-ups in %2 cycles").arg(richieste).arg(cicli)));
}

QTEST_APPLESS_MAIN(TstSegnale)
#include "tst_segnale.moc"
