/*
 * Checks a store of text lines from the outside: its lines and text after an edit, the bytes it
 * reads and writes, and what is left when a file operation fails. Table tests pin single cases;
 * random ones compare the store with a plain split or a plain list. Text goes in as bytes or as a
 * string, is held as pieces split at CR LF, CR or LF, and comes out joined by CR LF, in the
 * encoding remembered from the last load. The file tests use temporary folders, and two of them
 * change the working folder or the file-size limit of the whole process for a while.
 */
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "casi_righe.h"
#include "elencorighe.h"
#include "errore.h"

Q_DECLARE_METATYPE(Codifica)

using namespace Qt::StringLiterals;

namespace {
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    // A file that cannot be opened gives a text of its own, so that a comparison does not mistake
    // it for an empty file.
    if (!f.open(QIODevice::ReadOnly)) return "<assente>";
    return f.readAll();
}

// A failed check returns from this helper, not from the test that called it. The file closes when
// f goes out of scope, so the bytes are written out before the caller's next step.
void scrivi(const QString& percorso, const QByteArray& byte) {
    QFile f(percorso);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(byte), byte.size());
}

// Catches Errore alone; another exception passes on to the test. A call that succeeds gives a text
// no test expects as a message, so a missing error shows up as a mismatch.
QString messaggioDi(const std::function<void()>& fai) {
    try {
        fai();
    } catch (const Errore& e) {
        return e.messaggio();
    }
    return QStringLiteral("<nessun errore>");
}
}  // namespace

class TestElencoRighe : public QObject {
    Q_OBJECT

  private slots:
    void righe_data() {
        CasiRighe::aggiungiColonne();
        CasiRighe::aggiungiCasi();
    }
    void righe() {
        ElencoRighe e;
        CasiRighe::esegui(e);
    }

    // The one edit a text area makes: a stretch of text replaced, told to whoever watches.
    void tratto_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QList<int>>("daA");  // da.riga, da.colonna, a.riga, a.colonna
        QTest::addColumn<QString>("nuovo");
        QTest::addColumn<QString>("atteso");
        QTest::addColumn<QList<int>>("fine");
        QTest::addColumn<QList<int>>("notifica");  // da, tolti, aggiunti
        QTest::newRow("inserisci") << "a\r\nb" << QList{0, 1, 0, 1} << "x"
                                   << "ax\r\nb" << QList{0, 2} << QList{0, 1, 1};
        QTest::newRow("togli in riga") << "abc" << QList{0, 1, 0, 2} << ""
                                       << "ac" << QList{0, 1} << QList{0, 1, 1};
        QTest::newRow("unisci righe") << "ab\r\ncd\r\n"
                                      << QList{0, 1, 1, 1} << ""
                                      << "ad\r\n"
                                      << QList{0, 1} << QList{0, 2, 1};
        // A bare LF splits the row as CR LF would and comes back as CR LF. The end point is after
        // the "y", on the new row 1.
        QTest::newRow("spezza") << "ab" << QList{0, 1, 0, 1} << "x\ny"
                                << "ax\r\nyb" << QList{1, 1} << QList{0, 1, 2};
        // After a final break there is one more piece, empty and open, and it can be written into:
        // row 1 here, though just row 0 holds text.
        QTest::newRow("pezzo finale aperto") << "ab\r\n"
                                             << QList{1, 0, 1, 0} << "z"
                                             << "ab\r\nz" << QList{1, 1} << QList{1, 1, 1};
        QTest::newRow("a capo in fondo") << "ab" << QList{0, 2, 0, 2} << "\r\n"
                                         << "ab\r\n"
                                         << QList{1, 0} << QList{0, 1, 2};
        // Three pieces go and one comes, because an empty text still has one empty piece.
        QTest::newRow("tutto via") << "a\r\nb\r\nc" << QList{0, 0, 2, 1} << ""
                                   << "" << QList{0, 0} << QList{0, 3, 1};
    }
    void tratto() {
        QFETCH(QString, testo);
        QFETCH(QList<int>, daA);
        QFETCH(QString, nuovo);
        QFETCH(QString, atteso);
        QFETCH(QList<int>, fine);
        QFETCH(QList<int>, notifica);
        struct Registro : OsservatorePezzi {
            QList<int> visto;
            void pezziCambiati(int da, int tolti, int aggiunti) override {
                visto = {da, tolti, aggiunti};
            }
        } registro;
        ElencoRighe e;
        e.setText(testo);
        e.osserva(&registro);
        const PuntoTesto f = e.sostituisciTratto({daA[0], daA[1]}, {daA[2], daA[3]}, nuovo);
        // Detached before the checks, since a failed QCOMPARE leaves the method at once.
        e.smettiDiOsservare(&registro);
        QCOMPARE(e.Text(), atteso);
        QCOMPARE((QList<int>{f.riga, f.colonna}), fine);
        QCOMPARE(registro.visto, notifica);
    }

    // Bytes straight to pieces and pieces straight to bytes agree with decoding the whole text
    // and splitting it, and with encoding the joined text, on random and damaged input.
    void percorsiDiMassa() {
        QRandomGenerator caso(99);
        // CR and LF are each listed twice, so that single breaks and CR LF pairs come up often.
        static constexpr char kAlfabeto[] = "ab\r\n\r\n\t ,.-\x80\x81\x9f\xa0\xe8\xff\xc3\xa0\x00";
        const QByteArray alfabeto(kAlfabeto, sizeof kAlfabeto - 1); // keeps the NUL byte, not the terminator
        const QList<QByteArray> bom = {"", "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
        for (int prova = 0; prova < 3000; ++prova) {
            QByteArray b = bom[caso.bounded(int(bom.size()))];
            for (int k = caso.bounded(60); k > 0; --k)
                b += alfabeto[caso.bounded(int(alfabeto.size()))];
            ElencoRighe e;
            e.caricaByte(b);
            const Codifiche::Rilevata r = Codifiche::rileva(b);
            const QString piano =
                Codifiche::decodifica(r.codifica, QByteArrayView(b).sliced(r.lunghezzaBom));
            // The plain split, line by line, against the bulk one kept whole.
            QStringList attesi;
            qsizetype inizio = 0;
            // Runs one step past the last character, so that the piece after the last break is
            // added even when it is empty. For "a" CR LF, i = 1 adds "a" and skips the LF, and i =
            // 3 adds "", which makes two pieces.
            for (qsizetype i = 0; i <= piano.size(); ++i) {
                if (i < piano.size() && piano[i] != u'\r' && piano[i] != u'\n') continue;
                attesi << piano.mid(inizio, i - inizio);
                if (i + 1 < piano.size() && piano[i] == u'\r' && piano[i + 1] == u'\n') ++i;
                inizio = i + 1;
            }
            QStringList letti;
            for (int i = 0; i < e.pezzi().conta(); ++i) letti << e.pezzi().pezzo(i).toString();
            QCOMPARE(letti, attesi);
            QCOMPARE(e.codifica(), r.codifica);
            // Compared with e.Text() and not with b: the text comes back with CR LF at each break,
            // so the bytes need not be those read.
            QCOMPARE(e.comeByte(), Codifiche::inCodifica(r.codifica, e.Text()));
        }
        // Includes characters outside the ANSI set, one made of two UTF-16 units and a lone half
        // of such a pair, where encoding piece by piece could part from encoding the whole.
        const QStringList caratteri = {"a",      "\t",     "\u00e8",     "\u20ac",
                                       "\u0153", "\u4e2d", "\U0001F600", QString(QChar(0xD800)),
                                       "\r\n",   "\n"};
        for (Codifica c : {Codifica::Ansi, Codifica::Utf8, Codifica::Utf16LE, Codifica::Utf16BE}) {
            for (int prova = 0; prova < 300; ++prova) {
                QString t;
                for (int k = caso.bounded(30); k > 0; --k)
                    t += caratteri[caso.bounded(int(caratteri.size()))];
                ElencoRighe e;
                // An empty text in encoding c is its mark alone, or no bytes for ANSI; loading it
                // sets the encoding, which setText then leaves as it is.
                e.caricaByte(Codifiche::inCodifica(c, QString()));  // remembers c
                e.setText(t);
                QCOMPARE(e.comeByte(), Codifiche::inCodifica(c, e.Text()));
            }
        }
    }

    // The store keeps all lines in one string with where each begins; after every kind of edit,
    // anywhere in the text, it holds what a plain list of lines holds after the same edit.
    void modificheCasuali() {
        // The same splitting rule as in percorsiDiMassa, written apart from the store. It gives at
        // least one piece: an empty text gives one empty piece.
        auto dividi = [](const QString& t) {
            QStringList l;
            qsizetype inizio = 0;
            for (qsizetype i = 0; i <= t.size(); ++i) {
                if (i < t.size() && t[i] != u'\r' && t[i] != u'\n') continue;
                l << t.mid(inizio, i - inizio);
                if (i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n') ++i;
                inizio = i + 1;
            }
            return l;
        };
        QRandomGenerator caso(31337);
        const QStringList pezzetti = {"", "a", "bb", "---NODO---", "\r\n", "\n", "\r", "x\ty", "è"};
        auto testo = [&](int massimo) {
            QString t;
            for (int k = caso.bounded(massimo + 1); k > 0; --k)
                t += pezzetti[caso.bounded(int(pezzetti.size()))];
            return t;
        };
        for (int prova = 0; prova < 300; ++prova) {
            ElencoRighe e;
            // Holds the pieces, with the open one after a final break: "a" CR LF is {"a", ""}. It
            // starts with one empty piece, like a new store, and stays non-empty through each
            // edit, which last() relies on.
            QStringList modello{QString()};
            for (int passo = 0; passo < 40; ++passo) {
                const int n = int(modello.size());
                // From -1 to n + 1, so that some positions lie outside the text; there setStrings
                // and inserisci must change nothing.
                const int i = caso.bounded(-1, n + 2);
                const QString s = testo(4);
                switch (caso.bounded(7)) {
                    case 0: {
                        e.Append(s);
                        const QStringList parti = dividi(s);
                        // An empty last piece is where the next line goes, and the appended text
                        // is then closed with a break: "" plus "b" gives "b" CR LF. If the last
                        // piece is not empty, new rows follow it and no break is added at the end:
                        // "a" plus "b" gives "a" CR LF "b".
                        if (modello.last().isEmpty()) {
                            modello.removeLast();
                            modello << parti << QString();
                        } else {
                            modello << parti;
                        }
                        break;
                    }
                    case 1:
                        e.setStrings(i, s);
                        if (i >= 0 && i < n) {
                            modello.removeAt(i);
                            const QStringList parti = dividi(s);
                            for (int k = 0; k < parti.size(); ++k) modello.insert(i + k, parti[k]);
                        }
                        break;
                    case 2:
                        e.inserisci(i, s);
                        if (i >= 0 && i < n) {
                            const QStringList parti = dividi(s);
                            for (int k = 0; k < parti.size(); ++k) modello.insert(i + k, parti[k]);
                        }
                        break;
                    case 3:
                    case 4: {
                        PuntoTesto a{caso.bounded(n), 0}, b{caso.bounded(n), 0};
                        if (b < a) std::swap(a, b);
                        a.colonna = caso.bounded(int(modello[a.riga].size()) + 1);
                        b.colonna = caso.bounded(int(modello[b.riga].size()) + 1);
                        if (b < a) std::swap(a.colonna, b.colonna);
                        const PuntoTesto fine = e.sostituisciTratto(a, b, s);
                        // Splits just the text up to the end of the insertion, so its last piece
                        // gives the end point. With "ab" kept and "x" LF "y" put in, parti is
                        // {"abx", "y"}, so the end is one row down at column 1. The kept rest
                        // cannot change this, as a piece holds no LF that could pair with a final
                        // CR in s.
                        const QStringList parti = dividi(modello[a.riga].left(a.colonna) + s);
                        const QStringList tutte = dividi(modello[a.riga].left(a.colonna) + s +
                                                         modello[b.riga].mid(b.colonna));
                        // Removes at the same index each time, since the rows below move up; k
                        // just counts them.
                        for (int k = a.riga; k <= b.riga; ++k) modello.removeAt(a.riga);
                        for (int k = 0; k < tutte.size(); ++k) modello.insert(a.riga + k, tutte[k]);
                        QCOMPARE(fine, (PuntoTesto{a.riga + int(parti.size()) - 1,
                                                   int(parti.last().size())}));
                        break;
                    }
                    case 5:
                        if (caso.bounded(10) == 0) {
                            e.Clear();
                            modello = QStringList{QString()};
                        }
                        break;
                    default: {
                        const QString t = testo(12);
                        e.setText(t);
                        modello = dividi(t);
                    }
                }
                QCOMPARE(e.Text(), modello.join("\r\n"));
                QCOMPARE(e.pezzi().conta(), int(modello.size()));
                // The empty piece after a final break is not a line, so Count leaves it out, and
                // an empty text counts 0. Strings still reads it, as the loop below checks.
                QCOMPARE(e.Count(),
                         modello.last().isEmpty() ? int(modello.size()) - 1 : int(modello.size()));
                for (int k = 0; k < modello.size(); ++k) QCOMPARE(e.Strings(k), modello[k]);
            }
        }
    }

    void byte_data() {
        QTest::addColumn<QByteArray>("letti");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<Codifica>("codifica");
        QTest::addColumn<QByteArray>("scritti");

        QTest::newRow("vuoto") << QByteArray() << "" << Codifica::Ansi << QByteArray();
        QTest::newRow("a LF b") << QByteArray("a\nb") << "a\r\nb" << Codifica::Ansi
                                << QByteArray("a\r\nb");
        // The first CR is not followed by LF, so it is a break by itself and the CR LF after it is
        // a second one.
        QTest::newRow("x CR CR LF") << QByteArray("x\r\r\n") << "x\r\n\r\n"
                                    << Codifica::Ansi << QByteArray("x\r\n\r\n");
        // A byte to which 1252 gives no character, 0x81, is read as U+0081 and so can be written
        // back unchanged.
        QTest::newRow("1252") << QByteArray("\xE8\x80\x9F\x81 \xFF") << u"è€Ÿ\u0081 ÿ"_s
                              << Codifica::Ansi << QByteArray("\xE8\x80\x9F\x81 \xFF");
        QTest::newRow("utf-8") << QByteArray("\xEF\xBB\xBF\xC3\xA8\r\n") << u"è\r\n"_s
                               << Codifica::Utf8 << QByteArray("\xEF\xBB\xBF\xC3\xA8\r\n");
        // Only the first mark is the encoding's; a second one is text.
        QTest::newRow("utf-8 due bom") << QByteArray(
                                              "\xEF\xBB\xBF\xEF\xBB\xBF"
                                              "a")
                                       << u"\uFEFFa"_s << Codifica::Utf8
                                       << QByteArray(
                                              "\xEF\xBB\xBF\xEF\xBB\xBF"
                                              "a");
        QTest::newRow("utf-8 lf") << QByteArray(
                                         "\xEF\xBB\xBF"
                                         "a\nb\n")
                                  << "a\r\nb\r\n"
                                  << Codifica::Utf8
                                  << QByteArray(
                                         "\xEF\xBB\xBF"
                                         "a\r\nb\r\n");
        // The length is given because the literals hold NUL bytes, at which a plain C string would
        // end.
        QTest::newRow("utf-16 le")
            << QByteArray("\xFF\xFE\xE8\0\n\0\xAC\x20", 8) << u"è\r\n€"_s << Codifica::Utf16LE
            << QByteArray("\xFF\xFE\xE8\0\r\0\n\0\xAC\x20", 10);
        // A lone CR at the end is completed to CR LF, so 6 bytes read become 8 written.
        QTest::newRow("utf-16 be") << QByteArray("\xFE\xFF\0a\0\r", 6) << "a\r\n"
                                   << Codifica::Utf16BE << QByteArray("\xFE\xFF\0a\0\r\0\n", 8);
        // Two bytes of the three-byte mark are no mark: they are read as ANSI text and written
        // back as they were.
        QTest::newRow("bom monco")
            << QByteArray("\xEF\xBB") << u"ï»"_s << Codifica::Ansi << QByteArray("\xEF\xBB");
    }
    void byte() {
        QFETCH(QByteArray, letti);
        QFETCH(QString, testo);
        QFETCH(Codifica, codifica);
        QFETCH(QByteArray, scritti);
        ElencoRighe e;
        e.caricaByte(letti);
        QCOMPARE(e.Text(), testo);
        QCOMPARE(e.codifica(), codifica);
        QCOMPARE(e.comeByte(), scritti);
    }

    void codificaRicordata() {
        ElencoRighe e;
        e.caricaByte("\xEF\xBB\xBFvecchio");
        e.Clear();
        e.Append(u"è"_s);
        QCOMPARE(e.codifica(), Codifica::Utf8);
        QCOMPARE(e.comeByte(), QByteArray("\xEF\xBB\xBF\xC3\xA8\r\n"));

        // Never loaded: ANSI without a mark, "?" for what 1252 lacks, one per character.
        ElencoRighe nuovo;
        QCOMPARE(nuovo.codifica(), Codifica::Nessuna);
        nuovo.Append(u"è€ΩЖ😀x"_s);
        QCOMPARE(nuovo.comeByte(), QByteArray("\xE8\x80???x\r\n"));
    }

    void caricaESalvaFile() {
        QTemporaryDir dir;
        const QString origine = dir.filePath("origine.txt");
        const QByteArray byte(
            "\xFF\xFE"
            "a\0\r\0\n\0b\0",
            10);
        scrivi(origine, byte);
        ElencoRighe e;
        e.LoadFromFile(origine);
        QCOMPARE(e.Count(), 2);
        QCOMPARE(e.codifica(), Codifica::Utf16LE);
        const QString copia = dir.filePath("copia.txt");
        e.SaveToFile(copia);
        QCOMPARE(leggi(copia), byte);

        // A shorter text replaces the whole of an existing file.
        e.setText("z");
        e.SaveToFile(copia);
        QCOMPARE(leggi(copia), QByteArray("\xFF\xFEz\0", 4));
    }

    void erroreApertura() {
        QTemporaryDir dir;
        // The working folder belongs to the whole process, so it is kept here and put back before
        // the temporary folder is removed.
        const QString prima = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        ElencoRighe e;
        e.caricaByte("\xEF\xBB\xBFtesto");

        // A bare name is named by its full path in the working folder.
        QCOMPARE(messaggioDi([&] { e.LoadFromFile("manca.txt"); }),
                 QString("Cannot open file \"%1\". Impossibile trovare il file specificato")
                     .arg(dir.filePath("manca.txt")));
        QCOMPARE(messaggioDi([&] { e.LoadFromFile(dir.filePath("no/manca.txt")); }),
                 QString("Cannot open file \"%1\". Impossibile trovare il percorso specificato")
                     .arg(dir.filePath("no/manca.txt")));
        QCOMPARE(messaggioDi([&] { e.LoadFromFile(dir.path()); }),
                 QString("Cannot open file \"%1\". Accesso negato").arg(dir.path()));
        QVERIFY(QDir::setCurrent(prima));

        QCOMPARE(e.Text(), "testo");
        QCOMPARE(e.codifica(), Codifica::Utf8);
    }

    void erroreCreazione() {
        QTemporaryDir dir;
        ElencoRighe e;
        e.Append("nuovo");

        const QString protetto = dir.filePath("protetto.txt");
        scrivi(protetto, "vecchio");
        QVERIFY(QFile::setPermissions(protetto, QFile::ReadOwner | QFile::ReadGroup));
        QCOMPARE(messaggioDi([&] { e.SaveToFile(protetto); }),
                 QString("Cannot create file \"%1\". Accesso negato").arg(protetto));
        QCOMPARE(leggi(protetto), QByteArray("vecchio"));

        const QString senzaCartella = dir.filePath("no/file.txt");
        QCOMPARE(messaggioDi([&] { e.SaveToFile(senzaCartella); }),
                 QString("Cannot create file \"%1\". Impossibile trovare il percorso specificato")
                     .arg(senzaCartella));
        QVERIFY(!QFile::exists(senzaCartella));

        QCOMPARE(messaggioDi([&] { e.SaveToFile(dir.path()); }),
                 QString("Cannot create file \"%1\". Accesso negato").arg(dir.path()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"protetto.txt"});
    }

    // A write that stops part-way (here the file-size limit, standing for a full disk) leaves the
    // old file whole and no temporary file beside it.
    void erroreScrittura() {
        QTemporaryDir dir;
        const QString percorso = dir.filePath("dati.txt");
        scrivi(percorso, "vecchio");
        ElencoRighe e;
        // One byte per character, as a store that never loaded writes ANSI: 200000 bytes, far over
        // the limit of 4096 set below.
        e.setText(QString(200000, u'x'));

        rlimit prima{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &prima), 0);
        // Only the soft limit is lowered; the hard one stays, so the old value can be set again
        // without privileges.
        rlimit stretto = prima;
        stretto.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // SaveToFile can report.
        const auto gestore = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &stretto), 0);
        const QString messaggio = messaggioDi([&] { e.SaveToFile(percorso); });
        // The limit goes up before the signal gets its old handler back, and both before the
        // checks, which may return early or write output of their own.
        setrlimit(RLIMIT_FSIZE, &prima);
        std::signal(SIGXFSZ, gestore);

        QVERIFY2(
            messaggio.startsWith(QString("Errore di scrittura del file \"%1\". ").arg(percorso)),
            qPrintable(messaggio));
        // The system's reason, not Qt's silence about a short write.
        QVERIFY2(!messaggio.endsWith("Unknown error"), qPrintable(messaggio));
        QCOMPARE(leggi(percorso), QByteArray("vecchio"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"dati.txt"});
    }
};

QTEST_GUILESS_MAIN(TestElencoRighe)
#include "tst_elencorighe.moc"
