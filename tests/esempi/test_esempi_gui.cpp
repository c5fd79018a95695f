// Each example through the windows, as its LEGGIMI.txt tells a user: "Apri Rete" in the
// example's folder, "8. Avvia" with the real morvelin-batch and intgrats, "9. Mostra Risultati".
#include <QFile>
#include <QLocale>
#include <QTest>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "aiuto_gui.h"
#include "areatesto.h"
#include "esempio.h"
#include "finestre.h"
#include "incident.h"
#include "nod.h"
#include "nuov.h"
#include "rapporto_esempi.h"
#include "risultat.h"
#include "semafor.h"
#include "superficiedisegno.h"

namespace {
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
}
}  // namespace

class TestEsempiGui : public QObject {
    Q_OBJECT

    TMenuGEN* mw = nullptr;
    std::unique_ptr<aiuto::SorveglianzaModali> sorveglianza;

  private slots:
    void initTestCase() {
        mw = aiuto::finestraPrincipaleMostrata();
        QVERIFY(mw);
        sorveglianza = std::make_unique<aiuto::SorveglianzaModali>();
        // The batch finds the intgrats just built before any other; its console stays here.
        qputenv("PATH", QByteArray(CARTELLA_BIN) + ':' + qgetenv("PATH"));
        qunsetenv("DISPLAY");
    }

    void cleanup() {
        QVERIFY2(sorveglianza->nonRisposte.isEmpty(),
                 qPrintable(sorveglianza->nonRisposte.join(u',')));
    }

    void strada_data() {
        QTest::addColumn<int>("indice");
        const QList<Esempio> esempi = esempiMorvelin();
        for (int i = 0; i < esempi.size(); ++i) QTest::newRow(qPrintable(esempi[i].cartella)) << i;
    }

    void strada() {
        QFETCH(int, indice);
        const Esempio e = esempiMorvelin().at(indice);
        aiuto::CartellaDiLavoro cartella;
        QVERIFY(cartella.valida());
        const QDir origine(QDir(QStringLiteral(CARTELLA_ESEMPI)).filePath(e.cartella));
        for (const QString& nome : origine.entryList(QDir::Files))
            QVERIFY(QFile::copy(origine.filePath(nome), cartella.file(nome)));

        // "Apri Rete" on the example's network file.
        aiuto::rispondiModale(QStringLiteral("DialogoApri"),
                              [&](QWidget* w) { aiuto::accettaFile(w, cartella.file(e.rete)); });
        const QString errore =
            aiuto::attendiErrore([this] { aiuto::premi(mw, QStringLiteral("ApriRete")); });
        QCOMPARE(errore, QString());
        QCOMPARE(mw->NumNodi, e.nodi.size());
        QCOMPARE(mw->NumArchi, e.archi.size());
        QCOMPARE(mw->NumPercorsi, e.flussi.size());
        // The workflow stands where flows are entered, and the two files that the open writes
        // again come out as they were: the example's headers agree with the windows' own.
        QVERIFY(!mw->MemorizzaArco->isEnabled());
        for (const QString& nome : {FileDati::Nodi, FileDati::Archi})
            QVERIFY2(leggi(cartella.file(nome)) == leggi(origine.filePath(nome)), qPrintable(nome));
        Finestre& f = finestre();
        QCOMPARE(f.nuova->durata->text(), e.durata);
        QCOMPARE(f.semafori->semaforiTXT->righe().comeByte(),
                 leggi(origine.filePath(FileDati::Semafori)));
        QCOMPARE(f.incidenti->incidentiTXT->righe().comeByte(),
                 leggi(origine.filePath(FileDati::Incidenti)));

        // "8. Avvia": the batch runs intgrats in the working folder and deletes itself.
        QTest::mouseClick(mw->Avvia, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("Risultat.txt")) &&
                                     !QFile::exists(QStringLiteral("avvio.bat")),
                                 120000);

        // "9. Mostra Risultati" shows the report; closing it removes the outputs.
        QString mostrato;
        aiuto::rispondiModale(QStringLiteral("Risultati"), [&](QWidget* w) {
            mostrato = f.Risultati->risultatiTXT->righe().Text();
            static_cast<QDialog*>(w)->reject();
        });
        aiuto::premi(mw, QStringLiteral("MostraRisultati"));
        QVERIFY(!QFile::exists(QStringLiteral("Risultat.txt")));
        const RapportoLetto r = leggiRapporto(mostrato);
        QVERIFY2(r.riconosciuto, qPrintable(mostrato.left(200)));
        QVERIFY2(completo(r), qPrintable(r.errori.join(u'\n')));
        QVERIFY2(r.scartate.isEmpty(), qPrintable(r.scartate.join(u'\n')));
        QCOMPARE(r.archi.size(), size_t(e.archi.size()));
        const QString leggimi =
            QString::fromUtf8(leggi(origine.filePath(QStringLiteral("LEGGIMI.txt"))));
        for (const QString& a : r.avvisi)
            QVERIFY2(leggimi.contains(a), qPrintable(QStringLiteral("not in LEGGIMI.txt: ") + a));
    }
};

QTEST_MAIN(TestEsempiGui)
#include "test_esempi_gui.moc"
