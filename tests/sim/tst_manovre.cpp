// Movements at a four-arm node: turns from coordinates, who gives way, lanes per movement.
#include <QtTest>
#include <algorithm>

#include "incroci.h"

using namespace intgrats;

namespace {

// Node C at the origin, arms to W, E, S and N one km away; a link in and a link out per arm.
// Links: 2k from arm k to C, 2k+1 from C to arm k (arms in the order W, E, S, N).
struct Crocevia {
    Rete rete;
    Incroci inc;

    enum Braccio { W = 0, E = 1, S = 2, N = 3 };

    explicit Crocevia(bool principaleWE = false, bool semafori = false, int corsieW = 1) {
        rete.nodi.push_back({"C", 0, 0, true, 4});
        const double xy[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            rete.nodi.push_back({std::to_string(k), xy[k][0], xy[k][1], true, 1});
        if (semafori) rete.semafori.push_back({1, 90, 0, {40, 40}});
        for (int k = 0; k < 4; ++k)
            for (int verso = 0; verso < 2; ++verso) {
                Arco a;
                a.numero = std::to_string(rete.archi.size() + 1);
                a.da = verso == 0 ? k + 1 : 0;
                a.a = verso == 0 ? 0 : k + 1;
                a.lunghezzaKm = 1;
                a.vfKmh = 50;
                a.capacitaOra = 1800;
                a.corsie = k == W && verso == 0 ? corsieW : 1;
                if (principaleWE && k <= E) a.corsie = std::max(a.corsie, 2);
                a.vcKmh = 25;
                a.kjKm = 196;
                a.semaforo = semafori && verso == 0 ? 0 : -1;
                a.fase1 = semafori && verso == 0 ? (k <= E ? 1 : 2) : 0;
                rete.archi.push_back(a);
            }
        inc = costruisciIncroci(rete);
    }
    static uint32_t entra(int k) { return 2 * k; }
    static uint32_t esce(int k) { return 2 * k + 1; }
    const Manovra& manovra(int da, int verso) const {
        return inc.manovre[inc.manovra(entra(da), esce(verso))];
    }
    bool cede(int da, int verso, int daAltro, int versoAltro) const {
        const Manovra& m = manovra(da, verso);
        for (uint32_t k = 0; k < m.nCede; ++k) {
            const Conflitto& x = inc.cedeA[m.primoCede + k];
            if (x.da == entra(daAltro) && x.verso == esce(versoAltro)) return true;
        }
        return false;
    }
};

using B = Crocevia::Braccio;

}  // namespace

class TstManovre : public QObject {
    Q_OBJECT
  private slots:
    void svolte_data() {
        QTest::addColumn<int>("da");
        QTest::addColumn<int>("verso");
        QTest::addColumn<int>("svolta");
        auto riga = [](const char* nome, B da, B verso, Svolta s) {
            QTest::newRow(nome) << int(da) << int(verso) << int(s);
        };
        riga("from the west, straight on east", B::W, B::E, Svolta::dritto);
        riga("from the west, right to the south", B::W, B::S, Svolta::destra);
        riga("from the west, left to the north", B::W, B::N, Svolta::sinistra);
        riga("from the west, back west", B::W, B::W, Svolta::inversione);
        riga("from the south, right to the east", B::S, B::E, Svolta::destra);
        riga("from the north, left to the east", B::N, B::E, Svolta::sinistra);
    }
    void svolte() {
        QFETCH(int, da);
        QFETCH(int, verso);
        QFETCH(int, svolta);
        Crocevia c;
        QCOMPARE(int(c.manovra(da, verso).svolta), svolta);
    }

    // Who gives way to whom: equal roads (rule of the right, lefts yield to the opposite
    // approach, equal merges zip), a major road west-east, and signals with two phases.
    void precedenze_data() {
        QTest::addColumn<int>("caso");            // 0 equal roads, 1 major road W-E, 2 signals
        QTest::addColumn<QList<int>>("manovre");  // da, verso, daAltro, versoAltro
        QTest::addColumn<bool>("cede");
        auto riga = [](const char* nome, int caso, QList<int> m, bool cede) {
            QTest::newRow(nome) << caso << m << cede;
        };
        riga("equal: W straight gives way to S on its right", 0, {B::W, B::E, B::S, B::N}, true);
        riga("equal: S straight goes before W on its left", 0, {B::S, B::N, B::W, B::E}, false);
        riga("equal: W left gives way to E straight", 0, {B::W, B::N, B::E, B::W}, true);
        riga("equal: E straight goes before W left", 0, {B::E, B::W, B::W, B::N}, false);
        riga("equal: W straight and S right zip", 0, {B::W, B::E, B::S, B::E}, false);
        riga("equal: S right and W straight zip", 0, {B::S, B::E, B::W, B::E}, false);
        riga("equal: W right and N straight zip into the south", 0, {B::W, B::S, B::N, B::S},
             false);
        riga("equal: W right and E straight do not meet", 0, {B::W, B::S, B::E, B::W}, false);
        riga("equal: a U-turn gives way", 0, {B::W, B::W, B::S, B::N}, true);
        riga("major: S straight gives way to W straight", 1, {B::S, B::N, B::W, B::E}, true);
        riga("major: W straight gives way to nobody on S", 1, {B::W, B::E, B::S, B::N}, false);
        riga("major: S right gives way to W straight", 1, {B::S, B::E, B::W, B::E}, true);
        riga("major: W left gives way to E straight", 1, {B::W, B::N, B::E, B::W}, true);
        riga("major: S straight gives way to W left", 1, {B::S, B::N, B::W, B::N}, true);
        riga("signals: W and S straight never green together", 2, {B::W, B::E, B::S, B::N}, false);
        riga("signals: W left gives way to E straight", 2, {B::W, B::N, B::E, B::W}, true);
    }
    void precedenze() {
        QFETCH(int, caso);
        QFETCH(QList<int>, manovre);
        QFETCH(bool, cede);
        Crocevia c(caso == 1, caso == 2);
        QCOMPARE(c.cede(manovre[0], manovre[1], manovre[2], manovre[3]), cede);
    }

    void regoleETempi() {
        Crocevia principale(true);
        QCOMPARE(principale.manovra(B::W, B::E).regola, Regola::precedenza);
        QCOMPARE(principale.manovra(B::W, B::N).tc(), 4.1);  // HCM 2000: major left
        QCOMPARE(principale.manovra(B::S, B::E).tc(), 6.2);  // minor right
        QCOMPARE(principale.manovra(B::S, B::N).tf(), 4.0);  // minor through
        QCOMPARE(principale.manovra(B::S, B::W).tc(), 7.1);  // minor left
        Crocevia semafori(false, true);
        QCOMPARE(semafori.manovra(B::W, B::N).regola, Regola::semaforoPermessa);
        QCOMPARE(semafori.manovra(B::W, B::N).tc(), 4.5);
        QCOMPARE(semafori.manovra(B::W, B::E).regola, Regola::semaforo);
    }

    // Lanes of a two-lane approach from the west marked by demand (veh/h) on its movements:
    // right from the kerb lane, a lane to whichever movement holds most of it.
    void corsie_data() {
        QTest::addColumn<QList<double>>("domanda");  // right, straight on, left
        QTest::addColumn<QList<int>>("corsie");      // min and max lane of right, straight, left
        QTest::newRow("right and straight a lane each")
            << QList<double>{600, 1800, 0} << QList<int>{0, 0, 1, 1, 1, 1};
        QTest::newRow("few turning right share the kerb lane")
            << QList<double>{300, 2100, 0} << QList<int>{0, 0, 0, 1, 1, 1};
        QTest::newRow("right, straight, left alike")
            << QList<double>{800, 800, 800} << QList<int>{0, 0, 0, 1, 1, 1};
        QTest::newRow("no demand yet") << QList<double>{0, 0, 0} << QList<int>{0, 0, 0, 1, 1, 1};
    }
    void corsie() {
        QFETCH(QList<double>, domanda);
        QFETCH(QList<int>, corsie);
        Crocevia c(false, false, 2);
        std::vector<double> d(c.inc.manovre.size(), 0);
        const B verso[3] = {B::S, B::E, B::N};
        for (int i = 0; i < 3; ++i)
            d[c.inc.manovra(Crocevia::entra(B::W), Crocevia::esce(verso[i]))] = domanda[i];
        segnaCorsie(c.rete, c.inc, d);
        for (int i = 0; i < 3; ++i) {
            const Manovra& m = c.manovra(B::W, verso[i]);
            QCOMPARE(int(m.corsiaMin), corsie[2 * i]);
            QCOMPARE(int(m.corsiaMax), corsie[2 * i + 1]);
        }
    }
};

QTEST_GUILESS_MAIN(TstManovre)
#include "tst_manovre.moc"
