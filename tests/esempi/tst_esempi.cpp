// The examples in esempi/: what is committed is what the program's writers make today, and each
// runs through the real intgrats to the report that its LEGGIMI.txt describes.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "esempio.h"
#include "rapporto_esempi.h"

namespace {
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString Leggimi = QStringLiteral("LEGGIMI.txt");

Esempio esempio(const QString& cartella) {
    for (const Esempio& e : esempiMorvelin())
        if (e.cartella == cartella) return e;
    return {};
}

// Runs intgrats on a copy of the example, as "8. Avvia" would in its folder.
struct Esecuzione {
    int esito = -1;
    QByteArray console;
    RapportoEsempio rapporto;
    QByteArray testoRapporto;
};

// Rows of SERIE PER INTERVALLO for one arc.
QList<QHash<QString, QString>> serie(const RapportoEsempio& r, const QString& arco) {
    QList<QHash<QString, QString>> righe;
    for (const auto& riga : r.tabelle.value(QStringLiteral("SERIE PER INTERVALLO")))
        if (riga.value(QStringLiteral("arco")) == arco) righe << riga;
    return righe;
}
double valore(const QHash<QString, QString>& riga, const char* colonna) {
    return riga.value(QString::fromLatin1(colonna)).toDouble();
}

// Every flow's vehicles reach their destination, but for those still travelling at the end.
void tuttiServiti(const RapportoEsempio& r) {
    QCOMPARE(r.riepilogo.value(QStringLiteral("veicoli in attesa all'origine")),
             QStringLiteral("0"));
    const auto flussi = r.tabelle.value(QStringLiteral("FLUSSI O-D"));
    QVERIFY(!flussi.isEmpty());
    for (const auto& f : flussi)
        QVERIFY2(valore(f, "arrivati") >= 0.93 * valore(f, "generati"),
                 qPrintable(f.value(QStringLiteral("flusso"))));
}

Esecuzione esegui(const QString& cartella) {
    Esecuzione r;
    QTemporaryDir tmp;
    const QDir origine(QDir(QStringLiteral(CARTELLA_ESEMPI)).filePath(cartella));
    for (const QString& nome : origine.entryList(QDir::Files))
        QFile::copy(origine.filePath(nome), QDir(tmp.path()).filePath(nome));
    QProcess p;
    p.setWorkingDirectory(tmp.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(CARTELLA_BIN "/intgrats"), {QStringLiteral("master.int")});
    if (!p.waitForFinished(120000)) return r;
    r.esito = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.console = p.readAll();
    r.testoRapporto = leggi(QDir(tmp.path()).filePath(QStringLiteral("Risultat.txt")));
    r.rapporto = leggiRapportoEsempio(r.testoRapporto);
    return r;
}
}  // namespace

class TestEsempi : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void cartelle_data() {
        QTest::addColumn<QString>("cartella");
        for (const Esempio& e : esempiMorvelin())
            QTest::newRow(qPrintable(e.cartella)) << e.cartella;
    }

    // Regenerated now, every file is byte for byte the committed one, and the folder holds
    // nothing else.
    void cartelle() {
        QFETCH(QString, cartella);
        const Esempio e = esempio(cartella);
        const QDir dir(QDir(QStringLiteral(CARTELLA_ESEMPI)).filePath(cartella));
        const QMap<QString, QByteArray> attesi = fileEsempio(e);
        for (auto it = attesi.cbegin(); it != attesi.cend(); ++it)
            QVERIFY2(leggi(dir.filePath(it.key())) == it.value(),
                     qPrintable(it.key() +
                                QStringLiteral(" differs from a fresh regeneration: "
                                               "cmake --build build --target esempi_rigenera")));
        QStringList presenti = dir.entryList(QDir::Files | QDir::Hidden);
        QStringList previsti = attesi.keys();
        presenti.sort();
        previsti.sort();
        QCOMPARE(presenti, previsti);
    }

    // Every example runs to a full report; any warning in it is one that LEGGIMI.txt explains.
    void esecuzione_data() { cartelle_data(); }
    void esecuzione() {
        QFETCH(QString, cartella);
        const Esecuzione r = esegui(cartella);
        QVERIFY2(r.esito == 0, r.console.constData());
        QVERIFY2(!r.rapporto.haErrori, qPrintable(r.rapporto.errori.join(u'\n')));
        QVERIFY(r.rapporto.riepilogo.contains(QStringLiteral("veicoli arrivati")));
        const QString leggimi = QString::fromUtf8(
            leggi(QDir(QStringLiteral(CARTELLA_ESEMPI)).filePath(cartella + u'/' + Leggimi)));
        for (const QString& a : r.rapporto.avvisi)
            QVERIFY2(leggimi.contains(a), qPrintable(QStringLiteral("not in LEGGIMI.txt: ") + a));
    }

    // Straight-on flows at a fixed-time signal with uniform arrivals: the delay on each approach
    // is Webster's uniform delay d = C(1-λ)²/(2(1-λx)) (Webster 1958, Road Research Technical
    // Paper 39), with C = 60 s, λ = 27/60 and saturation flow s = 1200 veh/h, x = q/(λs).
    void incrocioWebster() {
        const Esecuzione r = esegui(QStringLiteral("incrocio_semaforico"));
        QCOMPARE(r.esito, 0);
        tuttiServiti(r.rapporto);
        const double C = 60, lambda = 27.0 / 60, s = 1200;
        for (const char* arco : {"1", "2", "3", "4"}) {
            const auto riga = r.rapporto.riga(QStringLiteral("ARCHI"), QStringLiteral("arco"),
                                              QString::fromLatin1(arco));
            const double x = valore(riga, "entrati") / (lambda * s);
            const double webster = C * (1 - lambda) * (1 - lambda) / (2 * (1 - lambda * x));
            const double misurato = valore(riga, "ritardo_medio_s");
            QVERIFY2(std::abs(misurato - webster) <= 0.35 * webster,
                     qPrintable(QStringLiteral("arco %1: %2 s, Webster %3 s")
                                    .arg(QString::fromLatin1(arco))
                                    .arg(misurato)
                                    .arg(webster)));
        }
    }

    // TODO(junctions): once movements give way at nodes, check here that the side road and the
    // ramp wait for gaps in the main road (their delay from the gap-acceptance capacity) and
    // reword the example's LEGGIMI.txt to match.
    void stradaPrincipale() {
        const Esecuzione r = esegui(QStringLiteral("strada_principale"));
        QCOMPARE(r.esito, 0);
        tuttiServiti(r.rapporto);
    }

    // What griglia_incidente's LEGGIMI.txt tells to look for in SERIE PER INTERVALLO.
    void grigliaIncidente() {
        const Esecuzione r = esegui(QStringLiteral("griglia_incidente"));
        QCOMPARE(r.esito, 0);
        tuttiServiti(r.rapporto);
        const double inizio = 900, fine = 1800;
        // Before the incident the north-west route carries nothing.
        for (const char* arco : {"5", "6", "7", "8"})
            for (const auto& riga : serie(r.rapporto, QString::fromLatin1(arco)))
                if (valore(riga, "fine_s") <= inizio) QCOMPARE(valore(riga, "flusso_veic/h"), 0.0);
        // While closed, arc 3 lets nobody through and its queue grows.
        const auto arco3 = serie(r.rapporto, QStringLiteral("3"));
        QVERIFY(!arco3.isEmpty());
        int codaMassima = 0;
        for (const auto& riga : arco3) {
            if (valore(riga, "inizio_s") < inizio || valore(riga, "fine_s") > fine) continue;
            QCOMPARE(valore(riga, "flusso_veic/h"), 0.0);
            codaMassima = std::max(codaMassima, int(valore(riga, "coda_max_veic")));
        }
        QVERIFY2(codaMassima >= 20, qPrintable(QString::number(codaMassima)));
        // The flow goes round while the incident lasts...
        bool girano = false;
        for (const auto& riga : serie(r.rapporto, QStringLiteral("5")))
            girano |= valore(riga, "inizio_s") >= inizio && valore(riga, "inizio_s") < fine &&
                      valore(riga, "flusso_veic/h") > 0;
        QVERIFY(girano);
        // ...and is back on the south-east route, the queue gone, in the last interval.
        QVERIFY(valore(arco3.constLast(), "flusso_veic/h") > 0);
        QVERIFY2(valore(arco3.constLast(), "coda_max_veic") < 10,
                 qPrintable(arco3.constLast().value(QStringLiteral("coda_max_veic"))));
    }
};

QTEST_GUILESS_MAIN(TestEsempi)
#include "tst_esempi.moc"
