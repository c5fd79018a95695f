// The text area of our own: the buffer's line rules through it, typing that reaches the buffer at
// once, the editing keys measured against Qt's QPlainTextEdit, undo and redo, mouse, painting.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "../core/casi_righe.h"
#include "areatesto.h"

namespace {
// Where QPlainTextEdit's cursor and anchor stand, as line and column.
PuntoTesto punto(const QTextDocument* d, int posizione) {
    const QTextBlock b = d->findBlock(posizione);
    return {b.blockNumber(), posizione - b.position()};
}

QString descrivi(PuntoTesto c, PuntoTesto a) {
    return QStringLiteral("%1:%2 (%3:%4)").arg(c.riga).arg(c.colonna).arg(a.riga).arg(a.colonna);
}

QFont monospazio() {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(12);
    return f;
}

struct Tasto {
    int tasto;
    Qt::KeyboardModifiers mod;
    QString testo;
};
}  // namespace

class TestAreaTesto : public QObject {
    Q_OBJECT

  private slots:
    void righe_data() {
        CasiRighe::aggiungiColonne();
        CasiRighe::aggiungiCasi();
    }
    void righe() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        CasiRighe::esegui(area.righe());
        // What the buffer holds is what the area shows, and what its plainText property says.
        QCOMPARE(area.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")),
                 area.righe().Text());
        QCOMPARE(area.property("plainText").toString(), area.toPlainText());
    }

    void plainText() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        QVERIFY(area.setProperty("plainText", QStringLiteral("a\nb\r\nc\n")));
        QCOMPARE(area.righe().Text(), QStringLiteral("a\r\nb\r\nc\r\n"));
        QCOMPARE(area.righe().Count(), 3);
        QCOMPARE(area.toPlainText(), QStringLiteral("a\nb\nc\n"));
        QCOMPARE(area.metaObject()->userProperty().name(), "plainText");
    }

    void scritturaImmediata() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        ElencoRighe& e = area.righe();
        e.Append(QStringLiteral("titolo"));
        e.Append(QString());
        area.moveCursor(QTextCursor::End);
        QTest::keyClicks(&area, QStringLiteral("riga"));
        // No signal, no commit step: the next read sees the keys.
        QCOMPARE(e.Text(), QStringLiteral("titolo\r\n\r\nriga"));
        QCOMPARE(e.Count(), 3);
        QTest::keyClick(&area, Qt::Key_Return);
        QTest::keyClicks(&area, QStringLiteral("x"));
        QCOMPARE(e.Strings(3), QStringLiteral("x"));
        area.moveCursor(QTextCursor::Start);
        QTest::keyClick(&area, Qt::Key_Delete);
        QCOMPARE(e.Strings(0), QStringLiteral("itolo"));
        // Shift+Enter breaks the line too: a buffer knows no other break than CR LF.
        area.moveCursor(QTextCursor::End);
        QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&area, QStringLiteral("y"));
        QCOMPARE(e.Count(), 5);
        QCOMPARE(e.Strings(4), QStringLiteral("y"));
        // And code that appends shows in the area.
        e.Append(QStringLiteral("dal codice"));
        QVERIFY(area.toPlainText().endsWith(QStringLiteral("\ndal codice")));
    }

    // Random runs of editing and moving keys, sent to this area and to a QPlainTextEdit holding
    // the same text: after every key both hold the same text, cursor and selection.
    void comeQPlainTextEdit() {
        const QList<Tasto> tasti = {
            {Qt::Key_A, {}, "a"},
            {Qt::Key_B, {}, "b"},
            {Qt::Key_Space, {}, " "},
            {Qt::Key_Period, {}, "."},
            {Qt::Key_Tab, {}, "\t"},
            {Qt::Key_Return, {}, {}},
            {Qt::Key_Backspace, {}, {}},
            {Qt::Key_Delete, {}, {}},
            {Qt::Key_Left, {}, {}},
            {Qt::Key_Right, {}, {}},
            {Qt::Key_Up, {}, {}},
            {Qt::Key_Down, {}, {}},
            {Qt::Key_Home, {}, {}},
            {Qt::Key_End, {}, {}},
            {Qt::Key_Home, Qt::ControlModifier, {}},
            {Qt::Key_End, Qt::ControlModifier, {}},
            {Qt::Key_Left, Qt::ShiftModifier, {}},
            {Qt::Key_Right, Qt::ShiftModifier, {}},
            {Qt::Key_Up, Qt::ShiftModifier, {}},
            {Qt::Key_Down, Qt::ShiftModifier, {}},
            {Qt::Key_Home, Qt::ShiftModifier, {}},
            {Qt::Key_End, Qt::ShiftModifier, {}},
            {Qt::Key_Left, Qt::ControlModifier, {}},
            {Qt::Key_Right, Qt::ControlModifier, {}},
            {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, {}},
            {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {}},
            {Qt::Key_Backspace, Qt::ControlModifier, {}},
            {Qt::Key_Delete, Qt::ControlModifier, {}},
            {Qt::Key_A, Qt::ControlModifier, {}},
            {Qt::Key_C, Qt::ControlModifier, {}},
            {Qt::Key_X, Qt::ControlModifier, {}},
            {Qt::Key_V, Qt::ControlModifier, {}},
        };
        const QStringList parole = {"uno due", "---NODO---", "", "x\ty", "12,5 e 7", "tre"};
        QRandomGenerator caso(4242);
        for (int prova = 0; prova < 100; ++prova) {
            QStringList righe;
            for (int k = caso.bounded(6); k >= 0; --k)
                righe << parole[caso.bounded(int(parole.size()))];
            const QString testo = righe.join(QLatin1Char('\n'));
            AreaTesto nostra(QStringLiteral("nostra"), nullptr);
            QPlainTextEdit qt;
            for (QWidget* w : {static_cast<QWidget*>(&nostra), static_cast<QWidget*>(&qt)}) {
                w->setFont(monospazio());
                w->resize(300, 200);
                w->show();
            }
            qt.setLineWrapMode(QPlainTextEdit::NoWrap);
            nostra.setPlainText(testo);
            qt.setPlainText(testo);
            QString storia;
            for (int passo = 0; passo < 80; ++passo) {
                const Tasto& t = tasti[caso.bounded(int(tasti.size()))];
                storia += QKeySequence(t.tasto | t.mod).toString() + QLatin1Char(' ');
                QTest::keyClick(&nostra, Qt::Key(t.tasto), t.mod);
                QTest::keyClick(&qt, Qt::Key(t.tasto), t.mod);
                const QTextCursor c = qt.textCursor();
                const QString attesa =
                    descrivi(punto(qt.document(), c.position()), punto(qt.document(), c.anchor()));
                const QString dove = QStringLiteral("prova %1, testo \"%2\", tasti: %3")
                                         .arg(prova)
                                         .arg(testo, storia);
                QVERIFY2(nostra.toPlainText() == qt.toPlainText(), qPrintable(dove));
                QVERIFY2(descrivi(nostra.cursore(), nostra.ancora()) == attesa,
                         qPrintable(dove + " -> " + descrivi(nostra.cursore(), nostra.ancora()) +
                                    " invece di " + attesa));
            }
        }
    }

    // Undo takes back the user's steps one run at a time, redo does them again; a change made by
    // the program ends the history, since the steps no longer fit the text.
    void annullaRipeti() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        area.setPlainText(QStringLiteral("riga\nseconda"));
        area.moveCursor(QTextCursor::End);
        QVERIFY(!area.isUndoAvailable());
        QTest::keyClicks(&area, QStringLiteral("abc"));
        QTest::keyClick(&area, Qt::Key_Return);
        QTest::keyClicks(&area, QStringLiteral("de"));
        QTest::keyClick(&area, Qt::Key_Backspace);
        QTest::keyClick(&area, Qt::Key_Backspace);
        QTest::keyClick(&area, Qt::Key_Backspace);
        const QString fatto = area.toPlainText();
        QCOMPARE(fatto, QStringLiteral("riga\nsecondaabc"));
        const QStringList passi = {"riga\nsecondaabc\nde", "riga\nsecondaabc\n", "riga\nsecondaabc",
                                   "riga\nseconda"};
        for (const QString& p : passi) {
            QVERIFY(area.isUndoAvailable());
            QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(area.toPlainText(), p);
        }
        QVERIFY(!area.isUndoAvailable());
        QCOMPARE(area.cursore(), (PuntoTesto{1, 7}));
        for (int k = 0; k < passi.size(); ++k) area.redo();
        QCOMPARE(area.toPlainText(), fatto);
        QVERIFY(!area.isRedoAvailable());

        area.undo();
        area.righe().Append(QStringLiteral("dal programma"));
        QVERIFY(!area.isUndoAvailable());
        QVERIFY(!area.isRedoAvailable());
        area.undo();
        QCOMPARE(area.righe().Strings(3), QStringLiteral("dal programma"));
    }

    void appunti() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        area.setPlainText(QStringLiteral("uno\ndue\ntre"));
        area.impostaCursore({0, 1});
        area.impostaCursore({1, 2}, QTextCursor::KeepAnchor);
        QCOMPARE(area.testoSelezionato(), QStringLiteral("no\ndu"));
        area.cut();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("no\ndu"));
        QCOMPARE(area.righe().Text(), QStringLiteral("ue\r\ntre"));
        area.moveCursor(QTextCursor::End);
        area.paste();
        QCOMPARE(area.righe().Text(), QStringLiteral("ue\r\ntreno\r\ndu"));
        QCOMPARE(area.cursore(), (PuntoTesto{2, 2}));
        area.undo();
        area.undo();
        QCOMPARE(area.righe().Text(), QStringLiteral("uno\r\ndue\r\ntre"));
    }

    // A change made by the program keeps the cursor on its text and the view on its lines.
    void modificheDelProgramma() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        area.resize(200, 150);
        QStringList righe;
        for (int k = 0; k < 500; ++k) righe << QString::number(k);
        area.setPlainText(righe.join(QLatin1Char('\n')));
        area.impostaCursore({300, 1});
        const int primaRiga = area.primaRigaVisibile();
        QVERIFY(primaRiga > 200 && primaRiga <= 300);
        area.righe().inserisci(10, QStringLiteral("nuova\r\naltra"));
        QCOMPARE(area.cursore(), (PuntoTesto{302, 1}));
        QCOMPARE(area.primaRigaVisibile(), primaRiga + 2);
        area.righe().setStrings(302, QStringLiteral("z"));
        QCOMPARE(area.cursore(), (PuntoTesto{302, 1}));
        area.righe().Clear();
        QCOMPARE(area.cursore(), (PuntoTesto{0, 0}));
        QCOMPARE(area.primaRigaVisibile(), 0);
    }

    void mouse() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        area.setFont(monospazio());
        area.resize(300, 200);
        area.show();
        area.setPlainText(QStringLiteral("prima riga\nseconda parola qui\nterza"));
        // A click lands where the cursor is drawn for that place.
        area.impostaCursore({1, 8});
        const QPoint dove = area.cursorRect().center();
        area.impostaCursore({0, 0});
        QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, dove);
        QCOMPARE(area.cursore(), (PuntoTesto{1, 8}));
        // Shift+click selects up to there.
        area.impostaCursore({2, 2});
        const QPoint fine = area.cursorRect().center();
        area.impostaCursore({1, 8});
        QTest::mouseClick(area.viewport(), Qt::LeftButton, Qt::ShiftModifier, fine);
        QCOMPARE(area.testoSelezionato(), QStringLiteral("parola qui\nte"));
        // A double click takes the word.
        QTest::mouseDClick(area.viewport(), Qt::LeftButton, {}, dove + QPoint(12, 0));
        QCOMPARE(area.testoSelezionato(), QStringLiteral("parola"));
    }

    // Only the lines in view are laid out: a text scrolled to a line looks as a text that
    // begins with that line.
    void disegnoDelleRigheInVista() {
        QStringList righe;
        for (int k = 0; k < 200000; ++k) righe << QStringLiteral("riga %1\tcampo").arg(k);
        AreaTesto lunga(QStringLiteral("lunga"), nullptr), corta(QStringLiteral("corta"), nullptr);
        for (AreaTesto* a : {&lunga, &corta}) {
            a->setFont(monospazio());
            a->resize(300, 200);
            a->show();
        }
        lunga.setPlainText(righe.join(QLatin1Char('\n')));
        corta.setPlainText(righe.mid(150000, 40).join(QLatin1Char('\n')));
        lunga.verticalScrollBar()->setValue(150000);
        QCOMPARE(lunga.primaRigaVisibile(), 150000);
        QCOMPARE(lunga.viewport()->grab().toImage(), corta.viewport()->grab().toImage());
        QVERIFY(lunga.verticalScrollBar()->maximum() > 199900);
        // Typed there, it lands in the buffer's line there.
        lunga.impostaCursore({150000, 0});
        QTest::keyClicks(&lunga, QStringLiteral("x"));
        QCOMPARE(lunga.righe().Strings(150000), QStringLiteral("xriga 150000\tcampo"));
    }

    void menuContestuale() {
        AreaTesto area(QStringLiteral("prova"), nullptr);
        area.show();
        area.setPlainText(QStringLiteral("testo"));
        area.selectAll();
        QStringList voci;
        QTimer::singleShot(0, [&] {
            auto* m = area.findChild<QMenu*>(QStringLiteral("MenuAreaTesto"));
            if (!m) return;
            for (QAction* a : m->actions())
                if (!a->isSeparator()) voci << a->text() + (a->isEnabled() ? "+" : "-");
            m->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), area.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(area.viewport(), &e);
        QCOMPARE(voci,
                 (QStringList{
                     "&Annulla-", "&Ripeti-", "&Taglia+", "&Copia+",
                     "&Incolla" + QString(QApplication::clipboard()->text().isEmpty() ? "-" : "+"),
                     "&Elimina+", "Seleziona &tutto+"}));
    }
};

QTEST_MAIN(TestAreaTesto)
#include "test_areatesto.moc"
