#pragma once
// The line rules of ElencoRighe as one table, run against any store of pieces: the in-memory
// one here, a text area's document in the ui tests.
//
//   void tst::righe_data() { CasiRighe::aggiungiColonne(); CasiRighe::aggiungiCasi(); }
//   void tst::righe() { ElencoRighe e(/* store */); CasiRighe::esegui(e); }
#include <QList>
#include <QStringList>
#include <QTest>

#include "elencorighe.h"

namespace CasiRighe {

struct Passo {
    enum Tipo { Testo, Aggiungi, Scrivi, Inserisci, Svuota } tipo;
    int riga = 0;
    QString s;
};
}  // namespace CasiRighe
Q_DECLARE_METATYPE(CasiRighe::Passo)

namespace CasiRighe {
using Passi = QList<Passo>;

inline Passo testo(const QString& s) { return {Passo::Testo, 0, s}; }
inline Passo aggiungi(const QString& s) { return {Passo::Aggiungi, 0, s}; }
inline Passo scrivi(int riga, const QString& s) { return {Passo::Scrivi, riga, s}; }
inline Passo inserisci(int riga, const QString& s) { return {Passo::Inserisci, riga, s}; }
inline Passo svuota() { return {Passo::Svuota, 0, {}}; }

// "⏎" in the table stands for CR LF, so that every row reads like the rule it checks.
inline QString crlf(QString s) { return s.replace(QStringLiteral("⏎"), QStringLiteral("\r\n")); }

inline void aggiungiColonne() {
    QTest::addColumn<Passi>("passi");
    QTest::addColumn<QString>("testoAtteso");
    QTest::addColumn<QStringList>("righeAttese");  // Strings(0) .. Strings(Count - 1)
}

inline void riga(const char* nome, const Passi& passi, const QString& atteso,
                 const QStringList& righe) {
    QTest::newRow(nome) << passi << crlf(atteso) << righe;
}

inline void aggiungiCasi() {
    // Pieces and lines: the open final piece is not a line.
    riga("vuoto", {}, "", {});
    riga("a", {testo("a")}, "a", {"a"});
    riga("a⏎", {testo("a⏎")}, "a⏎", {"a"});
    riga("a⏎b", {testo("a⏎b")}, "a⏎b", {"a", "b"});
    riga("a⏎b⏎", {testo("a⏎b⏎")}, "a⏎b⏎", {"a", "b"});
    riga("a⏎⏎", {testo("a⏎⏎")}, "a⏎⏎", {"a", ""});
    riga("⏎", {testo("⏎")}, "⏎", {""});

    // Every other break becomes CR LF; nothing is added or removed at the end.
    riga("testo LF e CR soli", {testo("a\nb\rc\r\n\r")}, "a⏎b⏎c⏎⏎", {"a", "b", "c", ""});
    riga("testo CR CR LF", {testo("x\r\r\n")}, "x⏎⏎", {"x", ""});

    // Appending: after a final break s then CR LF, otherwise CR LF then s.
    riga("vuoto + x", {aggiungi("x")}, "x⏎", {"x"});
    riga("a + b", {testo("a"), aggiungi("b")}, "a⏎b", {"a", "b"});
    riga("a⏎ + b", {testo("a⏎"), aggiungi("b")}, "a⏎b⏎", {"a", "b"});
    riga("a⏎ + vuota", {testo("a⏎"), aggiungi("")}, "a⏎⏎", {"a", ""});
    riga("a + vuota", {testo("a"), aggiungi("")}, "a⏎", {"a"});
    riga("vuoto + vuota", {aggiungi("")}, "⏎", {""});
    riga("a⏎ + b⏎c", {testo("a⏎"), aggiungi("b\r\nc")}, "a⏎b⏎c⏎", {"a", "b", "c"});
    riga("a + b LF c", {testo("a"), aggiungi("b\nc")}, "a⏎b⏎c", {"a", "b", "c"});
    riga("titolo e intestazione vuota", {aggiungi("T"), aggiungi("")}, "T⏎⏎", {"T", ""});

    // Writing replaces an existing piece, the open final piece included, and nothing else.
    riga("vuoto, riga 0 = x", {scrivi(0, "x")}, "x", {"x"});
    riga("vuoto, riga 1 = x", {scrivi(1, "x")}, "", {});
    riga("t⏎⏎, riga 1 = h", {testo("t⏎⏎"), scrivi(1, "h")}, "t⏎h⏎", {"t", "h"});
    riga("t⏎, riga 1 = h", {testo("t⏎"), scrivi(1, "h")}, "t⏎h", {"t", "h"});
    riga("t, riga 1 = h", {testo("t"), scrivi(1, "h")}, "t", {"t"});
    riga("a⏎b, riga 5", {testo("a⏎b"), scrivi(5, "z")}, "a⏎b", {"a", "b"});
    riga("a⏎b, riga -1", {testo("a⏎b"), scrivi(-1, "z")}, "a⏎b", {"a", "b"});
    riga("a⏎b⏎, riga 0 = x⏎y", {testo("a⏎b⏎"), scrivi(0, "x\r\ny")}, "x⏎y⏎b⏎", {"x", "y", "b"});
    riga("a⏎b, riga 1 = vuota", {testo("a⏎b"), scrivi(1, "")}, "a⏎", {"a"});

    // Inserting lines at the top, as a header put before rows made without a title.
    riga("inserisci in cima", {testo("r1⏎r2⏎"), inserisci(0, "T⏎h")}, "T⏎h⏎r1⏎r2⏎",
         {"T", "h", "r1", "r2"});
    riga("inserisci in vuoto", {inserisci(0, "T⏎h")}, "T⏎h⏎", {"T", "h"});
    riga("inserisci oltre", {testo("a⏎"), inserisci(2, "x")}, "a⏎", {"a"});

    riga("svuota", {testo("a⏎b"), svuota()}, "", {});
    riga("svuota e aggiungi", {testo("a⏎b"), svuota(), aggiungi("c")}, "c⏎", {"c"});

    // Reading cuts at 4096 characters; the text keeps the whole line.
    const QString lunga(5000, u'x');
    riga("riga lunga", {testo(lunga + "⏎b")}, lunga + "⏎b",
         {lunga.left(ElencoRighe::LunghezzaMassimaRiga), "b"});
}

inline void esegui(ElencoRighe& e) {
    QFETCH(Passi, passi);
    QFETCH(QString, testoAtteso);
    QFETCH(QStringList, righeAttese);
    for (const Passo& p : passi) {
        switch (p.tipo) {
            case Passo::Testo:
                e.setText(crlf(p.s));
                break;
            case Passo::Aggiungi:
                e.Append(p.s);
                break;
            case Passo::Scrivi:
                e.setStrings(p.riga, p.s);
                break;
            case Passo::Inserisci:
                e.inserisci(p.riga, crlf(p.s));
                break;
            case Passo::Svuota:
                e.Clear();
                break;
        }
    }
    QCOMPARE(e.Text(), testoAtteso);
    QCOMPARE(e.Count(), righeAttese.size());
    QStringList lette;
    for (int i = 0; i < e.Count(); ++i) lette << e.Strings(i);
    QCOMPARE(lette, righeAttese);
    // Past the last line, and before the first, reading gives the empty text.
    QCOMPARE(e.Strings(e.Count()), QString());
    QCOMPARE(e.Strings(e.Count() + 1), QString());
    QCOMPARE(e.Strings(-1), QString());
}
}  // namespace CasiRighe
