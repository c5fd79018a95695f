// The OpenStreetMap import on small extracts written here, one per rule, and on bad inputs.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "documentorete.h"
#include "elencorighe.h"
#include "errore.h"
#include "importaosm.h"

using namespace ImportaOsm;

namespace {
// A hand-made extract: nodes placed in metres east and north of a point in Italy.
struct Estratto {
    QString xml;
    void nodo(int id, double est, double nord, const QString& tag = {}) {
        const double lat = 45.0 + nord / 111195.0;
        const double lon = 9.0 + est / (111195.0 * std::cos(45.0 * M_PI / 180.0));
        xml += QStringLiteral("<node id=\"%1\" version=\"1\" lat=\"%2\" lon=\"%3\">%4</node>\n")
                   .arg(id)
                   .arg(lat, 0, 'f', 7)
                   .arg(lon, 0, 'f', 7)
                   .arg(tag);
    }
    void via(int id, const QList<int>& nodi, const QString& tag) {
        xml += QStringLiteral("<way id=\"%1\" version=\"1\">").arg(id);
        for (int n : nodi) xml += QStringLiteral("<nd ref=\"%1\"/>").arg(n);
        xml += tag + QStringLiteral("</way>\n");
    }
    QByteArray dati() const {
        return ("<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n" + xml +
                "</osm>\n")
            .toUtf8();
    }
};

QString tag(const QString& k, const QString& v) {
    return QStringLiteral("<tag k=\"%1\" v=\"%2\"/>").arg(k, v);
}
QString tags(const QStringList& kv) {
    QString t;
    for (int i = 0; i + 1 < kv.size(); i += 2) t += tag(kv[i], kv[i + 1]);
    return t;
}

Risultato importaXml(const Estratto& e, const Opzioni& o = {}) {
    return importaDati(e.dati(), QStringLiteral("osm"), QStringLiteral("prova.osm"), o);
}

// The rows of a data file, each split in its fields (title and header left out).
QList<QStringList> righe(const QByteArray& file) {
    ElencoRighe b;
    b.caricaByte(file);
    QList<QStringList> r;
    for (int i = 2; i < b.Count(); ++i) r << b.Strings(i).split(u'\t');
    return r;
}
QString intestazione(const QByteArray& file) {
    ElencoRighe b;
    b.caricaByte(file);
    return b.Strings(1);
}

// A straight road of three points, 100 m apart, with the given tags.
Estratto strada(const QString& t) {
    Estratto e;
    e.nodo(1, 0, 0);
    e.nodo(2, 100, 0);
    e.nodo(3, 200, 0);
    e.via(10, {1, 2, 3}, t);
    return e;
}

// Four arms of 200 m around a junction at the origin.
Estratto croce(const QString& tagNS, const QString& tagEO) {
    Estratto e;
    e.nodo(1, 0, 0);
    e.nodo(2, 0, 200);
    e.nodo(3, 0, -200);
    e.nodo(4, 200, 0);
    e.nodo(5, -200, 0);
    e.via(10, {2, 1, 3}, tagNS);
    e.via(11, {5, 1, 4}, tagEO);
    return e;
}
}  // namespace

class TestImportaOsm : public QObject {
    Q_OBJECT

  private slots:
    void versi_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("archi");  // "from>to" of each arc, nodes 1 (west), 2 (east)
        const QString res = tag("highway", "residential");
        QTest::newRow("doppio senso") << res << QStringList{"1>2", "2>1"};
        QTest::newRow("oneway=yes") << res + tag("oneway", "yes") << QStringList{"1>2"};
        QTest::newRow("oneway=true") << res + tag("oneway", "true") << QStringList{"1>2"};
        QTest::newRow("oneway=1") << res + tag("oneway", "1") << QStringList{"1>2"};
        QTest::newRow("oneway=-1") << res + tag("oneway", "-1") << QStringList{"2>1"};
        QTest::newRow("oneway=reverse") << res + tag("oneway", "reverse") << QStringList{"2>1"};
        QTest::newRow("rotatoria") << res + tag("junction", "roundabout") << QStringList{"1>2"};
        QTest::newRow("autostrada") << tag("highway", "motorway") << QStringList{"1>2"};
        QTest::newRow("autostrada oneway=no")
            << tag("highway", "motorway") + tag("oneway", "no") << QStringList{"1>2", "2>1"};
    }
    void versi() {
        QFETCH(QString, tag);
        QFETCH(QStringList, archi);
        const Risultato r = importaXml(strada(tag));
        // The middle point is a shape point: two nodes, the road's whole length.
        QCOMPARE(r.riepilogo.nodi, 2);
        QStringList visti;
        for (const QStringList& a : righe(r.archi)) {
            visti << a[1] + ">" + a[2];
            QCOMPARE(a[3], "0.200");
        }
        QCOMPARE(visti, archi);
    }

    void corsie_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("corsie");  // of each arc, forward first
        const QString pri = tag("highway", "primary");
        QTest::newRow("predefinite") << pri << QStringList{"1", "1"};
        QTest::newRow("lanes=3 divise") << pri + tag("lanes", "3") << QStringList{"2", "1"};
        QTest::newRow("lanes=4 divise") << pri + tag("lanes", "4") << QStringList{"2", "2"};
        QTest::newRow("lanes=1 almeno una") << pri + tag("lanes", "1") << QStringList{"1", "1"};
        QTest::newRow("forward e backward")
            << pri + tags({"lanes", "5", "lanes:forward", "3", "lanes:backward", "2"})
            << QStringList{"3", "2"};
        QTest::newRow("solo backward")
            << pri + tags({"lanes", "3", "lanes:backward", "2"}) << QStringList{"1", "2"};
        QTest::newRow("senso unico lanes=3")
            << pri + tags({"lanes", "3", "oneway", "yes"}) << QStringList{"3"};
        QTest::newRow("autostrada predefinita") << tag("highway", "motorway") << QStringList{"2"};
        QTest::newRow("illeggibile") << pri + tag("lanes", "molte") << QStringList{"1", "1"};
    }
    void corsie() {
        QFETCH(QString, tag);
        QFETCH(QStringList, corsie);
        QStringList viste;
        for (const QStringList& a : righe(importaXml(strada(tag)).archi)) viste << a[6];
        QCOMPARE(viste, corsie);
    }

    void velocita_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("velocita");
        QTest::addColumn<QString>("capacita");
        // Capacity per lane is the class's, up to 25 × free speed.
        const QString pri = tag("highway", "primary");
        QTest::newRow("numero") << pri + tag("maxspeed", "70") << "70"
                                << "1600";
        QTest::newRow("km/h") << pri + tag("maxspeed", "70 km/h") << "70"
                              << "1600";
        QTest::newRow("mph") << pri + tag("maxspeed", "30 mph") << "48"
                             << "1200";
        QTest::newRow("IT:urban") << pri + tag("maxspeed", "IT:urban") << "50"
                                  << "1250";
        QTest::newRow("IT:rural") << pri + tag("maxspeed", "IT:rural") << "90"
                                  << "1600";
        QTest::newRow("DE:motorway") << pri + tag("maxspeed", "DE:motorway") << "130"
                                     << "1600";
        QTest::newRow("none") << pri + tag("maxspeed", "none") << "130"
                              << "1600";
        QTest::newRow("walk") << pri + tag("maxspeed", "walk") << "10"
                              << "250";
        QTest::newRow("illeggibile") << pri + tag("maxspeed", "signals") << "90"
                                     << "1600";
        QTest::newRow("primaria in Italia") << pri << "90"
                                            << "1600";
        QTest::newRow("residenziale") << tag("highway", "residential") << "50"
                                      << "800";
        QTest::newRow("autostrada") << tag("highway", "motorway") << "130"
                                    << "2000";
        QTest::newRow("superstrada") << tag("highway", "trunk") + tag("oneway", "yes") << "110"
                                     << "1800";
    }
    void velocita() {
        QFETCH(QString, tag);
        QFETCH(QString, velocita);
        QFETCH(QString, capacita);
        const QList<QStringList> a = righe(importaXml(strada(tag)).archi);
        QVERIFY(!a.isEmpty());
        QCOMPARE(a[0][4], velocita);
        QCOMPARE(a[0][5], capacita);
        // Fields 9 and 10 are the window's own: vf/2 and e·c/(vf/2), whole, ties to even.
        const double vc = velocita.toDouble() / 2;
        QCOMPARE(a[0][8].toDouble(), std::nearbyint(vc));
        QCOMPARE(a[0][9].toDouble(), std::nearbyint(std::exp(1.0) * capacita.toDouble() / vc));
    }

    // A primary road met by side streets every 100 m runs through a town: 50, not 90.
    void stradaInCitta() {
        Estratto e;
        for (int i = 0; i <= 4; ++i) {
            e.nodo(i + 1, i * 100, 0);
            e.nodo(i + 11, i * 100, 100);
        }
        e.via(10, {1, 2, 3, 4, 5}, tag("highway", "primary"));
        for (int i = 1; i <= 3; ++i) e.via(20 + i, {i + 1, i + 11}, tag("highway", "residential"));
        const QList<QStringList> a = righe(importaXml(e).archi);
        QVERIFY(!a.isEmpty());
        for (const QStringList& x : a) {
            if (x[5] == "800") continue;  // the side streets
            QCOMPARE(x[4], "50");
            QCOMPARE(x[5], "1250");
        }
    }

    void velocitaPerDirezione() {
        const Risultato r = importaXml(strada(
            tags({"highway", "primary", "maxspeed:forward", "70", "maxspeed:backward", "50"})));
        const QList<QStringList> a = righe(r.archi);
        QCOMPARE(a.size(), 2);
        QCOMPARE(a[0][4], "70");
        QCOMPARE(a[1][4], "50");
    }

    // Points met by one road only are dropped; where the kind of road changes, a node stays.
    void puntiDiPassaggio() {
        Estratto e;
        e.nodo(1, 0, 0);
        e.nodo(2, 100, 0);
        e.nodo(3, 100, 100);  // a corner: the length runs along the road, not the chord
        e.nodo(4, 200, 100);
        e.via(10, {1, 2, 3}, tag("highway", "residential"));
        e.via(11, {3, 4}, tag("highway", "residential"));
        Risultato r = importaXml(e);
        QCOMPARE(r.riepilogo.nodi, 2);
        QCOMPARE(righe(r.archi)[0][3], "0.300");
        QCOMPARE(righe(r.archi).size(), 2);

        Estratto f = e;
        f.xml.replace("<nd ref=\"4\"/>" + tag("highway", "residential"),
                      "<nd ref=\"4\"/>" + tags({"highway", "residential", "maxspeed", "30"}));
        r = importaXml(f);
        QCOMPARE(r.riepilogo.nodi, 3);
        const QList<QStringList> a = righe(r.archi);
        QCOMPARE(a.size(), 4);
        QCOMPARE(a[0][3], "0.200");
        QCOMPARE(a[2][3], "0.100");
        QCOMPARE(a[2][4], "30");
    }

    // A road crossing a dual carriageway 12 m wide meets it at one node, not two.
    void doppiaCarreggiata() {
        Estratto e;
        e.nodo(1, -300, 6), e.nodo(2, 0, 6), e.nodo(3, 300, 6);     // westbound carriageway
        e.nodo(4, 300, -6), e.nodo(5, 0, -6), e.nodo(6, -300, -6);  // eastbound
        e.nodo(7, 0, 200), e.nodo(8, 0, -200);
        const QString unico = tags({"highway", "primary", "oneway", "yes"});
        e.via(10, {3, 2, 1}, unico);
        e.via(11, {6, 5, 4}, unico);
        e.via(12, {7, 2, 5, 8}, tag("highway", "residential"));
        const Risultato r = importaXml(e);
        // Seven ends and junctions: the two crossings are one node, and no arc runs between them.
        QCOMPARE(r.riepilogo.nodi, 7);
        const QList<QStringList> a = righe(r.archi);
        QCOMPARE(a.size(), 8);
        for (const QStringList& x : a) QVERIFY2(x[3].toDouble() >= 0.190, qPrintable(x.join(' ')));
    }

    void semaforo_data() {
        QTest::addColumn<double>("distanza");
        QTest::addColumn<int>("semafori");
        QTest::newRow("sull'incrocio") << 0.0 << 1;
        QTest::newRow("a 20 m") << 20.0 << 1;
        QTest::newRow("a 60 m") << 60.0 << 0;
    }
    void semaforo() {
        QFETCH(double, distanza);
        QFETCH(int, semafori);
        Estratto e =
            croce(tags({"highway", "primary", "lanes", "4"}), tag("highway", "residential"));
        const QString luce = tag("highway", "traffic_signals");
        // Two signal nodes of one junction, one on each road: one signal.
        e.nodo(20, 0, distanza, luce);
        e.nodo(21, -distanza, 0, luce);
        const Risultato r = importaXml(e);
        QCOMPARE(r.riepilogo.semafori, semafori);
        const QList<QStringList> s = righe(r.semafori);
        const QList<QStringList> a = righe(r.archi);
        if (semafori == 0) {
            QCOMPARE(intestazione(r.semafori), "0\t0\t0");
            for (const QStringList& x : a) QCOMPARE(x[15], "0");
            return;
        }
        QCOMPARE(intestazione(r.semafori), "1\t0\t0");
        // 80 s of green split by capacity: 2 lanes × 1,600 north-south, 1 × 800 east-west.
        QCOMPARE(s, (QList<QStringList>{{"1", "90", "0", "64", "16"}}));
        int nord = 0, est = 0;
        for (const QStringList& x : a) {
            const bool entra = x[2] == "1";
            QCOMPARE(x[15], entra ? "1" : "0");
            if (!entra) continue;
            const bool principale = x[4] == "90";
            (principale ? nord : est) += 1;
            QCOMPARE(x[16], principale ? "1" : "2");
        }
        QCOMPARE(nord, 2);
        QCOMPARE(est, 2);
    }

    // A road whose next point the extract lacks leaves it there: that point is an origin and a
    // destination, like a dead end, while the point where it met the junction's arm is dropped.
    void stradaCheEsce() {
        Estratto e = croce(tag("highway", "primary"), tag("highway", "primary"));
        e.nodo(6, 300, 0);
        e.via(12, {4, 6, 99}, tag("highway", "primary"));
        const Risultato r = importaXml(e);
        QCOMPARE(r.riepilogo.nodiMancanti, 1);
        QCOMPARE(r.riepilogo.nodi, 5);
        QMap<QString, QString> tipo;
        for (const QStringList& n : righe(r.nodi)) tipo[n[0]] = n[3];
        QCOMPARE(tipo, (QMap<QString, QString>{
                           {"1", "4"}, {"2", "1"}, {"3", "1"}, {"4", "1"}, {"5", "1"}}));
        bool trovato = false;
        for (const QStringList& a : righe(r.archi)) {
            if (a[1] != "1" || a[2] != "5") continue;
            trovato = true;
            QCOMPARE(a[3], "0.300");
        }
        QVERIFY(trovato);
    }

    void escluse() {
        Estratto e;
        int id = 1;
        const QStringList escluse = {"footway",    "cycleway",  "path",         "track",   "steps",
                                     "pedestrian", "bridleway", "construction", "proposed"};
        QList<QStringList> casi;
        for (const QString& c : escluse) casi << QStringList{"highway", c};
        casi << QStringList{"highway", "residential", "access", "no"}
             << QStringList{"highway", "residential", "motor_vehicle", "private"}
             << QStringList{"highway", "residential", "motorcar", "no"}
             << QStringList{"highway", "residential", "area", "yes"}
             << QStringList{"highway", "service"};
        for (const QStringList& c : casi) {
            e.nodo(id, 0, id * 50), e.nodo(id + 1, 100, id * 50);
            e.via(1000 + id, {id, id + 1}, tags(c));
            id += 2;
        }
        // The one road kept: motor vehicles let in where access alone would close it.
        e.nodo(id, 0, -50), e.nodo(id + 1, 100, -50);
        e.via(5000, {id, id + 1},
              tags({"highway", "residential", "access", "no", "motor_vehicle", "yes"}));
        Risultato r = importaXml(e);
        QCOMPARE(r.riepilogo.vieLette, casi.size() + 1);
        QCOMPARE(r.riepilogo.vieTenute, 1);
        QCOMPARE(r.riepilogo.nodi, 2);
        QCOMPARE(r.riepilogo.scartate.value("highway=footway"), 1);
        QCOMPARE(r.riepilogo.scartate.value("chiusa ai veicoli a motore"), 3);
        QCOMPARE(r.riepilogo.scartate.value("area"), 1);
        Opzioni servizio;
        servizio.servizio = true;
        r = importaXml(e, servizio);
        QCOMPARE(r.riepilogo.vieTenute, 2);
    }

    // The files read back as the windows write them; the demand joins ends that a path joins.
    void fileEDomanda() {
        Estratto e =
            croce(tag("highway", "primary"), tag("highway", "residential") + tag("oneway", "yes"));
        Opzioni o;
        o.domanda = 600;
        const Risultato r = importaXml(e, o);
        ElencoRighe testo;
        testo.caricaByte(r.rete);
        DocumentoRete doc(testo);
        const ConteggioRecord c = doc.conta();
        QCOMPARE(c.nodi, 5);
        QCOMPARE(c.archi, int(righe(r.archi).size()));
        QCOMPARE(c.percorsi, int(righe(r.flussi).size()));
        QCOMPARE(intestazione(r.nodi), "5\t1\t1");
        QCOMPARE(intestazione(r.archi), QString("%1\t1\t1\t1\t1\t1").arg(c.archi));
        QCOMPARE(intestazione(r.flussi), QString("%1\t0\t0\t1").arg(c.percorsi));
        QCOMPARE(intestazione(r.incidenti), "0");
        QVERIFY(r.master.startsWith("prova\r\n3600\t120\t0\t1\t1\r\n"));
        QVERIFY(r.rete.endsWith("\r\n"));

        // Node 5 (the west arm) has only a road out, node 4 (east) only a road in.
        QMap<QString, QString> tipo;
        for (const QStringList& n : righe(r.nodi)) tipo[n[0]] = n[3];
        QCOMPARE(tipo, (QMap<QString, QString>{
                           {"1", "4"}, {"2", "1"}, {"3", "1"}, {"4", "2"}, {"5", "3"}}));
        double totale = 0;
        for (const QStringList& f : righe(r.flussi)) {
            QVERIFY(tipo[f[1]] == "1" || tipo[f[1]] == "3");
            QVERIFY(tipo[f[2]] == "1" || tipo[f[2]] == "2");
            QVERIFY(f[1] != f[2]);
            QVERIFY(f[2] != "5");
            QCOMPARE(f[5], "0");
            QCOMPARE(f[6], "3600");
            totale += f[3].toDouble();
        }
        QVERIFY(std::abs(totale - 600) < 1);

        const Risultato senza = importaXml(e);
        QCOMPARE(intestazione(senza.flussi), "0\t0\t0\t1");
        QVERIFY(righe(senza.flussi).isEmpty());
    }

    void scala() {
        const Estratto e = strada(tag("highway", "residential"));
        Risultato r = importaXml(e);
        QVERIFY(std::abs(r.dimensione.width() - 4000) <= 1);
        Opzioni o;
        o.metriPerPixel = 2;
        r = importaXml(e, o);
        QCOMPARE(r.dimensione.width(), 200);
        ElencoRighe testo;
        testo.caricaByte(r.rete);
        DocumentoRete doc(testo);
        QList<QPoint> p;
        doc.perOgniNodo([&](const QString&, QPoint q) { p << q; });
        QCOMPARE(p, (QList<QPoint>{{50, 50}, {150, 50}}));
        o.metriPerPixel = 0.001;
        QVERIFY_THROWS_EXCEPTION(Errore, importaXml(e, o));
    }

    // A node thousands of km away (found by the fuzzer): the road to it cannot be an arc.
    void trattoTroppoLungo() {
        Estratto e = strada(tag("highway", "primary"));
        e.nodo(4, 0, -5000e3);
        e.via(11, {4, 1}, tag("highway", "secondary"));
        const Risultato r = importaXml(e);
        QCOMPARE(r.riepilogo.scartate.value("tratto più lungo di 1000 km"), 1);
        const QList<QStringList> a = righe(r.archi);
        QCOMPARE(a.size(), 2);
        for (const QStringList& x : a) QCOMPARE(x[3], "0.200");
    }

    void cattivi_data() {
        QTest::addColumn<QByteArray>("dati");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("messaggio");
        const QByteArray buono = strada(tag("highway", "residential")).dati();
        QTest::newRow("vuoto") << QByteArray() << "osm"
                               << "il file è vuoto";
        QTest::newRow("troncato") << buono.left(buono.size() / 2) << "osm"
                                  << "XML non valido";
        QTest::newRow("byte a caso") << QByteArray("\x13\x87\xff\x00\x42garbage", 12) << "osm"
                                     << "XML non valido";
        QTest::newRow("pbf a caso") << QByteArray(64, '\x7f') << "pbf"
                                    << "PBF";
        QTest::newRow("bz2 a caso") << QByteArray("BZh9garbage") << "osm.bz2"
                                    << "compressione";
        QTest::newRow("senza strade")
            << QByteArray("<osm version=\"0.6\"><node id=\"1\" lat=\"1\" lon=\"1\"/></osm>")
            << "osm"
            << "nessuna strada";
        QTest::newRow("solo sentieri") << strada(tag("highway", "footway")).dati() << "osm"
                                       << "nessuna strada per veicoli a motore";
        Estratto mancanti;
        mancanti.via(10, {1, 2, 3}, tag("highway", "primary"));
        QTest::newRow("nodi mancanti") << mancanti.dati() << "osm"
                                       << "non hanno nodi con una posizione";
    }
    void cattivi() {
        QFETCH(QByteArray, dati);
        QFETCH(QString, formato);
        QFETCH(QString, messaggio);
        try {
            importaDati(dati, formato, "rotto.osm", {});
            QFAIL("nessun errore");
        } catch (const Errore& e) {
            QVERIFY2(e.messaggio().startsWith("Estratto OpenStreetMap \"rotto.osm\": "),
                     qPrintable(e.messaggio()));
            QVERIFY2(e.messaggio().contains(messaggio), qPrintable(e.messaggio()));
        }
    }

    void annulla() {
        int chiamate = 0;
        QVERIFY_THROWS_EXCEPTION(
            ImportazioneAnnullata,
            importaDati(strada(tag("highway", "primary")).dati(), "osm", "a.osm", {}, [&](int p) {
                ++chiamate;
                return p < 80;
            }));
        QVERIFY(chiamate > 1);
    }

    // All the files appear together or none changes.
    void scritturaCompleta() {
        QTemporaryDir dir;
        const Risultato r = importaXml(strada(tag("highway", "primary")));
        scriviFile(dir.path(), fileDi(r, "prova"));
        QStringList nomi = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        nomi.sort();
        QCOMPARE(nomi,
                 (QStringList{"FileArchi.dat", "FileIncidenti.dat", "FileMatriceOD.dat",
                              "FileNodi.dat", "FileSemafori.dat", "master.int", "prova.drs"}));
        QFile f(dir.filePath("FileArchi.dat"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), r.archi);

        // A file that cannot be replaced (here a folder in its place): the old files stay and
        // no temporary is left.
        QVERIFY(QFile::remove(dir.filePath("FileNodi.dat")));
        QVERIFY(QDir(dir.path()).mkdir("FileNodi.dat"));
        auto altro = fileDi(importaXml(croce(tag("highway", "primary"), tag("highway", "primary"))),
                            "prova");
        QVERIFY_THROWS_EXCEPTION(Errore, scriviFile(dir.path(), altro));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
        QFile g(dir.filePath("FileArchi.dat"));
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), r.archi);
    }

    void cartellaMancante() {
        QTemporaryDir dir;
        const Risultato r = importaXml(strada(tag("highway", "primary")));
        try {
            scriviFile(dir.filePath("manca"), fileDi(r, "x"));
            QFAIL("nessun errore");
        } catch (const Errore& e) {
            QVERIFY(e.messaggio().contains("la cartella non esiste"));
        }
    }
};

QTEST_GUILESS_MAIN(TestImportaOsm)
#include "tst_importaosm.moc"
