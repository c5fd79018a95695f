// A city-sized network through the real windows, offscreen: "Apri Rete", a repaint, "1. Salva
// file Nodi", a click on a node, "2. Memorizza Arco", typing in the document, "Salva Rete" and
// "Nuova Rete", each timed, beside reading and splitting the same file once, and the memory the
// open adds. Fixed seed. --breve runs a small network for CI; --confronto-qt adds the figures of
// a QPlainTextEdit given the same document.
#include <malloc.h>
#include <time.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "areatesto.h"
#include "aspetto.h"
#include "documentorete.h"
#include "esegui.h"
#include "filedati.h"
#include "finestre.h"
#include "nod.h"
#include "numeri.h"
#include "nuov.h"
#include "superficiedisegno.h"

namespace {
QElapsedTimer orologio;
double ms() { return double(orologio.nsecsElapsed()) / 1e6; }
// The GUI thread's own processor time: on a busy machine it tells the work from the waiting.
double cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
struct Tempo {
    double ms = 0, cpu = 0;
};
Tempo adesso() { return {ms(), cpu()}; }
Tempo dal(const Tempo& t) { return {ms() - t.ms, cpu() - t.cpu}; }

long kbMemoria(const char* voce) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& riga : f.readAll().split('\n'))
        if (riga.startsWith(voce))
            return riga.mid(int(qstrlen(voce))).trimmed().split(' ')[0].toLong();
    return -1;
}

// Answers the next window called `nome` as soon as it is shown, and notes when it showed up and
// when it was answered, so that the time a user spends in a dialog is left out of the figures.
struct Risposta {
    Tempo mostrata, data;
};
class Risponditore : public QObject {
  public:
    Risponditore(const QString& nome, std::function<void(QWidget*)> azione, Risposta* r)
        : nome_(nome), azione_(std::move(azione)), r_(r) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == nome_ &&
            static_cast<QWidget*>(o)->isWindow()) {
            qApp->removeEventFilter(this);
            r_->mostrata = adesso();
            auto* w = static_cast<QWidget*>(o);
            QTimer::singleShot(0, w, [this, w] {
                azione_(w);
                r_->data = adesso();
                deleteLater();
            });
        }
        return false;
    }

  private:
    QString nome_;
    std::function<void(QWidget*)> azione_;
    Risposta* r_;
};

Risposta* rispondi(const QString& nome, std::function<void(QWidget*)> azione) {
    auto* r = new Risposta;
    new Risponditore(nome, std::move(azione), r);
    return r;
}

void accettaFile(QWidget* w, const QString& percorso) {
    auto* d = static_cast<QFileDialog*>(w);
    d->selectFile(percorso);
    if (auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nome->setText(percorso);
    static_cast<QDialog*>(d)->accept();
}
void rifiuta(QWidget* w) { static_cast<QDialog*>(w)->reject(); }

struct Rete {
    int nodi, archi, flussi;
};

// A jittered grid of nodes joined to their grid neighbours, as a city's streets are, and
// random origin-destination flows; the six input files beside it.
QPoint scriviRete(const Rete& r, QSize area, const QString& drs) {
    QRandomGenerator caso(20250611);
    const int colonne = int(std::ceil(std::sqrt(double(r.nodi))));
    const int righe = (r.nodi + colonne - 1) / colonne;
    const double dx = double(area.width() - 40) / colonne, dy = double(area.height() - 40) / righe;
    ElencoRighe testo, nodi, archi, od;
    DocumentoRete doc(testo);
    doc.aggiungiBanner();
    doc.aggiungiRigheSimulazione({}, {}, QStringLiteral("3600"));
    FileDati::reimposta(nodi, FileDati::TitoloNodi);
    FileDati::reimposta(archi, FileDati::TitoloArchi);
    FileDati::reimposta(od, FileDati::TitoloFlussi);
    std::vector<QPoint> pos(size_t(r.nodi));
    for (int n = 0; n < r.nodi; ++n) {
        pos[size_t(n)] = QPoint(20 + int((n % colonne) * dx) + caso.bounded(int(dx / 2) + 1),
                                20 + int((n / colonne) * dy) + caso.bounded(int(dy / 2) + 1));
        const QString numero = QString::number(n + 1);
        doc.aggiungiNodo(numero, pos[size_t(n)].x(), pos[size_t(n)].y());
        nodi.Append(FileDati::rigaNodo({numero, QString::number(pos[size_t(n)].x() / 100.0),
                                        QString::number(pos[size_t(n)].y() / 100.0),
                                        QStringLiteral("4 intermedio")}));
    }
    std::vector<std::pair<int, int>> coppie;
    for (int n = 0; n < r.nodi; ++n) {
        if ((n + 1) % colonne && n + 1 < r.nodi)
            coppie.push_back({n, n + 1}), coppie.push_back({n + 1, n});
        if (n + colonne < r.nodi)
            coppie.push_back({n, n + colonne}), coppie.push_back({n + colonne, n});
    }
    for (size_t k = coppie.size(); k > 1; --k)
        std::swap(coppie[k - 1], coppie[caso.bounded(quint32(k))]);
    coppie.resize(std::min(coppie.size(), size_t(r.archi)));
    const auto derivati = FileDati::calcolaDerivati(QStringLiteral("50"), QStringLiteral("1000"));
    int a = 0;
    for (auto [da, verso] : coppie) {
        const QString s = QString::number(da + 1), e = QString::number(verso + 1);
        doc.aggiungiArco(++a, s, e);
        archi.Append(FileDati::rigaArco(
            a,
            {s, e, QStringLiteral("120"), QStringLiteral("50"), QStringLiteral("1000"),
             QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
             QStringLiteral("00000"), QStringLiteral("11111")},
            derivati));
    }
    for (int f = 1; f <= r.flussi; ++f) {
        const QString s = QString::number(caso.bounded(1, r.nodi + 1));
        const QString e = QString::number(caso.bounded(1, r.nodi + 1));
        const QString v = QString::number(caso.bounded(50, 900));
        doc.aggiungiPercorso(f, s, e, v);
        od.Append(FileDati::rigaFlusso(f, {s, e, v, QStringLiteral("0"), QStringLiteral("3600")}));
    }
    testo.SaveToFile(drs);
    nodi.SaveToFile(FileDati::Nodi);
    archi.SaveToFile(FileDati::Archi);
    od.SaveToFile(FileDati::MatriceOD);
    ElencoRighe master;
    for (const QString& l : FileDati::righeMaster(QStringLiteral("citta"), QStringLiteral("3600"),
                                                  QStringLiteral("120"), QStringLiteral("1")))
        master.Append(l);
    master.SaveToFile(FileDati::Master);
    ElencoRighe sem, inc;
    sem.Append(FileDati::TitoloSemafori);
    sem.Append(FileDati::NessunSemaforo);
    sem.SaveToFile(FileDati::Semafori);
    inc.Append(FileDati::TitoloIncidenti);
    inc.Append(FileDati::NessunIncidente);
    inc.SaveToFile(FileDati::Incidenti);
    return pos[size_t(r.nodi / 2)];
}

// A step as the user sees it: until the window has been updated after it.
Tempo finoAlRidisegno(const Tempo& inizio) {
    QApplication::processEvents();
    return dal(inizio);
}

Tempo mediana(std::vector<Tempo> v) {
    std::sort(v.begin(), v.end(), [](const Tempo& a, const Tempo& b) { return a.ms < b.ms; });
    return v.empty() ? Tempo() : v[v.size() / 2];
}
Tempo massimo(const std::vector<Tempo>& v) {
    return *std::max_element(v.begin(), v.end(),
                             [](const Tempo& a, const Tempo& b) { return a.ms < b.ms; });
}

void riga(const char* passo, const Tempo& t, double obiettivo = 0) {
    std::printf("%-46s %8.1f ms  (cpu %7.1f ms)", passo, t.ms, t.cpu);
    if (obiettivo > 0)
        std::printf("  obiettivo <= %.0f ms%s", obiettivo,
                    t.ms <= obiettivo ? "" : "  FUORI OBIETTIVO");
    std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(TitoloApplicazione);
    registraSostitutiCaratteri();
    const bool breve = app.arguments().contains(QStringLiteral("--breve"));
    const Rete rete = breve ? Rete{2000, 5000, 700} : Rete{27404, 69234, 10000};
    orologio.start();

    QTemporaryDir cartella;
    QDir::setCurrent(cartella.path());
    Finestre& f = CreaFinestre();
    TMenuGEN* mw = f.MenuGEN;
    mw->resize(1600, 1000);
    mw->show();
    QApplication::processEvents();
    const QString drs = QDir(cartella.path()).filePath(QStringLiteral("citta.drs"));
    const QPoint scelto = scriviRete(rete, mw->disegno->size(), drs);
    QFile carico(QStringLiteral("/proc/loadavg"));
    if (carico.open(QIODevice::ReadOnly))
        std::printf("carico della macchina (loadavg): %s", carico.readAll().constData());
    std::printf("rete: %d nodi, %d archi, %d flussi; finestra %dx%d, disegno %dx%d\n", rete.nodi,
                rete.archi, rete.flussi, mw->width(), mw->height(), mw->disegno->width(),
                mw->disegno->height());

    // Touching the data once: read the file and split it into lines.
    Tempo t = adesso();
    ElencoRighe lettura;
    lettura.LoadFromFile(drs);
    const Tempo letturaT = dal(t);
    std::printf("documento: %d righe, %lld byte\n", lettura.Count(), qint64(QFileInfo(drs).size()));
    lettura.Clear();

    QApplication::processEvents();
    malloc_trim(0);  // what building the files freed goes back, so the open's growth shows
    const long primaKb = kbMemoria("VmRSS:");
    Risposta* r = rispondi(QStringLiteral("DialogoApri"), [&](QWidget* w) { accettaFile(w, drs); });
    t = adesso();
    QTest::mouseClick(mw->ApriRete, Qt::LeftButton);
    const Tempo apri = finoAlRidisegno(r->data), apriTutto = dal(t);
    const long dopoKb = kbMemoria("VmRSS:");
    std::printf("aperta: NumNodi %d, NumArchi %d, NumPercorsi %d, righe %d, aree %zu\n",
                mw->NumNodi, mw->NumArchi, mw->NumPercorsi, mw->datirete->righe().Count(),
                mw->areeNodi().size());
    const bool apertaBene = mw->NumNodi == rete.nodi && mw->NumArchi == rete.archi &&
                            mw->NumPercorsi == rete.flussi &&
                            mw->areeNodi().size() == size_t(rete.nodi);

    std::vector<Tempo> ridisegni;
    for (int k = 0; k < 7; ++k) {
        t = adesso();
        mw->repaint();
        ridisegni.push_back(dal(t));
    }

    t = adesso();
    QTest::mouseClick(mw->InizializzaNodi, Qt::LeftButton);
    const Tempo salvaNodi = finoAlRidisegno(t);

    // A click on a node's disc, through the window as a user's click comes.
    const QPoint centro = mw->disegno->geometry().topLeft() + scelto;
    t = adesso();
    QTest::mouseClick(mw->windowHandle(), Qt::LeftButton, {}, centro);
    const Tempo clic = finoAlRidisegno(t);
    const QString preso = mw->NodoIniziale->text();

    std::vector<Tempo> archi;
    for (int k = 0; k < 5; ++k) {
        mw->NodoIniziale->setText(QString::number(k + 2));
        mw->NodoFinale->setText(QString::number(k + 3));
        t = adesso();
        QTest::mouseClick(mw->MemorizzaArco, Qt::LeftButton);
        archi.push_back(finoAlRidisegno(t));
    }
    const int archiDopo = mw->NumArchi;

    // Keys typed in the middle of the document, each with the frame it causes; a line break
    // there moves every line below it.
    std::vector<Tempo> tasti;
    mw->datirete->setFocus();
    mw->datirete->impostaCursore({mw->datirete->righe().Count() / 2, 0});
    for (const QChar c : QStringLiteral("abcdefghij")) {
        t = adesso();
        QTest::keyClick(mw->datirete, c.toLatin1());
        mw->datirete->repaint();
        tasti.push_back(dal(t));
    }
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_Backspace}) {
        t = adesso();
        QTest::keyClick(mw->datirete, k);
        mw->datirete->repaint();
        tasti.push_back(dal(t));
    }
    for (int k = 0; k < 10; ++k) QTest::keyClick(mw->datirete, Qt::Key_Backspace);

    r = rispondi(QStringLiteral("DialogoSalva"), [&](QWidget* w) {
        accettaFile(w, QDir(cartella.path()).filePath(QStringLiteral("copia.drs")));
    });
    QTest::mouseClick(mw->SalvaRete, Qt::LeftButton);
    const Tempo salva = finoAlRidisegno(r->data);
    const bool uguali = [&] {
        QFile b(QDir(cartella.path()).filePath(QStringLiteral("copia.drs")));
        return b.open(QIODevice::ReadOnly) && b.readAll() == mw->datirete->righe().comeByte();
    }();

    Risposta* destinazione = rispondi(QStringLiteral("CartellaDiDestinazione"), rifiuta);
    Risposta* nuova = rispondi(QStringLiteral("nuova"), rifiuta);
    QTest::mouseClick(mw->NuovaRete, Qt::LeftButton);
    const Tempo dopoNuova = finoAlRidisegno(nuova->data);
    const Tempo nuovaT{nuova->mostrata.ms - destinazione->data.ms + dopoNuova.ms,
                       nuova->mostrata.cpu - destinazione->data.cpu + dopoNuova.cpu};

    std::printf("\n");
    riga("lettura e divisione in righe del file", letturaT);
    riga("Apri Rete (dalla risposta al dialogo)", apri, 1000);
    riga("Apri Rete (dal clic, dialogo compreso)", apriTutto);
    riga("ridisegno completo (mediana di 7)", mediana(ridisegni), 16);
    riga("ridisegno completo (massimo)", massimo(ridisegni));
    riga("1. Salva file Nodi", salvaNodi, 500);
    riga("clic su un nodo", clic, 16);
    std::printf("    nodo preso: \"%s\"\n", qPrintable(preso));
    riga("2. Memorizza Arco (mediana di 5)", mediana(archi), 10);
    riga("2. Memorizza Arco (massimo)", massimo(archi), 10);
    std::printf("    NumArchi dopo: %d\n", archiDopo);
    riga("tasto in datirete con ridisegno (mediana)", mediana(tasti), 16);
    riga("tasto in datirete con ridisegno (massimo)", massimo(tasti), 16);
    riga("Salva Rete (dalla risposta al dialogo)", salva, 300);
    std::printf("    file salvato uguale al documento: %s\n", uguali ? "si" : "NO");
    riga("Nuova Rete (senza i due dialoghi)", nuovaT, 300);
    std::printf("    righe dopo: %d, aree: %zu\n", mw->datirete->righe().Count(),
                mw->areeNodi().size());
    std::printf("memoria aggiunta dall'apertura: %.1f MB (VmRSS %.1f -> %.1f MB), picco %.1f MB\n",
                (dopoKb - primaKb) / 1024.0, primaKb / 1024.0, dopoKb / 1024.0,
                kbMemoria("VmHWM:") / 1024.0);
    // The other way a text area could hold the document: Qt's own, over a QTextDocument.
    if (app.arguments().contains(QStringLiteral("--confronto-qt"))) {
        ElencoRighe doc;
        doc.LoadFromFile(drs);
        const QString testo = doc.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        doc.Clear();
        QPlainTextEdit qt;
        qt.setLineWrapMode(QPlainTextEdit::NoWrap);
        qt.resize(mw->datirete->size());
        qt.show();
        QApplication::processEvents();
        malloc_trim(0);
        const long primaQt = kbMemoria("VmRSS:");
        t = adesso();
        qt.setPlainText(testo);
        const Tempo riempi = finoAlRidisegno(t);
        const long dopoQt = kbMemoria("VmRSS:");
        t = adesso();
        const QString letto = qt.toPlainText();
        const Tempo leggi = dal(t);
        t = adesso();
        int blocchi = 0;
        for (QTextBlock b = qt.document()->begin(); b.isValid(); b = b.next())
            blocchi += !b.text().isEmpty();
        const Tempo giro = dal(t);
        QTextCursor c(qt.document()->findBlockByNumber(qt.document()->blockCount() / 2));
        qt.setTextCursor(c);
        t = adesso();
        QTest::keyClick(&qt, Qt::Key_A);
        qt.repaint();
        const Tempo tasto = dal(t);
        t = adesso();
        qt.clear();
        const Tempo svuota = finoAlRidisegno(t);
        std::printf(
            "\nQPlainTextEdit con lo stesso documento (%d blocchi non vuoti, %lld caratteri):\n",
            blocchi, qint64(letto.size()));
        riga("  setPlainText e primo ridisegno", riempi);
        std::printf("  memoria aggiunta: %.1f MB\n", (dopoQt - primaQt) / 1024.0);
        riga("  toPlainText", leggi);
        riga("  giro dei blocchi", giro);
        riga("  tasto a metà, con ridisegno", tasto);
        riga("  clear", svuota);
    }

    // Figures depend on the machine; the steps' results do not.
    const bool corretto = apertaBene && uguali && !preso.isEmpty() && archiDopo == rete.archi + 5 &&
                          mw->datirete->righe().Count() == 7 && mw->areeNodi().empty();
    if (!corretto) std::printf("ERRORE: un passo non ha dato il risultato atteso\n");
    DistruggiFinestre();
    return corretto ? 0 : 1;
}
