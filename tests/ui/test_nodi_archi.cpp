// Node placement, hot areas and the five data files, driven through the real controls.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTest>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "aiuto_gui.h"
#include "areatesto.h"
#include "finestre.h"
#include "incident.h"
#include "nod.h"
#include "nuov.h"
#include "semafor.h"
#include "superficiedisegno.h"

namespace {
// Opened without text mode, so CR LF pairs reach the comparison as they are on disk. A file that
// cannot be opened yields "<mancante>", which keeps it apart from one that exists but is empty.
QByteArray leggi(const QString& nome) {
    QFile f(nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<mancante>");
}

// Every line gets its CR LF, the last one included: {"a", "b"} becomes a, CR LF, b, CR LF. A
// missing final line end in a saved file therefore fails the comparison.
QByteArray righe(const QStringList& r) { return (r.join(QStringLiteral("\r\n")) + "\r\n").toLatin1(); }

// Counts the pixels whose grey value is below 128. QRect's right and bottom are the last pixels
// inside, hence the <= in both loops. There is no clipping, so r must lie wholly within the image.
int scuri(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

// Seven lines open the document. Two backslash lines and the duration follow, so the first record
// starts at index 10, which is where the tests' documento().mid(10, ...) comes from.
const QStringList Banner = {"---Quintaris---", "--Interfaccia--", "----IntGrats---", "----Dostra-----",
                            "--Tavirelo Q.--", "---------------", "***DATI RETE***"};
}  // namespace

// The windows are shared by all tests: init() resets the input fields, while buffers, counters and
// document are renewed only by nuovaRete(). Qt Test runs the slots in declaration order, and
// bufferSenzaTitolo must stay the first of them. Most tests then follow the same road: fill or
// click the controls, press a button, and compare the buffer, the document or the saved file.
class TestNodiArchi : public QObject {
    Q_OBJECT

    TMenuGEN* mw = nullptr;
    // Replaced in init() for every test and every data row, so a file saved by one row cannot
    // satisfy the next.
    std::unique_ptr<aiuto::CartellaDiLavoro> cartella;
    // Lives from initTestCase() to the end of the run. init() empties its nonRisposte list and
    // cleanup() requires it to be still empty.
    std::unique_ptr<aiuto::SorveglianzaModali> sorveglianza;

    // "Nuova Rete" as a user does it: no destination folder, the dialog saved untouched.
    void nuovaRete() {
        // Both answers are registered before the click, because the dialogs open and close while
        // the click is being handled. Registered afterwards, they would come too late.
        aiuto::rispondiModale(QStringLiteral("CartellaDiDestinazione"),
                              [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        aiuto::rispondiModale(QStringLiteral("nuova"), [](QWidget* w) {
            auto* n = static_cast<Tnuova*>(w);
            // The dialog object is reused, so its fields are set on each call. The 3600 ends up as
            // the tenth line of the document, right before the first record.
            n->cartIN->clear();
            n->cartOUT->clear();
            n->durata->setText(QStringLiteral("3600"));
            QTest::mouseClick(n->salva, Qt::LeftButton);
        });
        QTest::mouseClick(mw->NuovaRete, Qt::LeftButton);
    }

    // A click on the drawing, the node dialog answered by `compila` and "genera dati".
    void posaNodo(QPoint p, const std::function<void(TFnodi*)>& compila = {}) {
        // Set from inside the dialog's answer and checked after the click, so a click that opens
        // no dialog is reported. A QVERIFY in a helper only leaves the helper: the test is marked
        // as failed but its next lines still run.
        bool risposto = false;
        aiuto::rispondiModale(QStringLiteral("Fnodi"), [&](QWidget* w) {
            auto* d = static_cast<TFnodi*>(w);
            if (compila) compila(d);
            risposto = true;
            QTest::mouseClick(d->genera, Qt::LeftButton);
        });
        // Here p is in the drawing's own coordinates and the event goes straight to that widget,
        // even where a hot area covers it. clickFinestra() takes window coordinates instead, which
        // are larger by (128, 4).
        QTest::mouseClick(mw->disegno, Qt::LeftButton, {}, p);
        QVERIFY(risposto);
    }

    // A click where the user sees it: through the window, so whatever lies on top takes it.
    void clickFinestra(QPoint p) { QTest::mouseClick(mw->windowHandle(), Qt::LeftButton, {}, p); }

    const std::vector<AreaNodo>& aree() const { return mw->areeNodi(); }
    // Gives nullptr when no area has that number, and the last match if several do. The pointer
    // refers to an element of the window's vector, so fetch it again after anything that rebuilds
    // the areas, such as InizializzaNodi or a new network.
    const AreaNodo* area(const QString& numero) const {
        const AreaNodo* trovata = nullptr;
        for (const AreaNodo& a : aree())
            if (a.numero == numero) trovata = &a;
        return trovata;
    }
    // The area that a click at p reaches: the hot-area layer must be what lies there on top.
    const AreaNodo* presa(QPoint p) const {
        StratoAreeNodi* strato = mw->stratoAreeNodi();
        // childAt() names the topmost child at p, in window coordinates. The same p is handed to
        // areaIn() unconverted, so the layer is expected to share the window's origin.
        return mw->childAt(p) == strato ? strato->areaIn(p) : nullptr;
    }

    // After nuovaRete() each of these buffers holds the title at index 0 and the header at index
    // 1. The first data row is therefore Strings(2), and Count() is the number of rows plus two.
    ElencoRighe& nodi() { return finestre().Fnodi->nodiTXT->righe(); }
    ElencoRighe& archi() { return finestre().ContenitoreFile->ArchiTXT->righe(); }
    ElencoRighe& od() { return finestre().ContenitoreFile->matriceODTXT->righe(); }
    // The text ends with CR LF, so the split leaves one empty string at the end. Tests pick
    // records with mid() and take line counts from righe().Count().
    QStringList documento() { return mw->datirete->righe().Text().split(QStringLiteral("\r\n")); }

private slots:
    void initTestCase() {
        mw = aiuto::finestraPrincipaleMostrata();
        QVERIFY(mw);
        // Every window position in the tests rests on this offset: drawing point (50, 60) is
        // window point (178, 64). If the layout moves, this check fails first, and no test runs
        // after a failed initTestCase().
        QCOMPARE(mw->disegno->geometry().topLeft(), QPoint(128, 4));
        sorveglianza = std::make_unique<aiuto::SorveglianzaModali>();
    }

    void init() {
        cartella = std::make_unique<aiuto::CartellaDiLavoro>();
        QVERIFY(cartella->valida());
        // The default locale decides how numbers are read and written, for example the thousands
        // separator in an arc's derived columns. valoriDerivati switches to Italian for some rows,
        // so each row starts again from the C locale.
        QLocale::setDefault(QLocale::c());
        sorveglianza->nonRisposte.clear();
        mw->NodoIniziale->clear();
        mw->NodoFinale->clear();
        mw->Lunghezza->clear();
        // Speed 50 and capacity 1000 give the derived values 25 and 109. The expected arc rows of
        // the tests that leave these fields alone depend on them.
        mw->VelocitaIniziale->setText(QStringLiteral("50"));
        mw->Capacita->setText(QStringLiteral("1000"));
        mw->Corsie->setText(QStringLiteral("1"));
        mw->semaforo->setText(QStringLiteral("0"));
        mw->PrimaFase->setText(QStringLiteral("0"));
        mw->SecondaFase->setText(QStringLiteral("0"));
        mw->VeicoliProibiti->setText(QStringLiteral("00000"));
        mw->sorveglianza->setText(QStringLiteral("11111"));
        for (QLineEdit* e : {mw->NodoInizialeP, mw->NodoFinaleP, mw->FlussoP, mw->TiniTXT, mw->TfinTXT})
            e->clear();
        // The index fixes two columns of the node row: 0 gives 1 and -1, 1 gives 2 and -2, 2 gives
        // 3 and 0, 3 gives 4 and 0. The dialog keeps its last choice between tests, so it is put
        // back here.
        finestre().Fnodi->identificativoTXT->setCurrentIndex(2);
    }

    void cleanup() {
        // Restored before the check, because a failing QVERIFY2 returns at once and would leave
        // the Italian locale set.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(sorveglianza->nonRisposte.isEmpty(),
                 qPrintable(sorveglianza->nonRisposte.join(u',')));
        cartella.reset();
    }

    // Runs first, before any "Nuova Rete", while every buffer is still empty as at start-up.
    void bufferSenzaTitolo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("atteso");
        // The first number of the header counts rows and ignores node numbers: a single node
        // numbered 7 still gives 1.
        QTest::newRow("nodi") << "nodi" << "FileNodi.dat"
                              << righe({"Dati sui Nodi", "1\t1\t1", "7\t1\t2\t3\t0\t0"});
        // The nodes 4 and 5 were never placed, and the arc is stored all the same. Columns nine
        // and ten, 25 and 109, are computed from speed 50 and capacity 1000.
        QTest::newRow("archi") << "archi" << "FileArchi.dat"
                               << righe({"Dati sugli Archi", "1\t1\t1\t1\t1\t1",
                                         "1\t4\t5\t90\t50\t1000\t1\t0\t25\t109\t0\t0\t0\t0\t0\t0\t0\t0\t00000\t11111"});
        QTest::newRow("flussi") << "flussi" << "FileMatriceOD.dat"
                                << righe({"Dati sui flussi", "1\t0\t0\t1",
                                          "1\t4\t5\t300\t1\t0\t900\t1\t0\t0\t0\t0\t0\t1"});
        QTest::newRow("incidenti") << "incidenti" << "FileIncidenti.dat"
                                   << righe({"Dati sugli Incidenti", "1", "1\t3\t1\t600\t1200"});
        // The header says 0 although a row follows: declaring that there are no traffic lights
        // sets the header and leaves existing rows alone.
        QTest::newRow("semafori") << "semafori" << "FileSemafori.dat"
                                  << righe({"Dati sui Semafori", "0\t0\t0", "1\t2\t3"});
    }
    void bufferSenzaTitolo() {
        QFETCH(QString, tipo);
        QFETCH(QString, file);
        QFETCH(QByteArray, atteso);
        Finestre& f = finestre();
        // Reset by hand because nuovaRete() would put title and header into the buffers, and their
        // absence is what this test needs. With the counters at zero the new node, arc or flow
        // gets number 1.
        mw->NumNodi = mw->NumArchi = mw->NumPercorsi = 0;
        if (tipo == "nodi") {
            nodi().Clear();
            posaNodo({60, 60}, [](TFnodi* d) {
                d->numero->setText(QStringLiteral("7"));
                d->x->setText(QStringLiteral("1"));
                d->y->setText(QStringLiteral("2"));
            });
            aiuto::premi(mw, QStringLiteral("InizializzaNodi"));
        } else if (tipo == "archi") {
            archi().Clear();
            // The button is normally enabled by InizializzaNodi, a step this row leaves out.
            mw->MemorizzaArco->setEnabled(true);
            mw->NodoIniziale->setText(QStringLiteral("4"));
            mw->NodoFinale->setText(QStringLiteral("5"));
            mw->Lunghezza->setText(QStringLiteral("90"));
            aiuto::premi(mw, QStringLiteral("MemorizzaArco"));
            // Ending arc entry is what writes FileArchi.dat; storing an arc only adds to the
            // buffer.
            aiuto::premi(mw, QStringLiteral("InizializzaPercorsi"));
        } else if (tipo == "flussi") {
            od().Clear();
            mw->NodoInizialeP->setText(QStringLiteral("4"));
            mw->NodoFinaleP->setText(QStringLiteral("5"));
            mw->FlussoP->setText(QStringLiteral("300"));
            mw->TiniTXT->setText(QStringLiteral("0"));
            mw->TfinTXT->setText(QStringLiteral("900"));
            aiuto::premi(mw, QStringLiteral("MemorizzaFlusso"));
            aiuto::premi(mw, QStringLiteral("inizializzaFlussi"));
        } else if (tipo == "incidenti") {
            f.incidenti->incidentiTXT->righe().Clear();
            aiuto::rispondiModale(QStringLiteral("incidenti"), [](QWidget* w) {
                auto* d = static_cast<Tincidenti*>(w);
                d->numero->setText(QStringLiteral("1"));
                d->arco->setText(QStringLiteral("3"));
                d->corsie->setText(QStringLiteral("1"));
                d->inizio->setText(QStringLiteral("600"));
                d->fine->setText(QStringLiteral("1200"));
                // "genera" adds the row to the buffer and leaves the dialog open, then "salva"
                // writes the file. Both clicks have to happen inside this one answer.
                d->genera->click();
                d->salva->click();
            });
            aiuto::premi(mw, QStringLiteral("ImpostaIncidenti"));
        } else {
            f.semafori->semaforiTXT->righe().Clear();
            // This row goes straight into the buffer, standing in for text the user typed there
            // before any title existed.
            f.semafori->semaforiTXT->righe().Append(QStringLiteral("1\t2\t3"));
            aiuto::rispondiModale(QStringLiteral("semafori"), [](QWidget* w) {
                static_cast<Tsemafori*>(w)->noncisonosemafori->click();
            });
            aiuto::premi(mw, QStringLiteral("impostaSemafori"));
        }
        // The row made before the title is still there, under the inserted title and header.
        QCOMPARE(leggi(file), atteso);
    }

    void posizionamentoNodi() {
        nuovaRete();
        TFnodi* d = finestre().Fnodi;
        // Leftover text from an earlier node. The empty xProposto and yProposto checked below
        // prove that the dialog opens with both coordinates blank.
        d->x->setText(QStringLiteral("vecchio"));
        d->y->setText(QStringLiteral("vecchio"));
        const QPoint p(120, 80);
        // For p (120, 80) this covers x 114 to 125 and y 73 to 84, well inside the 22-pixel disc.
        // Its outline stays out, so dark pixels here can only come from the label.
        const QRect dentro(p.x() - 6, p.y() - 7, 12, 12);  // inside the disc, where the label goes
        // Each starting value is one that the checks below reject, so an answer that never ran
        // cannot pass as a good result.
        bool discoPrima = false, etichettaPrima = true;
        QString numeroProposto, xProposto = "?", yProposto = "?";
        posaNodo(p, [&](TFnodi* f) {
            // Taken while the dialog is still open: the disc must already be drawn, while the
            // label must wait for the final number, which the user can still change.
            const QImage img = mw->disegno->immagine();
            discoPrima = scuri(img, QRect(p.x() - 11, p.y() - 11, 23, 23)) > 0;
            etichettaPrima = scuri(img, dentro) > 0;
            numeroProposto = f->numero->text();
            xProposto = f->x->text();
            yProposto = f->y->text();
            f->x->setText(QStringLiteral("1.2"));
            f->y->setText(QStringLiteral("0.8"));
            f->identificativoTXT->setCurrentIndex(0);
        });
        QVERIFY(discoPrima);
        QVERIFY(!etichettaPrima);
        QCOMPARE(numeroProposto, QStringLiteral("1"));
        QCOMPARE(xProposto, QString());
        QCOMPARE(yProposto, QString());
        QVERIFY(scuri(mw->disegno->immagine(), dentro) > 0);
        // A node record takes six lines, so the second starts at index 16 and the third at 22. X
        // and Y are the clicked pixels, not the 1.2 and 0.8 typed in the dialog, which go only
        // into the node row.
        QCOMPARE(documento().mid(10, 6), QStringList({"---NODO---", "1", "X", "120", "Y", "80"}));
        QCOMPARE(nodi().Strings(2), QStringLiteral("1\t1.2\t0.8\t1\t-1\t0"));
        QCOMPARE(mw->NumNodi, 1);

        // The user's number wins over the proposed one, and the counter still counts placements.
        posaNodo({300, 210}, [&](TFnodi* f) {
            numeroProposto = f->numero->text();
            f->numero->setText(QStringLiteral("10"));
            f->identificativoTXT->setCurrentIndex(3);
        });
        QCOMPARE(numeroProposto, QStringLiteral("2"));
        QCOMPARE(documento().mid(16, 6), QStringList({"---NODO---", "10", "X", "300", "Y", "210"}));
        // The two empty columns are the coordinates left blank. The 1.2 and 0.8 of the first node
        // must not carry over.
        QCOMPARE(nodi().Strings(3), QStringLiteral("10\t\t\t4\t0\t0"));

        // Closed without "genera dati": the record and the label come all the same, no row.
        aiuto::rispondiModale(QStringLiteral("Fnodi"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
        QTest::mouseClick(mw->disegno, Qt::LeftButton, {}, QPoint(200, 300));
        // The number is 3, not 11: the proposal follows the count of placements and pays no heed
        // to the 10 typed before.
        QCOMPARE(documento().mid(22, 6), QStringList({"---NODO---", "3", "X", "200", "Y", "300"}));
        QVERIFY(scuri(mw->disegno->immagine(), QRect(194, 293, 12, 12)) > 0);
        // Title, header and two rows. The third placement added none.
        QCOMPARE(nodi().Count(), 4);

        aiuto::premi(mw, QStringLiteral("InizializzaNodi"));
        // Three nodes were placed but the header says 2, since it counts the rows in the buffer.
        QCOMPARE(leggi("FileNodi.dat"), righe({"Dati sui Nodi", "2\t1\t1", "1\t1.2\t0.8\t1\t-1\t0",
                                               "10\t\t\t4\t0\t0"}));
        QVERIFY(area(QStringLiteral("10")));
        // The area goes by the typed number. For (300, 210) its corner is 300 + 118 and 210 - 7,
        // giving (418, 203).
        QCOMPARE(area(QStringLiteral("10"))->riquadro, QRect(418, 203, 22, 22));
    }

    void areeNodi() {
        nuovaRete();
        const QList<QPoint> punti = {{50, 60}, {200, 100}, {300, 250}};
        for (QPoint p : punti) posaNodo(p);
        // Filler text and a disabled button, so that the checks after InizializzaNodi show a real
        // change and not a state that was already there.
        mw->NodoIniziale->setText(QStringLiteral("x"));
        mw->NodoFinale->setText(QStringLiteral("y"));
        mw->MemorizzaArco->setEnabled(false);
        aiuto::premi(mw, QStringLiteral("InizializzaNodi"));

        QCOMPARE(mw->modoClick(), TMenuGEN::ModoClick::Inattivo);
        QVERIFY(mw->MemorizzaArco->isEnabled());
        QCOMPARE(mw->NodoIniziale->text(), QString());
        QCOMPARE(mw->NodoFinale->text(), QString());
        QCOMPARE(aree().size(), 3);
        QCOMPARE(mw->stratoAreeNodi()->cursor().shape(), Qt::PointingHandCursor);
        for (int i = 0; i < 3; ++i) {
            const AreaNodo* a = area(QString::number(i + 1));
            QVERIFY(a);
            // In the drawing the disc's box starts at (x - 10, y - 11). Adding the offset (128, 4)
            // gives (x + 118, y - 7), so point (50, 60) has its area at (168, 53).
            QCOMPARE(a->riquadro, QRect(punti[i].x() + 118, punti[i].y() - 7, 22, 22));
            // Above the drawing: a click on the disc reaches the area, and only on the area.
            QCOMPARE(presa(punti[i] + QPoint(128, 4)), a);
            // Both corner pixels belong to the area, since bottomRight() is the last pixel inside.
            // One pixel further out, as the next two checks show, the drawing itself must be on
            // top.
            QCOMPARE(presa(a->riquadro.topLeft()), a);
            QCOMPARE(presa(a->riquadro.bottomRight()), a);
            QCOMPARE(mw->childAt(a->riquadro.topLeft() - QPoint(1, 0)), mw->disegno);
            QCOMPARE(mw->childAt(a->riquadro.bottomRight() + QPoint(0, 1)), mw->disegno);
        }

        // Idle: a click away from every area places nothing.
        const int righeDoc = mw->datirete->righe().Count();
        // Drawing point (400, 400), far from the three nodes. Once the nodes are saved, such a
        // click must add neither a document line nor a node.
        clickFinestra(QPoint(128 + 400, 4 + 400));
        QCOMPARE(mw->datirete->righe().Count(), righeDoc);
        QCOMPARE(mw->NumNodi, 3);

        // Start, end, then the end again.
        clickFinestra(area("1")->riquadro.center());
        clickFinestra(area("2")->riquadro.center());
        QCOMPARE(mw->NodoIniziale->text(), QStringLiteral("1"));
        QCOMPARE(mw->NodoFinale->text(), QStringLiteral("2"));
        // With both fields filled, a further pick replaces the end node and keeps the start.
        clickFinestra(area("3")->riquadro.center());
        QCOMPARE(mw->NodoIniziale->text(), QStringLiteral("1"));
        QCOMPARE(mw->NodoFinale->text(), QStringLiteral("3"));

        // A second save does not stack a second set.
        aiuto::premi(mw, QStringLiteral("InizializzaNodi"));
        QCOMPARE(aree().size(), 3);

        // Arc entry over: picks go to the path fields.
        aiuto::premi(mw, QStringLiteral("InizializzaPercorsi"));
        // The same areas serve both phases, and what changes is the pair of fields they fill.
        // NodoIniziale, which held 1, has to be empty afterwards: the switch cleared it and these
        // picks did not refill it.
        clickFinestra(area("3")->riquadro.center());
        clickFinestra(area("1")->riquadro.center());
        QCOMPARE(mw->NodoInizialeP->text(), QStringLiteral("3"));
        QCOMPARE(mw->NodoFinaleP->text(), QStringLiteral("1"));
        QCOMPARE(mw->NodoIniziale->text(), QString());

        // A new network leaves no area of the old one: a click on an old node places a node.
        nuovaRete();
        QCOMPARE(aree().size(), 0);
        bool dialogo = false;
        aiuto::rispondiModale(QStringLiteral("Fnodi"), [&](QWidget* w) {
            dialogo = true;
            static_cast<QDialog*>(w)->reject();
        });
        clickFinestra(punti[0] + QPoint(128, 4));
        QVERIFY(dialogo);
        // The new network starts from a clean document, with this record at index 10 and the
        // numbering back at 1.
        QCOMPARE(documento().mid(10, 6), QStringList({"---NODO---", "1", "X", "50", "Y", "60"}));
    }

    void areeSovrapposte() {
        nuovaRete();
        posaNodo({100, 100});
        posaNodo({112, 104});
        aiuto::premi(mw, QStringLiteral("InizializzaNodi"));
        // The point (236, 106) lies in both areas: the first spans x 218 to 239 and y 93 to 114,
        // the second x 230 to 251 and y 97 to 118. The node placed later must win, for the lookup
        // and for a real click.
        const QPoint comune(100 + 128 + 8, 100 + 4 + 2);
        QVERIFY(area("1")->riquadro.contains(comune));
        QVERIFY(area("2")->riquadro.contains(comune));
        QCOMPARE(presa(comune), area("2"));
        clickFinestra(comune);
        QCOMPARE(mw->NodoIniziale->text(), QStringLiteral("2"));
    }

    void valoriDerivati_data() {
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("italiano");
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("k");
        // The rows agree with s = v / 2 and k close to 5.437 * c / v, each rounded to a whole
        // number. Speed 50 and capacity 1000 give 25 and 108.7, written as 109.
        QTest::newRow("iniziali") << "50" << "1000" << false << "25" << "109";
        QTest::newRow("60 e 1800") << "60" << "1800" << false << "30" << "163";
        // Exact halves go to the even neighbour: 25 / 2 = 12.5 becomes 12, while 35 / 2 = 17.5 in
        // the next row becomes 18. Ordinary rounding would turn the first into 13.
        QTest::newRow("12,5 al pari") << "25" << "1000" << false << "12" << "217";
        QTest::newRow("17,5 al pari") << "35" << "1000" << false << "18" << "155";
        // 2175 takes the Italian thousands separator, a point, and is written as 2.175. It is not
        // a decimal fraction.
        QTest::newRow("migliaia") << "50" << "20000" << true << "25" << "2.175";
        // A result of zero is written as an empty column, not as "0". The next row gets there by
        // rounding: 1 / 2 = 0.5 goes to the even 0, so s is empty.
        QTest::newRow("capacità 0") << "50" << "0" << false << "25" << "";
        QTest::newRow("velocità 1") << "1" << "1000" << true << "" << "5.437";
        QTest::newRow("negativa") << "-50" << "1000" << false << "-25" << "-109";
        // The comma is read as a decimal separator in this locale. 50.5 / 2 = 25.25 gives 25, and
        // the larger speed lowers k from 109 to 108.
        QTest::newRow("decimale italiano") << "50,5" << "1000" << true << "25" << "108";
    }
    void valoriDerivati() {
        QFETCH(QString, v);
        QFETCH(QString, c);
        QFETCH(bool, italiano);
        QFETCH(QString, s);
        QFETCH(QString, k);
        nuovaRete();
        if (italiano) QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        mw->NodoIniziale->setText(QStringLiteral("1"));
        mw->NodoFinale->setText(QStringLiteral("2"));
        mw->VelocitaIniziale->setText(v);
        mw->Capacita->setText(c);
        // An empty string means that no error was reported. Without this check a failed store
        // would show up only as a missing row further down.
        QCOMPARE(aiuto::attendiErrore([this] { aiuto::premi(mw, QStringLiteral("MemorizzaArco")); }),
                 QString());
        const QStringList campi = archi().Strings(2).split(u'\t');
        QCOMPARE(campi.size(), 20);
        QCOMPARE(campi[8], s);
        QCOMPARE(campi[9], k);
    }

    void memorizzaArco() {
        nuovaRete();
        posaNodo({100, 100});
        posaNodo({300, 100});
        aiuto::premi(mw, QStringLiteral("InizializzaNodi"));
        const QImage primo = mw->disegno->immagine();
        // (200, 100) is halfway between the two nodes, clear of both discs. White now and pure
        // blue after storing shows that the arc line was drawn.
        QCOMPARE(QColor(primo.pixel(200, 100)), QColor(Qt::white));
        mw->NodoIniziale->setText(QStringLiteral("1"));
        mw->NodoFinale->setText(QStringLiteral("2"));
        mw->Lunghezza->setText(QStringLiteral("350"));
        mw->VelocitaIniziale->setText(QStringLiteral("60"));
        mw->Capacita->setText(QStringLiteral("1800"));
        mw->Corsie->setText(QStringLiteral("2"));
        mw->semaforo->setText(QStringLiteral("3"));
        mw->PrimaFase->setText(QStringLiteral("4"));
        mw->SecondaFase->setText(QStringLiteral("5"));
        mw->VeicoliProibiti->setText(QStringLiteral("00100"));
        mw->sorveglianza->setText(QStringLiteral("10101"));
        aiuto::premi(mw, QStringLiteral("MemorizzaArco"));

        QCOMPARE(mw->NumArchi, 1);
        // Two node records of six lines each come first, so the arc record starts at 10 + 12 = 22.
        QCOMPARE(documento().mid(22, 6),
                 QStringList({"---ARCO---", "1", "nodo iniziale", "1", "nodo finale", "2"}));
        // Twenty columns: number, start, end, length, speed, capacity, lanes, a 0, the derived 30
        // and 163, five zeros, then traffic light, the two phases, and the two flag strings with
        // their leading zeros kept.
        QCOMPARE(archi().Strings(2), QStringLiteral("1\t1\t2\t350\t60\t1800\t2\t0\t30\t163\t0\t0\t0\t0\t0\t3\t4\t5\t00100\t10101"));
        QCOMPARE(QColor(mw->disegno->immagine().pixel(200, 100)), QColor(0, 0, 255));
        // Only the arc's own fields are emptied; the parameters stay for the next arc.
        QCOMPARE(mw->NodoIniziale->text(), QString());
        QCOMPARE(mw->NodoFinale->text(), QString());
        QCOMPARE(mw->Lunghezza->text(), QString());
        QCOMPARE(mw->VelocitaIniziale->text(), QStringLiteral("60"));
        QCOMPARE(mw->sorveglianza->text(), QStringLiteral("10101"));

        mw->NodoIniziale->setText(QStringLiteral("2"));
        mw->NodoFinale->setText(QStringLiteral("1"));
        aiuto::premi(mw, QStringLiteral("MemorizzaArco"));
        QCOMPARE(documento().mid(28, 6),
                 QStringList({"---ARCO---", "2", "nodo iniziale", "2", "nodo finale", "1"}));
        // Length was emptied by the previous store and not typed again. The arc is accepted and
        // the column stays empty.
        QVERIFY(archi().Strings(3).startsWith(QStringLiteral("2\t2\t1\t\t60\t")));

        // The same pair of nodes as the first arc: duplicates are not rejected or merged, and this
        // one becomes number 3.
        mw->NodoIniziale->setText(QStringLiteral("1"));
        mw->NodoFinale->setText(QStringLiteral("2"));
        aiuto::premi(mw, QStringLiteral("MemorizzaArco"));
        aiuto::premi(mw, QStringLiteral("InizializzaPercorsi"));
        QVERIFY(!mw->MemorizzaArco->isEnabled());
        QCOMPARE(leggi("FileArchi.dat"),
                 righe({"Dati sugli Archi", "3\t1\t1\t1\t1\t1",
                        "1\t1\t2\t350\t60\t1800\t2\t0\t30\t163\t0\t0\t0\t0\t0\t3\t4\t5\t00100\t10101",
                        "2\t2\t1\t\t60\t1800\t2\t0\t30\t163\t0\t0\t0\t0\t0\t3\t4\t5\t00100\t10101",
                        "3\t1\t2\t\t60\t1800\t2\t0\t30\t163\t0\t0\t0\t0\t0\t3\t4\t5\t00100\t10101"}));
    }

    void arcoFallito_data() {
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("velocità") << "abc" << "1000" << "'abc' is not a valid floating point value.";
        QTest::newRow("velocità vuota") << "" << "1000" << "'' is not a valid floating point value.";
        QTest::newRow("capacità") << "50" << "mille" << "'mille' is not a valid floating point value.";
        // Zero is a valid number, so it passes the conversion and fails only in the division for
        // the derived value. It needs its own row because the message differs.
        QTest::newRow("velocità 0") << "0" << "1000" << "Floating point division by zero.";
    }
    void arcoFallito() {
        QFETCH(QString, v);
        QFETCH(QString, c);
        QFETCH(QString, messaggio);
        nuovaRete();
        posaNodo({100, 100});
        posaNodo({300, 100});
        mw->NodoIniziale->setText(QStringLiteral("1"));
        mw->NodoFinale->setText(QStringLiteral("2"));
        mw->Lunghezza->setText(QStringLiteral("350"));
        // One good arc goes in first, so "nothing changed" is checked against a non-empty buffer
        // and a counter at 1.
        aiuto::premi(mw, QStringLiteral("MemorizzaArco"));
        mw->NodoIniziale->setText(QStringLiteral("2"));
        mw->NodoFinale->setText(QStringLiteral("1"));
        mw->Lunghezza->setText(QStringLiteral("120"));
        mw->VelocitaIniziale->setText(v);
        mw->Capacita->setText(c);
        // Taken after the bad values are typed and just before the press, so any later difference
        // comes from the failed store alone.
        const QString doc = mw->datirete->righe().Text(), buffer = archi().Text();
        const QImage disegno = mw->disegno->immagine();

        QCOMPARE(aiuto::attendiErrore([this] { aiuto::premi(mw, QStringLiteral("MemorizzaArco")); }),
                 messaggio);
        // A failed store must leave no trace in counter, document, buffer or drawing. Conversion
        // and division therefore have to come before the first change of state; numbering or
        // drawing earlier would break these checks.
        QCOMPARE(mw->NumArchi, 1);
        QCOMPARE(mw->datirete->righe().Text(), doc);
        QCOMPARE(archi().Text(), buffer);
        QVERIFY(mw->disegno->immagine() == disegno);
        // The fields are emptied only on success, so the user can correct the wrong value without
        // entering the arc again.
        QCOMPARE(mw->NodoIniziale->text(), QStringLiteral("2"));
        QCOMPARE(mw->NodoFinale->text(), QStringLiteral("1"));
        QCOMPARE(mw->Lunghezza->text(), QStringLiteral("120"));

        // Corrected, the arc is stored once, with the next number.
        mw->VelocitaIniziale->setText(QStringLiteral("50"));
        mw->Capacita->setText(QStringLiteral("1000"));
        aiuto::premi(mw, QStringLiteral("MemorizzaArco"));
        QCOMPARE(mw->NumArchi, 2);
        QCOMPARE(archi().Count(), 4);
        QVERIFY(archi().Strings(3).startsWith(QStringLiteral("2\t2\t1\t120\t")));
    }

    void flussi() {
        nuovaRete();
        mw->NodoInizialeP->setText(QStringLiteral("1"));
        mw->NodoFinaleP->setText(QStringLiteral("4"));
        mw->FlussoP->setText(QStringLiteral("600"));
        mw->TiniTXT->setText(QStringLiteral("0"));
        mw->TfinTXT->setText(QStringLiteral("3600"));
        aiuto::premi(mw, QStringLiteral("MemorizzaFlusso"));
        // The row holds number, start, end, flow, a 1, the time window 0 to 3600, and fixed values
        // after it. No node was placed in this test, so the flow is stored without its nodes
        // existing.
        QCOMPARE(od().Strings(2), QStringLiteral("1\t1\t4\t600\t1\t0\t3600\t1\t0\t0\t0\t0\t0\t1"));
        // A path record has eight lines, two more than a node or arc record, because it also
        // carries the assigned flow. The time window goes only into the row.
        QCOMPARE(documento().mid(10, 8), QStringList({"---PERCORSO---", "1", "nodo iniziale", "1",
                                                      "nodo finale", "4", "Flss Assegn", "600"}));
        QCOMPARE(mw->NodoInizialeP->text(), QString());
        QCOMPARE(mw->NodoFinaleP->text(), QString());
        QCOMPARE(mw->FlussoP->text(), QString());
        QCOMPARE(mw->TiniTXT->text(), QStringLiteral("0"));
        QCOMPARE(mw->TfinTXT->text(), QStringLiteral("3600"));

        // The kept time window goes into the next flow.
        mw->NodoInizialeP->setText(QStringLiteral("1"));
        mw->NodoFinaleP->setText(QStringLiteral("4"));
        mw->FlussoP->setText(QStringLiteral("200"));
        aiuto::premi(mw, QStringLiteral("MemorizzaFlusso"));
        aiuto::premi(mw, QStringLiteral("inizializzaFlussi"));
        // The same pair with another flow stays a separate row numbered 2, and the header counts
        // both.
        QCOMPARE(leggi("FileMatriceOD.dat"),
                 righe({"Dati sui flussi", "2\t0\t0\t1", "1\t1\t4\t600\t1\t0\t3600\t1\t0\t0\t0\t0\t0\t1",
                        "2\t1\t4\t200\t1\t0\t3600\t1\t0\t0\t0\t0\t0\t1"}));
        QCOMPARE(mw->NumPercorsi, 2);
    }

    void semafori() {
        nuovaRete();
        Tsemafori* d = finestre().semafori;
        aiuto::rispondiModale(QStringLiteral("semafori"),
                              [d](QWidget*) { QTest::mouseClick(d->noncisonosemafori, Qt::LeftButton); });
        aiuto::premi(mw, QStringLiteral("impostaSemafori"));
        QCOMPARE(leggi("FileSemafori.dat"), QByteArray("Dati sui Semafori\r\n0\t0\t0\r\n"));
        QVERIFY(!d->isVisible());

        // A typed header is replaced, typed rows stay; "salva dati" writes the buffer as it is.
        d->semaforiTXT->setPlainText(QStringLiteral("Dati sui Semafori\n3\t1\t1\n1\t2\t3\n"));
        aiuto::rispondiModale(QStringLiteral("semafori"),
                              [d](QWidget*) { QTest::mouseClick(d->noncisonosemafori, Qt::LeftButton); });
        aiuto::premi(mw, QStringLiteral("impostaSemafori"));
        QCOMPARE(leggi("FileSemafori.dat"), righe({"Dati sui Semafori", "0\t0\t0", "1\t2\t3"}));
        // This header claims 5 with no row below it. "salva dati" must keep that 5, whereas the
        // other button would turn it into zeros.
        d->semaforiTXT->setPlainText(QStringLiteral("Dati sui Semafori\n5\t1\t1\n"));
        aiuto::rispondiModale(QStringLiteral("semafori"),
                              [d](QWidget*) { QTest::mouseClick(d->salva, Qt::LeftButton); });
        aiuto::premi(mw, QStringLiteral("impostaSemafori"));
        QCOMPARE(leggi("FileSemafori.dat"), righe({"Dati sui Semafori", "5\t1\t1"}));
    }

    void incidenti() {
        nuovaRete();
        Tincidenti* d = finestre().incidenti;
        bool aperto = false;
        int righeDopoDue = 0;
        aiuto::rispondiModale(QStringLiteral("incidenti"), [&](QWidget*) {
            d->numero->setText(QStringLiteral("1"));
            d->arco->setText(QStringLiteral("3"));
            d->corsie->setText(QStringLiteral("1"));
            d->inizio->setText(QStringLiteral("600"));
            d->fine->setText(QStringLiteral("1200"));
            // Two presses on unchanged fields: the dialog must stay open, keep its fields and add
            // a second, identical row. Title, header and two rows make the 4 lines counted below.
            QTest::mouseClick(d->genera, Qt::LeftButton);
            QTest::mouseClick(d->genera, Qt::LeftButton);
            aperto = d->isVisible();
            righeDopoDue = d->incidentiTXT->righe().Count();
            QTest::mouseClick(d->salva, Qt::LeftButton);
        });
        aiuto::premi(mw, QStringLiteral("ImpostaIncidenti"));
        QVERIFY(aperto);
        QCOMPARE(righeDopoDue, 4);
        QCOMPARE(d->numero->text(), QStringLiteral("1"));
        QCOMPARE(leggi("FileIncidenti.dat"),
                 righe({"Dati sugli Incidenti", "2", "1\t3\t1\t600\t1200", "1\t3\t1\t600\t1200"}));

        aiuto::rispondiModale(QStringLiteral("incidenti"),
                              [d](QWidget*) { QTest::mouseClick(d->noncisonoincidenti, Qt::LeftButton); });
        aiuto::premi(mw, QStringLiteral("ImpostaIncidenti"));
        // Only the header drops to 0, and both rows stay in the buffer and in the file.
        QCOMPARE(leggi("FileIncidenti.dat"),
                 righe({"Dati sugli Incidenti", "0", "1\t3\t1\t600\t1200", "1\t3\t1\t600\t1200"}));
    }

    // The whole road of a small network, by clicks, against the documented example.
    void stradaCompleta() {
        // nuovaRete() also has to empty the traffic light and incident buffers. Rows left by the
        // tests above would otherwise appear in the last two files, which must hold title and
        // header only.
        nuovaRete();
        posaNodo({120, 80}, [](TFnodi* d) {
            d->x->setText(QStringLiteral("0"));
            d->y->setText(QStringLiteral("0"));
            d->identificativoTXT->setCurrentIndex(0);
        });
        posaNodo({300, 210}, [](TFnodi* d) {
            d->x->setText(QStringLiteral("1.2"));
            d->y->setText(QStringLiteral("0.8"));
            d->identificativoTXT->setCurrentIndex(1);
        });
        // The buttons get real mouse clicks at their position, so a disabled one ignores them. The
        // order matters: saving the nodes creates the areas to pick from, and ending arc entry
        // sends the picks to the path fields.
        QTest::mouseClick(mw->InizializzaNodi, Qt::LeftButton);
        clickFinestra(area("1")->riquadro.center());
        clickFinestra(area("2")->riquadro.center());
        // keyClicks() adds to the text already there, so this relies on init() having emptied the
        // field. The same goes for the flow and the two times below.
        QTest::keyClicks(mw->Lunghezza, QStringLiteral("220"));
        QTest::mouseClick(mw->MemorizzaArco, Qt::LeftButton);
        QTest::mouseClick(mw->InizializzaPercorsi, Qt::LeftButton);
        clickFinestra(area("1")->riquadro.center());
        clickFinestra(area("2")->riquadro.center());
        QTest::keyClicks(mw->FlussoP, QStringLiteral("800"));
        QTest::keyClicks(mw->TiniTXT, QStringLiteral("0"));
        QTest::keyClicks(mw->TfinTXT, QStringLiteral("3600"));
        QTest::mouseClick(mw->MemorizzaFlusso, Qt::LeftButton);
        QTest::mouseClick(mw->inizializzaFlussi, Qt::LeftButton);
        aiuto::rispondiModale(QStringLiteral("semafori"), [](QWidget* w) {
            QTest::mouseClick(static_cast<Tsemafori*>(w)->noncisonosemafori, Qt::LeftButton);
        });
        QTest::mouseClick(mw->impostaSemafori, Qt::LeftButton);
        aiuto::rispondiModale(QStringLiteral("incidenti"), [](QWidget* w) {
            QTest::mouseClick(static_cast<Tincidenti*>(w)->noncisonoincidenti, Qt::LeftButton);
        });
        QTest::mouseClick(mw->ImpostaIncidenti, Qt::LeftButton);

        const QStringList attese = Banner + QStringList{"\\", "\\", "3600",
            "---NODO---", "1", "X", "120", "Y", "80",
            "---NODO---", "2", "X", "300", "Y", "210",
            "---ARCO---", "1", "nodo iniziale", "1", "nodo finale", "2",
            "---PERCORSO---", "1", "nodo iniziale", "1", "nodo finale", "2", "Flss Assegn", "800"};
        // Checks the expected list itself: 7 banner lines, 3 more, two nodes of 6, an arc of 6 and
        // a path of 8 make 36. A slip in the list is then not blamed on the program.
        QCOMPARE(attese.size(), 36);
        QCOMPARE(mw->datirete->righe().Count(), 36);
        QCOMPARE(mw->datirete->righe().Text(), attese.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // Type indexes 0 and 1 give the pairs 1, -1 and 2, -2. The coordinates are the typed ones,
        // while the document above holds the clicked pixels.
        QCOMPARE(leggi("FileNodi.dat"), righe({"Dati sui Nodi", "2\t1\t1", "1\t0\t0\t1\t-1\t0",
                                               "2\t1.2\t0.8\t2\t-2\t0"}));
        QCOMPARE(leggi("FileArchi.dat"),
                 righe({"Dati sugli Archi", "1\t1\t1\t1\t1\t1",
                        "1\t1\t2\t220\t50\t1000\t1\t0\t25\t109\t0\t0\t0\t0\t0\t0\t0\t0\t00000\t11111"}));
        QCOMPARE(leggi("FileMatriceOD.dat"), righe({"Dati sui flussi", "1\t0\t0\t1",
                                                    "1\t1\t2\t800\t1\t0\t3600\t1\t0\t0\t0\t0\t0\t1"}));
        QCOMPARE(leggi("FileSemafori.dat"), righe({"Dati sui Semafori", "0\t0\t0"}));
        QCOMPARE(leggi("FileIncidenti.dat"), righe({"Dati sugli Incidenti", "0"}));
    }
};

// Provides main() with the application object that widgets need. Because the Q_OBJECT class is
// defined in a .cpp file, its moc output has to be included below it.
QTEST_MAIN(TestNodiArchi)
#include "test_nodi_archi.moc"
