// intgrats as a command: its options never touch the working folder, and a report is replaced
// only by a whole one, whatever stops the write (full disk, no inodes, a folder in its place).
#include <unistd.h>

#include <QtTest>

#include "cartellaprova.h"

namespace {

const QByteArray kVecchio = "\xEF\xBB\xBFrapporto precedente\r\n";

// The folder's file names and contents, to show that nothing changed.
QMap<QString, QByteArray> istantanea(const QString& cartella) {
    QMap<QString, QByteArray> m;
    const QDir d(cartella);
    for (const QString& n :
         d.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(d.filePath(n));
        m[n] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cartella>");
    }
    return m;
}

bool scriviFile(const QString& percorso, const QByteArray& byte) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(byte) == byte.size();
}

bool comando(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A small tmpfs mounted for one test, unmounted whatever the test's outcome.
class PiccoloDisco {
  public:
    PiccoloDisco(const QString& cartella, const QString& opzioni) : cartella_(cartella) {
        QDir().mkpath(cartella);
        montato_ = comando("mount", {"-t", "tmpfs", "-o", opzioni, "tmpfs", cartella});
    }
    ~PiccoloDisco() {
        if (montato_) comando("umount", {cartella_});
    }
    bool montato() const { return montato_; }

  private:
    QString cartella_;
    bool montato_ = false;
};

// Fills the disk under `cartella` until the system refuses one more byte.
void riempi(const QString& cartella) {
    QFile f(QDir(cartella).filePath("riempitivo"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray blocco(512, 'x');
    while (f.write(blocco) == blocco.size()) {
    }
    while (f.write("x", 1) == 1) {
    }
}

}  // namespace

class TstComando : public QObject {
    Q_OBJECT
  private slots:
    // In a folder holding a network and a report, options leave every file as it was.
    void opzioni_data() {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<int>("codice");
        QTest::addColumn<QString>("console");  // expected on stdout
        QTest::addColumn<QString>("errori");   // expected on stderr
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Stato di uscita:"
                                << "";
        QTest::newRow("-h before a file") << QStringList{"-h", "master.int"} << 0 << "Legge:"
                                          << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "intgrats 1.0"
                                   << "";
        QTest::newRow("unknown option") << QStringList{"--aiuto"} << 2 << ""
                                        << "intgrats: opzione sconosciuta: --aiuto";
        QTest::newRow("unknown option after the file") << QStringList{"master.int", "-x"} << 2 << ""
                                                       << "opzione sconosciuta: -x";
        QTest::newRow("two files") << QStringList{"master.int", "altro.int"} << 2 << ""
                                   << "un solo file master, non anche altro.int";
    }
    void opzioni() {
        QFETCH(QStringList, argomenti);
        QFETCH(int, codice);
        QFETCH(QString, console);
        QFETCH(QString, errori);
        CartellaProva c;
        QVERIFY(c.valida());
        QVERIFY(scriviFile(c.percorso("Risultat.txt"), kVecchio));
        const auto prima = istantanea(c.percorso());
        EsitoRun e = c.esegui(argomenti);
        QCOMPARE(e.codice, codice);
        if (!console.isEmpty()) QVERIFY2(e.console.contains(console), qPrintable(e.console));
        if (!errori.isEmpty()) QVERIFY2(e.errori.contains(errori), qPrintable(e.errori));
        if (codice == 2) QVERIFY(e.errori.contains("uso: intgrats"));
        QCOMPARE(istantanea(c.percorso()), prima);
    }

    void aiutoCompleto() {
        CartellaProva c;
        EsitoRun e = c.esegui({"--help"});
        QCOMPARE(e.codice, 0);
        for (const char* parte : {"FileArchi.dat", "Risultat.txt", "--version", "0  simulazione",
                                  "1  errori", "2  riga di comando"})
            QVERIFY2(e.console.contains(parte), parte);
        QVERIFY(e.errori.isEmpty());
    }

    // "--" lets a master file begin with "-"; with no argument master.int is read as before,
    // and its absence is said on the console as well as in the report.
    void senzaOpzioni() {
        CartellaProva c;
        QVERIFY(QFile::rename(c.percorso("master.int"), c.percorso("-rete.int")));
        EsitoRun e = c.esegui({"--", "-rete.int"});
        QCOMPARE(e.codice, 0);
        QVERIFY(!e.sezione("RIEPILOGO").isEmpty());

        e = c.esegui({});
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains("nessun master.int leggibile nella cartella corrente"),
                 qPrintable(e.errori));
        QVERIFY(!e.sezione("ERRORI")
                     .filter("master.int: impossibile aprire il file master.int")
                     .isEmpty());

        QVERIFY(QFile::rename(c.percorso("-rete.int"), c.percorso("master.int")));
        e = c.esegui({});
        QCOMPARE(e.codice, 0);
    }

    // A failed write of the report: exit 1, a message on the console, the earlier report
    // byte for byte, and no half-written file left beside it.
    void rapportoNonScritto_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("full disk") << "disco pieno"
                                   << "spazio esaurito sul disco";
        QTest::newRow("no inodes left") << "senza inode"
                                        << "spazio esaurito sul disco";
        QTest::newRow("a folder in the report's place") << "cartella"
                                                        << "è una cartella";
        QTest::newRow("output folder missing") << "senza cartella"
                                               << "file o cartella inesistente";
        QTest::newRow("read-only report") << "sola lettura"
                                          << "permesso negato";
        QTest::newRow("read-only folder") << "cartella in sola lettura"
                                          << "permesso negato";
    }
    void rapportoNonScritto() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        const bool root = ::geteuid() == 0;
        if (caso == "cartella in sola lettura" && root)
            QSKIP("root writes whatever the permissions say: needs an ordinary user");
        if ((caso == "disco pieno" || caso == "senza inode") && !root)
            QSKIP("a small tmpfs can be mounted only by root: full-disk case not run");

        CartellaProva c;
        QVERIFY(c.valida());
        const QString uscita = c.percorso("uscita");
        QVERIFY(QDir().mkpath(uscita));
        std::unique_ptr<PiccoloDisco> disco;
        if (caso == "disco pieno" || caso == "senza inode") {
            disco = std::make_unique<PiccoloDisco>(
                uscita, caso == "disco pieno" ? "size=64k" : "size=1m,nr_inodes=2");
            if (!disco->montato()) QSKIP("mount -t tmpfs refused here: full-disk case not run");
        }
        const QString rapporto = QDir(uscita).filePath("Risultat.txt");
        if (caso == "cartella")
            QVERIFY(QDir().mkpath(QDir(rapporto).filePath("dentro")));
        else if (caso != "senza cartella")
            QVERIFY(scriviFile(rapporto, kVecchio));
        if (caso == "disco pieno") riempi(uscita);
        if (caso == "sola lettura") QVERIFY(QFile::setPermissions(rapporto, QFile::ReadOwner));
        if (caso == "cartella in sola lettura")
            QVERIFY(QFile::setPermissions(uscita, QFile::ReadOwner | QFile::ExeOwner));
        c.campo("master.int", 3, 1, caso == "senza cartella" ? uscita + "/manca" : uscita);

        const auto prima = istantanea(uscita);
        EsitoRun e = c.esegui();
        QFile::setPermissions(uscita, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(e.codice, 1);
        QVERIFY2(e.errori.contains("ERRORE: impossibile scrivere il rapporto") &&
                     e.errori.contains(motivo),
                 qPrintable(e.errori));
        QCOMPARE(istantanea(uscita), prima);
    }

    // A report that can be written replaces the earlier one whole, with the usual permissions.
    void rapportoSostituito() {
        CartellaProva c;
        QVERIFY(scriviFile(c.percorso("Risultat.txt"), kVecchio));
        EsitoRun e = c.esegui();
        QCOMPARE(e.codice, 0);
        QVERIFY(e.rapportoByte.startsWith("\xEF\xBB\xBFINTGRATS"));
        QVERIFY(e.rapportoByte.endsWith("\r\n"));
        QVERIFY(QFileInfo(c.percorso("Risultat.txt")).permissions() & QFile::ReadOther);
        QCOMPARE(QDir(c.percorso()).entryList(QDir::Hidden | QDir::Files).filter("Risultat").size(),
                 1);
    }

    // An input file that cannot be read names itself; the other files are still read.
    void fileIlleggibile() {
        if (::geteuid() == 0)
            QSKIP("root reads whatever the permissions say: needs an ordinary user");
        CartellaProva c;
        QVERIFY(QFile::setPermissions(c.percorso("FileSemafori.dat"), {}));
        c.campo("FileIncidenti.dat", 2, 3, "17");
        EsitoRun e = c.esegui();
        QCOMPARE(e.codice, 1);
        const QStringList errori = e.sezione("ERRORI");
        QVERIFY(!errori
                     .filter("FileSemafori.dat: impossibile aprire il file ./FileSemafori.dat "
                             "(permesso negato)")
                     .isEmpty());
        QVERIFY(!errori.filter("FileIncidenti.dat, riga 2, campo 3 (corsie bloccate)").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstComando)
#include "tst_comando.moc"
