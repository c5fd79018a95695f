// The line rules of the text buffer over a text area's own document, and typing that reaches
// the buffer at once.
#include <QPlainTextEdit>
#include <QTest>

#include "../core/casi_righe.h"
#include "areatesto.h"
#include "pezzidocumento.h"

class TestPezziDocumento : public QObject {
    Q_OBJECT

private slots:
    void righe_data() {
        CasiRighe::aggiungiColonne();
        CasiRighe::aggiungiCasi();
    }
    void righe() {
        QPlainTextEdit area;
        ElencoRighe e(std::make_unique<PezziDocumento>(area.document()));
        CasiRighe::esegui(e);
        // What the buffer holds is what the area shows.
        QCOMPARE(area.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")), e.Text());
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
        // A soft break (Shift+Enter) does not split the line.
        area.moveCursor(QTextCursor::End);
        QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&area, QStringLiteral("y"));
        QCOMPARE(e.Count(), 4);
        QCOMPARE(e.Strings(3).size(), 3);
        QVERIFY(e.Strings(3).startsWith(QLatin1Char('x')) && e.Strings(3).endsWith(QLatin1Char('y')));
        // And code that appends shows in the area.
        e.Append(QStringLiteral("dal codice"));
        QVERIFY(area.toPlainText().endsWith(QStringLiteral("\ndal codice")));
    }
};

QTEST_MAIN(TestPezziDocumento)
#include "test_pezzidocumento.moc"
