// The trajectory file both ways: what the simulator's writer puts in and what the reader gives
// back, against the simulator's own view of its vehicles and the report's counts; and damaged
// files, which must fail with the user's message and never read out of bounds.
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>

#include "errore.h"
#include "letturarapporto.h"
#include "letturatraiettorie.h"
#include "modello.h"
#include "rete.h"
#include "traiettorie.h"
// The run folders start from the simulator's base network.
#undef DATI_TEST
#define DATI_TEST DATI_SIM
#include "cartellaprova.h"

namespace {

// The base network (1 → 2 two lanes, 2 → 3 one lane of 1000 veh/h) overloaded, with heavy
// vehicles, so that there are queues, lane choice and both classes to see.
void congestiona(CartellaProva& c, const QString& durata = QStringLiteral("600")) {
    c.campo(QStringLiteral("master.int"), 1, 1, durata);
    c.scriviRighe(QStringLiteral("FileMatriceOD.dat"),
                  {QStringLiteral("Dati sui flussi"), QStringLiteral("2\t0\t0\t1"),
                   QStringLiteral("1\t1\t3\t1300\t1\t0\t600\t1\t0\t0\t0\t0\t0\t1"),
                   QStringLiteral("2\t1\t3\t200\t2\t0\t600\t1\t0\t0\t0\t0\t0\t1")});
}

QByteArray leggiTutto(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The report without the lines of computing time, which differ from run to run.
QByteArray senzaTempi(QByteArray r) {
    QList<QByteArray> righe = r.split('\n');
    righe.removeIf([](const QByteArray& l) {
        return l.startsWith("tempo di calcolo") || l.startsWith("aggiornamenti di veicolo");
    });
    return righe.join('\n');
}

}  // namespace

class TestTraiettorie : public QObject {
    Q_OBJECT

    CartellaProva cartella;
    QString file;  // written once by giroCompleto, then damaged copy by copy
    QByteArray integro;

  private slots:
    void initTestCase() {
        QVERIFY(cartella.valida());
        congestiona(cartella);
        file = cartella.percorso(QStringLiteral("giro.trj"));
    }

    // Every snapshot read back holds exactly the vehicles the simulator showed at that time,
    // each with its O-D row, class, route, link and lane, and its position and speed to the
    // format's resolution.
    void giroCompleto() {
        using namespace intgrats;
        Rete rete;
        Diagnostica diag;
        leggiRete(cartella.percorso(QStringLiteral("master.int")).toStdString(), rete, diag);
        QVERIFY(diag.errori.empty());
        Simulazione sim(rete, diag);
        struct Visto {
            double t;
            std::vector<VeicoloVisto> veicoli;
        };
        std::vector<Visto> visti;
        std::map<uint32_t, std::vector<uint32_t>> percorsi;
        {
            ScrittoreTraiettorie s(file.toStdString(), rete, 2.0);
            int passi = 0;
            auto guarda = [&] {
                s.istantanea(sim);
                visti.push_back({sim.tempo(), {}});
                sim.osserva(visti.back().veicoli);
                for (const VeicoloVisto& v : visti.back().veicoli)
                    percorsi.emplace(v.percorso, sim.archiDelPercorso(v.percorso));
            };
            guarda();
            while (!sim.finita()) {
                sim.passo();
                if (++passi % 20 == 0) guarda();
            }
            QVERIFY2(s.chiudi(), s.errore().c_str());
        }
        QVERIFY(!QDir(cartella.percorso())
                     .entryList(QDir::Hidden | QDir::Files)
                     .join(' ')
                     .contains(".giro.trj"));

        const LettoreTraiettorie l(file);
        QCOMPARE(l.numeroIstantanee(), int(visti.size()));
        QCOMPARE(l.numeroIstantanee(), 301);
        QCOMPARE(l.passo(), 2.0);
        QCOMPARE(l.durata(), 600.0);
        QCOMPARE(int(l.archi().size()), 2);
        QCOMPARE(l.archi()[1].numero, QStringLiteral("2"));
        QCOMPARE(l.archi()[1].corsie, 1);
        QCOMPARE(l.archi()[0].lunghezza, 300.0f);
        size_t massimo = 0, pesanti = 0, secondaCorsia = 0, fermi = 0, primaDellInizio = 0;
        std::vector<VeicoloIstante> letti;
        for (int k = 0; k < l.numeroIstantanee(); ++k) {
            const Visto& v = visti[size_t(k)];
            QCOMPARE(l.tempoIstantanea(k), v.t);
            QCOMPARE(l.istantaneaA(v.t + 1.5), k);
            l.veicoli(k, letti);
            QCOMPARE(letti.size(), v.veicoli.size());
            std::map<std::pair<uint32_t, float>, const VeicoloVisto*> perIdentita;
            for (const VeicoloVisto& w : v.veicoli) perIdentita[{w.id, w.tGen}] = &w;
            QCOMPARE(perIdentita.size(), v.veicoli.size());
            for (const VeicoloIstante& r : letti) {
                const DatiVeicolo d = l.veicolo(r.veicolo);
                const auto it = perIdentita.find({d.posto, d.tGen});
                QVERIFY(it != perIdentita.end());
                const VeicoloVisto& w = *it->second;
                QCOMPARE(d.od, w.od);
                QCOMPARE(d.classe, w.classe);
                QCOMPARE(r.arco, w.arco);
                QCOMPARE(r.corsia, w.corsia);
                // Positions are kept to 1/65535 of the link and its margins.
                const float lunghezza = l.archi()[r.arco].lunghezza + 64;
                QVERIFY2(std::abs(r.x - w.x) <= lunghezza / 65535 * 0.5f + 1e-3f,
                         qPrintable(QStringLiteral("x %1 invece di %2").arg(r.x).arg(w.x)));
                QVERIFY2(std::abs(r.u - w.u) <= 1.0f / 80 + 1e-4f,
                         qPrintable(QStringLiteral("u %1 invece di %2").arg(r.u).arg(w.u)));
                const auto archi = l.archiDelPercorso(d.percorso);
                QCOMPARE(std::vector<uint32_t>(archi.begin(), archi.end()),
                         percorsi.at(w.percorso));
                pesanti += d.classe == 2;
                secondaCorsia += r.corsia == 1;
                fermi += r.u < 1;
                primaDellInizio += r.x < 0;
            }
            massimo = std::max(massimo, letti.size());
        }
        // The case shows what it must: a queue, heavy vehicles, both lanes of the first link.
        QVERIFY(massimo > 30);
        QVERIFY(pesanti > 0);
        QVERIFY(secondaCorsia > 0);
        QVERIFY(fermi > 0);
        // A vehicle entering a link has its front bumper there, its back still before it.
        QVERIFY(primaDellInizio > 0);
        QVERIFY2(l.numeroVeicoli() > 100, qPrintable(QString::number(l.numeroVeicoli())));
        integro = leggiTutto(file);
    }

    // Through the program: the report is the same with and without the trajectories, and the
    // vehicles in the snapshots, summed over time, are each link's vehicle-seconds that the
    // report's densities give, for the whole run and for each interval of the series.
    void controReport() {
        CartellaProva senza, con;
        for (CartellaProva* c : {&senza, &con}) congestiona(*c);
        const EsitoRun a = senza.esegui();
        const EsitoRun b = con.esegui({QStringLiteral("--traiettorie"), QStringLiteral("t.trj"),
                                       QStringLiteral("--passo-traiettorie"), QStringLiteral("0.1"),
                                       QStringLiteral("master.int")});
        QCOMPARE(a.codice, 0);
        QCOMPARE(b.codice, 0);
        QVERIFY(b.console.contains(QStringLiteral("traiettorie scritte in t.trj")));
        QCOMPARE(senzaTempi(b.rapportoByte), senzaTempi(a.rapportoByte));
        QVERIFY(senzaTempi(a.rapportoByte).size() < a.rapportoByte.size());

        const RapportoLetto r = leggiRapporto(QString::fromUtf8(a.rapportoByte));
        const LettoreTraiettorie l(con.percorso(QStringLiteral("t.trj")));
        QCOMPARE(l.differenzaRete(r), QString());
        QCOMPARE(l.numeroIstantanee(), 6001);
        QVERIFY(r.intervalli.size() >= 2);
        // [interval][link] vehicle-seconds; the last slot for the whole run.
        std::vector<std::vector<double>> vs(r.intervalli.size() + 1, std::vector<double>(2, 0));
        std::vector<VeicoloIstante> v;
        for (int k = 1; k < l.numeroIstantanee(); ++k) {
            const double t = l.tempoIstantanea(k);
            l.veicoli(k, v);
            size_t iv = 0;
            while (iv + 1 < r.intervalli.size() && t > r.intervalli[iv].fine + 1e-6) ++iv;
            for (const VeicoloIstante& w : v) {
                vs[iv][w.arco] += 0.1;
                vs.back()[w.arco] += 0.1;
            }
        }
        for (int arco = 0; arco < 2; ++arco) {
            const double km = r.archi[size_t(arco)].lunghezzaKm;
            // Densities have two decimals, half a unit of which is the report's rounding; and
            // a vehicle may count part of the step in which it moves to the next link, which
            // no snapshot sees: at most a step per vehicle that used the link.
            const double passaggi = r.archi[size_t(arco)].entrati * 0.1;
            auto confronta = [&](double densita, double durata, double misurati) {
                const double attesi = densita * km * durata;
                QVERIFY2(std::abs(misurati - attesi) <= 0.005 * km * durata + passaggi,
                         qPrintable(QStringLiteral("arco %1: %2 veicoli-secondo, dal rapporto %3")
                                        .arg(arco + 1)
                                        .arg(misurati)
                                        .arg(attesi)));
            };
            confronta(r.archi[size_t(arco)].totale.densita, 600, vs.back()[size_t(arco)]);
            QVERIFY(vs.back()[size_t(arco)] > 1000);
            for (size_t iv = 0; iv < r.intervalli.size(); ++iv)
                confronta(r.valori(int(iv), arco).densita,
                          r.intervalli[iv].fine - r.intervalli[iv].inizio, vs[iv][size_t(arco)]);
        }

        // Another network: one link's length changed.
        RapportoLetto altro = r;
        altro.archi[1].lunghezzaKm = 0.25;
        QVERIFY(l.differenzaRete(altro).contains(QStringLiteral("non è l'arco")));
        altro = r;
        altro.archi.pop_back();
        QVERIFY(l.differenzaRete(altro).contains(QStringLiteral("2 archi")));
    }

    void rigaDiComando_data() {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("passo non multiplo")
            << QStringList{"--traiettorie", "t.trj", "--passo-traiettorie", "0.15"}
            << "non è un multiplo positivo";
        QTest::newRow("passo zero")
            << QStringList{"--traiettorie", "t.trj", "--passo-traiettorie", "0"}
            << "non è un multiplo positivo";
        QTest::newRow("passo senza file")
            << QStringList{"--passo-traiettorie", "1"} << "senza --traiettorie";
        QTest::newRow("file mancante") << QStringList{"--traiettorie"} << "vuole un valore";
    }
    void rigaDiComando() {
        QFETCH(QStringList, argomenti);
        QFETCH(QString, messaggio);
        CartellaProva c;
        const EsitoRun e = c.esegui(argomenti);
        QCOMPARE(e.codice, 2);
        QVERIFY2(e.errori.contains(messaggio), qPrintable(e.errori));
        QVERIFY(!e.rapporto);
        QVERIFY(!QFile::exists(c.percorso(QStringLiteral("t.trj"))));
    }

    // A folder it cannot write into: the report is still written, the run fails, nothing left.
    void cartellaNonScrivibile() {
        CartellaProva c;
        const EsitoRun e =
            c.esegui({QStringLiteral("--traiettorie"), QStringLiteral("/nessuna/cartella/t.trj"),
                      QStringLiteral("master.int")});
        QCOMPARE(e.codice, 1);
        QVERIFY(e.errori.contains(QStringLiteral("impossibile scrivere le traiettorie")));
        QVERIFY(e.rapporto);
    }

    // Damaged copies of the file written above: each fails to open, or fails on the snapshot
    // it damaged, with its message.
    void danneggiati_data() {
        QTest::addColumn<int>("taglio");     // bytes kept; -1 the whole
        QTest::addColumn<int>("posizione");  // a byte overwritten; -1 none
        QTest::addColumn<int>("valore");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("vuoto") << 0 << -1 << 0 << "non è un file delle traiettorie";
        QTest::newRow("solo la firma") << 8 << -1 << 0 << "non è un file delle traiettorie";
        QTest::newRow("mezza intestazione") << 50 << -1 << 0 << "è troncato";
        QTest::newRow("troncato a metà") << -2 << -1 << 0 << "è troncato";
        QTest::newRow("manca l'ultimo byte") << -3 << -1 << 0 << "è troncato";
        QTest::newRow("altra firma") << -1 << 0 << int('X') << "non è un file delle traiettorie";
        QTest::newRow("altra versione") << -1 << 8 << 2 << "versione 2 del formato";
        QTest::newRow("passo") << -1 << 23 << 0xff << "passo o durata";
        QTest::newRow("numero di archi") << -1 << 35 << 0x40 << "danneggiato";
        QTest::newRow("posizione dell'indice") << -1 << 57 << 0x01 << "danneggiato: sezioni";
        QTest::newRow("primo arco") << -1 << 96 << 0x7f << "danneggiato";
        QTest::newRow("indice") << -1 << -4 << 0 << "danneggiato";
    }
    void danneggiati() {
        QFETCH(int, taglio);
        QFETCH(int, posizione);
        QFETCH(int, valore);
        QFETCH(QString, messaggio);
        QVERIFY(!integro.isEmpty());
        QByteArray b = integro;
        if (taglio == -2) b.truncate(b.size() / 2);
        if (taglio == -3) b.chop(1);
        if (taglio >= 0) b.truncate(taglio);
        // -4: the second snapshot's offset in the index, moved by one byte.
        if (posizione == -4) {
            quint64 posIndice;
            std::memcpy(&posIndice, b.constData() + 56, 8);
            b[qsizetype(posIndice + 24 + 8)] = char(b[qsizetype(posIndice + 24 + 8)] + 1);
        } else if (posizione >= 0) {
            b[posizione] = char(valore);
        }
        try {
            const LettoreTraiettorie l(b);
            QFAIL("il file danneggiato è stato letto");
        } catch (const Errore& e) {
            QVERIFY2(e.messaggio().contains(messaggio), qPrintable(e.messaggio()));
            QVERIFY(e.messaggio().startsWith(QStringLiteral("Il file")));
        }
    }

    // A snapshot's own bytes damaged: the file opens, that snapshot fails with the message and
    // gives no vehicles, the others still read.
    void istantaneaDanneggiata() {
        const LettoreTraiettorie buono(integro);
        int k = 0;
        std::vector<VeicoloIstante> v;
        while (k < buono.numeroIstantanee() && (buono.veicoli(k, v), v.size() < 10)) ++k;
        QVERIFY(k < buono.numeroIstantanee());
        quint64 posIndice, pos;
        quint32 byte;
        std::memcpy(&posIndice, integro.constData() + 56, 8);
        std::memcpy(&pos, integro.constData() + posIndice + 24 * quint64(k) + 8, 8);
        std::memcpy(&byte, integro.constData() + posIndice + 24 * quint64(k) + 20, 4);
        QByteArray b = integro;
        // The first vehicle's serial step made 0, the same vehicle twice.
        b[qsizetype(pos)] = 0;
        const LettoreTraiettorie l(b);
        QVERIFY_THROWS_EXCEPTION(Errore, l.veicoli(k, v));
        QVERIFY(v.empty());
        l.veicoli(k - 1, v);
        QVERIFY(!v.empty());
        // The last vehicle's lane set beyond its link's lanes.
        b = integro;
        b[qsizetype(pos + byte - 1)] = char(0xf0);
        const LettoreTraiettorie m(b);
        QVERIFY_THROWS_EXCEPTION(Errore, m.veicoli(k, v));
    }
};

QTEST_GUILESS_MAIN(TestTraiettorie)
#include "tst_letturatraiettorie.moc"
