/*
 * Checks that the indexed look-ups and passes of a network document give the same answers as plain
 * scans of its lines. A test fills an ElencoRighe, lays a DocumentoRete over it and asks both
 * sides the same question. Each answer becomes a string, with an Errore written as "!" and its
 * message, so failures are compared as well as results. Fixed cases state the expected string
 * themselves; the random ones take it from the scan, so a change in the rules of the format has to
 * be made in the scans too.
 */
#include <QRandomGenerator>
#include <QTest>

#include "passi_documento.h"

namespace {
const QString N = Marcatori::Nodo;
const QString A = Marcatori::Arco;
const QString P = Marcatori::Percorso;

// Six lines, in the layout the scans count on: from the marker at i, the number is at i + 1, x at
// i + 3 and y at i + 5. The coordinates are texts, so that a case can pass one that does not
// convert, such as "12.5".
QStringList nodo(const QString& n, const QString& x, const QString& y) {
    return {N, n, "X", x, "Y", y};
}
// Also six lines, with the start number at i + 3 and the end number at i + 5. The arc's own number
// can stay "1", as the scans do not read it.
QStringList arco(const QString& da, const QString& a) {
    return {A, "1", "nodo iniziale", da, "nodo finale", a};
}
QStringList percorso() {
    return {P, "1", "nodo iniziale", "1", "nodo finale", "2", "Flss Assegn", "5"};
}

// Lines joined by CR LF; `chiuso` adds the final break.
void riempi(ElencoRighe& t, const QStringList& righe, bool chiuso = true) {
    t.setText(righe.join("\r\n") + (chiuso ? "\r\n" : ""));
}

using passi::punti;

// CercaNodo and the node pass as the document describes them: a scan of every line.
QString cercaIngenuo(const ElencoRighe& t, const QString& w) {
    QPoint p(-1, -1);
    try {
        const int n = t.Count();
        for (int i = 0; i < n; ++i)
            if (t.Strings(i) == N && t.Strings(i + 1) == w) {
                // The scan does not stop at a match: a later record with the same number
                // overwrites the point, so the last one wins. It also means that a bad coordinate
                // in an earlier duplicate fails the look-up, even if a good record follows.
                p.setX(interoDaTesto(t.Strings(i + 3)));
                p.setY(interoDaTesto(t.Strings(i + 5)));
            }
    } catch (const Errore& e) {
        return "!" + e.messaggio();
    }
    return QString("(%1,%2)").arg(p.x()).arg(p.y());
}

// Must start from the same (-1,-1) and use the same form as cercaIngenuo, since the two strings
// are compared whole.
QString cercaIndicizzato(const DocumentoRete& d, const QString& w) {
    QPoint p(-1, -1);
    try {
        d.CercaNodo(w, p);
    } catch (const Errore& e) {
        return "!" + e.messaggio();
    }
    return QString("(%1,%2)").arg(p.x()).arg(p.y());
}

QString nodiIngenui(const ElencoRighe& t) {
    QString eventi;
    try {
        const int n = t.Count();
        for (int i = 0; i < n; ++i)
            if (t.Strings(i) == N) {
                // Both coordinates are converted before anything is added, so a broken node leaves
                // no trace but its message, after the nodes that came before it.
                const int x = interoDaTesto(t.Strings(i + 3));
                const int y = interoDaTesto(t.Strings(i + 5));
                eventi +=
                    t.Strings(i + 1) + ":" + QString::number(x) + "," + QString::number(y) + " ";
            }
    } catch (const Errore& e) {
        eventi += "!" + e.messaggio();
    }
    return eventi;
}

QString nodiIndicizzati(const DocumentoRete& d) {
    QString eventi;
    try {
        d.perOgniNodo([&](const QString& n, QPoint p) {
            eventi += n + ":" + QString::number(p.x()) + "," + QString::number(p.y()) + " ";
        });
    } catch (const Errore& e) {
        eventi += "!" + e.messaggio();
    }
    return eventi;
}

QString intero(const QString& t) { return "!''" + t + "'' is not a valid integer value"; }
}  // namespace

class TestDocumentoRete : public QObject {
    Q_OBJECT

  private slots:
    void esempioCompleto() {
        ElencoRighe t;
        DocumentoRete d(t);
        d.aggiungiBanner();
        d.aggiungiRigheSimulazione("", "", "3600");
        d.aggiungiNodo("1", 120, 80);
        d.aggiungiNodo("2", 300, 210);
        d.aggiungiArco(1, "1", "2");
        d.aggiungiPercorso(1, "1", "2", "800");

        // Pins the text line by line: 7 lines of banner, 3 of simulation data, 2 nodes of 6, an
        // arc of 6 and a path of 8, which makes 36. The two empty arguments are written as a
        // backslash each.
        const QStringList attese = {"---Quintaris---",
                                    "--Interfaccia--",
                                    "----IntGrats---",
                                    "----Dostra-----",
                                    "--Tavirelo Q.--",
                                    "---------------",
                                    "***DATI RETE***",
                                    "\\",
                                    "\\",
                                    "3600",
                                    "---NODO---",
                                    "1",
                                    "X",
                                    "120",
                                    "Y",
                                    "80",
                                    "---NODO---",
                                    "2",
                                    "X",
                                    "300",
                                    "Y",
                                    "210",
                                    "---ARCO---",
                                    "1",
                                    "nodo iniziale",
                                    "1",
                                    "nodo finale",
                                    "2",
                                    "---PERCORSO---",
                                    "1",
                                    "nodo iniziale",
                                    "1",
                                    "nodo finale",
                                    "2",
                                    "Flss Assegn",
                                    "800"};
        QCOMPARE(t.Count(), 36);
        QCOMPARE(t.Text(), attese.join("\r\n") + "\r\n");
        for (int i = 0; i < 7; ++i) QCOMPARE(t.Strings(i).size(), 15);
        QCOMPARE(d.durata(), "3600");

        const ConteggioRecord c = d.conta();
        QCOMPARE(c.nodi, 2);
        QCOMPARE(c.archi, 1);
        QCOMPARE(c.percorsi, 1);
        QCOMPARE(passi::indicizzato(d), punti({120, 80}, {300, 210}) + "P ");
    }

    void righeSimulazione() {
        ElencoRighe t;
        DocumentoRete d(t);
        d.aggiungiRigheSimulazione("C:\\in", "", "");
        QCOMPARE(t.Text(), "C:\\in\r\n\\\r\n\r\n");

        // Without run lines, line 9 is whatever stands there.
        t.Clear();
        d.aggiungiBanner();
        d.aggiungiNodo("1", 5, 6);
        // The duration is read by position, at index 9. The banner fills 0 to 6, so without the
        // three simulation lines the node starts at 7 and index 9 holds its "X" label.
        QCOMPARE(d.durata(), "X");
    }

    void cercaNodo_data() {
        QTest::addColumn<QStringList>("righe");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("atteso");  // "(x,y)" or "!message"
        const QStringList due3 = nodo("3", "1", "1") + nodo("3", "2", "2");
        QTest::newRow("l'ultimo vince") << due3 << "3"
                                        << "(2,2)";
        QTest::newRow("nessuno: resta") << due3 << "4"
                                        << "(-1,-1)";
        // Numbers are compared as text, blanks and leading zeros included, so "1", "01" and "1 "
        // are three nodes.
        QStringList simili = nodo("1", "1", "1") + nodo("01", "2", "2") + nodo("1 ", "3", "3");
        QTest::newRow("1") << simili << "1"
                           << "(1,1)";
        QTest::newRow("01") << simili << "01"
                            << "(2,2)";
        QTest::newRow("1 spazio") << simili << "1 "
                                  << "(3,3)";
        const QStringList rotto = nodo("5", "7", "8") + nodo("6", "12.5", "9");
        QTest::newRow("altro numero non tocca 12.5") << rotto << "5"
                                                     << "(7,8)";
        QTest::newRow("12.5") << rotto << "6" << intero("12.5");
        QTest::newRow("duplicato rotto prima")
            << nodo("4", "y", "0") + nodo("4", "1", "2") << "4" << intero("y");
        // A marker on the last line has nothing after it, and its number reads as the empty text.
        // A search for "1" passes it by; a search for "" matches it and fails on the empty x.
        const QStringList coda = nodo("1", "1", "1") + QStringList{N};
        QTest::newRow("marcatore ultimo, cercato 1") << coda << "1"
                                                     << "(1,1)";
        QTest::newRow("marcatore ultimo, cercato vuoto") << coda << "" << intero("");
        const QStringList corta = nodo("1", "1", "1") + QStringList{N, "7", "X"};
        QTest::newRow("coordinate oltre la fine") << corta << "7" << intero("");
        QTest::newRow("record corto non cercato") << corta << "1"
                                                  << "(1,1)";
        // The second line is the first record's number and also a marker in its own right. Taken
        // as a marker, its number is "X", which does not match, so (4,5) stands.
        QTest::newRow("numero uguale al marcatore")
            << QStringList{N, N, "X", "4", "Y", "5"} << N << "(4,5)";
    }
    void cercaNodo() {
        QFETCH(QStringList, righe);
        QFETCH(QString, numero);
        QFETCH(QString, atteso);
        ElencoRighe t;
        riempi(t, righe);
        const DocumentoRete d(t);
        QPoint pos(-1, -1);
        QString ottenuto;
        try {
            d.CercaNodo(numero, pos);
            ottenuto = QString("(%1,%2)").arg(pos.x()).arg(pos.y());
        } catch (const Errore& e) {
            ottenuto = "!" + e.messaggio();
        }
        QCOMPARE(ottenuto, atteso);
    }

    // Shares its name with the namespace without harm: the language skips functions when it looks
    // up a name before ::, so passi::ingenuo in the other slots still finds the helper.
    void passi() {
        ElencoRighe t;
        riempi(t,
               nodo("1", "1", "2") + nodo("2", "z", "4") + nodo("3", "5", "6") + arco("1", "3") +
                   QStringList{A, "2", "nodo iniziale", "9"},
               false);
        const DocumentoRete d(t);

        QStringList visti;
        try {
            d.perOgniNodo([&](const QString& n, QPoint p) {
                visti << QString("%1:%2,%3").arg(n).arg(p.x()).arg(p.y());
            });
            QFAIL("la coordinata z doveva fermare il passo");
        } catch (const Errore& e) {
            QCOMPARE(e.messaggio(), "''z'' is not a valid integer value");
        }
        QCOMPARE(visti, QStringList{"1:1,2"});

        // The last arc is cut short: its end number reads as the empty text.
        QStringList archi;
        // This pass hands over the numbers alone and converts no coordinate, so the bad "z" of
        // node 2 does not stop it.
        d.perOgniArco([&](const QString& da, const QString& a) { archi << da + ">" + a; });
        QCOMPARE(archi, (QStringList{"1>3", "9>"}));
    }

    void contaMarcatori() {
        ElencoRighe t;
        // A marker typed into a field counts like any other; a blank or case change does not.
        riempi(t, nodo(A, "1", "1") + QStringList{"---nodo---", " ---ARCO---", P});
        const ConteggioRecord c = DocumentoRete(t).conta();
        QCOMPARE(c.nodi, 1);
        QCOMPARE(c.archi, 1);
        QCOMPARE(c.percorsi, 1);
    }

    void passoArchi_data() {
        QTest::addColumn<QStringList>("righe");
        QTest::addColumn<QString>("atteso");
        const QStringList nodi12 = nodo("1", "5", "6") + nodo("2", "7", "8");
        // An unknown number leaves that end where the arc before put it, or at (0,0) for the first
        // arc. So 9>1 gives (0,0)-(5,6), 2>9 moves the start to (7,8) and keeps (5,6), and 9>9
        // repeats both.
        QTest::newRow("numeri sconosciuti")
            << nodi12 + arco("9", "1") + arco("2", "9") + arco("9", "9")
            << punti({0, 0}, {5, 6}) + punti({7, 8}, {5, 6}) + punti({7, 8}, {5, 6});
        // Records count wherever they stand: the second node 3 comes after the arc and still wins.
        QTest::newRow("stesso nodo ai due capi")
            << nodo("3", "1", "1") + arco("3", "3") + nodo("3", "2", "2") << punti({2, 2}, {2, 2});
        QTest::newRow("percorsi tra gli archi") << nodi12 + percorso() + arco("1", "2") + percorso()
                                                << "P " + punti({5, 6}, {7, 8}) + "P ";
        QTest::newRow("duplicato rotto prima") << nodi12 + arco("1", "2") + nodo("4", "12.5", "0") +
                                                      nodo("4", "1", "2") + arco("1", "4")
                                               << punti({5, 6}, {7, 8}) + intero("12.5");
        // The end's record stands first, so its conversion fails before the start's.
        QTest::newRow("fine prima dell'inizio")
            << nodo("2", "a", "0") + nodo("1", "b", "0") + arco("1", "2") << intero("a");
        QTest::newRow("marcatore in fondo, numero vuoto")
            << nodi12 + arco("1", "") + QStringList{N} << intero("");
        QTest::newRow("marcatore in fondo, non cercato")
            << nodi12 + arco("1", "2") + QStringList{N, "8"} << punti({5, 6}, {7, 8});
        QTest::newRow("arco tagliato in fondo")
            << nodi12 + arco("1", "2") + QStringList{A, "2", "nodo iniziale", "2"}
            << punti({5, 6}, {7, 8}) + punti({7, 8}, {7, 8});
        // The arc's end "X" is found in the second line taken as a marker: its number is "X" and
        // its x, three lines on, is the label "Y", which does not convert.
        QTest::newRow("numero uguale al marcatore")
            << QStringList{N, N, "X", "4", "Y", "5"} + arco(N, "X") << intero("Y");
        // The path events are left out by the scan, not cut out of its text afterwards.
        QTest::newRow("coordinata con una P e uno spazio, dopo un percorso")
            << QStringList{P, N, "1", "X", "aP b", "Y", "5"} + arco("1", "1")
            << "P " + intero("aP b");
    }
    void passoArchi() {
        QFETCH(QStringList, righe);
        QFETCH(QString, atteso);
        ElencoRighe t;
        riempi(t, righe, false);
        const DocumentoRete d(t);
        QCOMPARE(passi::ingenuo(t), atteso);
        QCOMPARE(passi::indicizzato(d), atteso);
        // The look-up arc by arc reports no paths, so it is held against a scan that leaves them
        // out too.
        QCOMPARE(passi::conCercaEstremi(d), passi::ingenuo(t, false));
    }

    // Damaged documents of every shape: the indexed pass must agree with the plain scan.
    void passoArchiCasuale() {
        QRandomGenerator caso(20240611);
        // A short list, so that arcs often hit a node, duplicates are common, and some numbers are
        // empty, nearly alike or equal to a marker.
        const QStringList numeri = {"1", "2", "3", "", "1 ", N};
        const QStringList valori = {"0", "7", "-3", "40", "", "x", "2.5"};
        auto da = [&](const QStringList& l) { return l[caso.bounded(int(l.size()))]; };
        for (int prova = 0; prova < 3000; ++prova) {
            QStringList righe;
            const int pezzi = caso.bounded(1, 14);
            for (int k = 0; k < pezzi; ++k) {
                switch (caso.bounded(6)) {
                    case 0:
                    case 1:
                        // Seven times in eight a coordinate is good. The y is then the piece's
                        // index k, which tells duplicates of a number apart and shows which record
                        // won.
                        righe += nodo(da(numeri), caso.bounded(8) ? "1" : da(valori),
                                      caso.bounded(8) ? QString::number(k) : da(valori));
                        break;
                    case 2:
                    case 3:
                        righe += arco(da(numeri), da(numeri));
                        break;
                    case 4:
                        righe += percorso();
                        break;
                    default:
                        righe += da({N, A, P, "", "X"});
                }
                // One time in ten a line drawn from all so far goes missing, which shifts the
                // fields behind it against their marker.
                if (!righe.isEmpty() && caso.bounded(10) == 0)
                    righe.removeAt(caso.bounded(int(righe.size())));
            }
            ElencoRighe t;
            riempi(t, righe, caso.bounded(2));
            const DocumentoRete d(t);
            const QString atteso = passi::ingenuo(t);
            QCOMPARE(passi::indicizzato(d), atteso);
            QCOMPARE(passi::conCercaEstremi(d), passi::ingenuo(t, false));
        }
    }

    // The index follows the text through every kind of edit, typed or made by the program:
    // after each one, look-ups and passes agree with a scan of the text as it now stands.
    void indiceDopoModifiche() {
        QRandomGenerator caso(777);
        const QStringList righe = {N, N, A, P, "1", "2", "3", "", "7", "x", "X", "Y", "1 "};
        const QStringList cercati = {"1", "2", "3", "", "1 ", N, "x"};
        auto da = [&](const QStringList& l) { return l[caso.bounded(int(l.size()))]; };
        // Gives 0 to massimo lines, none meaning the empty text, joined by CR LF two times in
        // three and by LF otherwise.
        auto testoCasuale = [&](int massimo) {
            QStringList l;
            for (int k = caso.bounded(massimo + 1); k > 0; --k) l << da(righe);
            return l.join(caso.bounded(3) ? "\r\n" : "\n");
        };
        for (int prova = 0; prova < 400; ++prova) {
            ElencoRighe t;
            // One document lives through all the edits of a trial, so its index has to follow the
            // text and cannot start afresh.
            const DocumentoRete d(t);
            t.setText(testoCasuale(40));
            for (int passo = 0; passo < 30; ++passo) {
                const int conta = t.pezzi().conta();
                QString fatto;
                switch (caso.bounded(7)) {
                    case 0:
                        t.setStrings(caso.bounded(-1, conta + 1), testoCasuale(2));
                        fatto = "scrivi";
                        break;
                    case 1:
                        t.Append(da(righe));
                        fatto = "aggiungi";
                        break;
                    case 2:
                        t.inserisci(caso.bounded(conta + 1), testoCasuale(3));
                        fatto = "inserisci";
                        break;
                    case 3:
                    case 4: {
                        // A typed edit: any stretch of the text replaced by what the user typed.
                        PuntoTesto a{caso.bounded(conta), 0}, b{caso.bounded(conta), 0};
                        // The rows are put in order first, then the columns are drawn for the rows
                        // they belong to. The length itself is a valid column, after the last
                        // character.
                        if (b < a) std::swap(a, b);
                        a.colonna = caso.bounded(int(t.pezzi().pezzo(a.riga).size()) + 1);
                        b.colonna = caso.bounded(int(t.pezzi().pezzo(b.riga).size()) + 1);
                        // Still out of order only when both points are on one row, so swapping the
                        // columns is enough.
                        if (b < a) std::swap(a.colonna, b.colonna);
                        t.sostituisciTratto(a, b, caso.bounded(2) ? da(righe) : testoCasuale(3));
                        fatto = "tratto";
                        break;
                    }
                    case 5:
                        // Emptying at each draw would leave little text to edit, so it happens one
                        // time in eight; otherwise the step just repeats the checks.
                        if (caso.bounded(8) == 0) t.Clear();
                        fatto = "svuota";
                        break;
                    default:
                        if (caso.bounded(8) == 0) t.setText(testoCasuale(40));
                        fatto = "testo";
                }
                const QString dove =
                    QString("prova %1 passo %2 (%3)").arg(prova).arg(passo).arg(fatto);
                for (const QString& w : cercati)
                    QVERIFY2(cercaIndicizzato(d, w) == cercaIngenuo(t, w), qPrintable(dove));
                QVERIFY2(nodiIndicizzati(d) == nodiIngenui(t), qPrintable(dove));
                QVERIFY2(passi::indicizzato(d) == passi::ingenuo(t), qPrintable(dove));
            }
        }
    }

    // An edit too large to follow line by line: the index is read again from the text.
    void indiceDopoGrandeModifica() {
        ElencoRighe t;
        const DocumentoRete d(t);
        riempi(t, nodo("1", "1", "1") + nodo("2", "2", "2"));
        QCOMPARE(cercaIndicizzato(d, "2"), "(2,2)");
        QStringList molte;
        // Makes 18000 lines. The numbers run from 0 to 6, and the last k that gives 2 is 2998, as
        // 2998 = 7 * 428 + 2; hence (5,2998) below.
        for (int k = 0; k < 3000; ++k)
            molte += nodo(QString::number(k % 7), "5", QString::number(k));
        // Row 12 is the empty piece after the final break, so the new records go in behind node 2.
        t.inserisci(12, molte.join("\r\n"));
        QCOMPARE(cercaIndicizzato(d, "2"), "(5,2998)");
        QCOMPARE(nodiIndicizzati(d), nodiIngenui(t));
        // Takes out just the inserted rows: the empty last piece has moved to 12 + 18000. Node 2
        // returns to its old place and node 6, known only from the insertion, is gone.
        t.sostituisciTratto({12, 0}, {12 + 6 * 3000, 0}, QString());
        QCOMPARE(cercaIndicizzato(d, "2"), "(2,2)");
        QCOMPARE(cercaIndicizzato(d, "6"), "(-1,-1)");
    }
};

QTEST_GUILESS_MAIN(TestDocumentoRete)
#include "tst_documentorete.moc"
