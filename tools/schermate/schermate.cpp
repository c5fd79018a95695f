// schermate CARTELLA_ESEMPIO CARTELLA_USCITA: the README's pictures, taken through the real
// windows. It opens the example with "Apri Rete", runs it with "8. Avvia" (morvelin-batch and the
// intgrats beside this program), shows it with "9. Mostra Risultati", and saves
//   principale.png  the main window with the network,
//   rapporto.png    the results window with the report,
//   mappa.png       the results map, when the results window has a "MostraMappa" button.
// Run it under a virtual screen: tools/schermate/schermate.sh.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "MenuGE.h"
#include "aspetto.h"
#include "esegui.h"
#include "finestre.h"
#include "risultat.h"

namespace {
[[noreturn]] void esci(const QString& messaggio) {
    std::fprintf(stderr, "schermate: %s\n", qPrintable(messaggio));
    std::exit(1);
}

void attendi(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool attendiChe(const std::function<bool()>& condizione, int ms) {
    const QDeadlineTimer scadenza(ms);
    while (!condizione()) {
        if (scadenza.hasExpired()) return false;
        attendi(50);
    }
    return true;
}

QWidget* finestraVisibile(const QString& nome) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == nome) return w;
    return nullptr;
}

// Runs azione on the window named nome once it is shown; a modal window's exec() does not
// return until then, so the watch is armed before the step that opens it.
void quandoAppare(const QString& nome, std::function<void(QWidget*)> azione) {
    auto* t = new QTimer(qApp);
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, t, [t, nome, azione = std::move(azione)] {
        QWidget* w = finestraVisibile(nome);
        if (!w) return;
        t->stop();
        t->deleteLater();
        azione(w);
    });
    t->start();
}

void salva(QWidget* w, const QDir& uscita, const QString& nome) {
    attendi(400);  // let the window lay itself out and paint
    const QString percorso = uscita.filePath(nome);
    if (!w->grab().save(percorso)) esci(QStringLiteral("impossibile scrivere ") + percorso);
    std::printf("%s\n", qPrintable(percorso));
}

void premi(QWidget* finestra, const QString& nome) {
    auto* b = finestra->findChild<QAbstractButton*>(nome);
    if (!b) esci(QStringLiteral("manca il pulsante ") + nome);
    b->click();
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(TitoloApplicazione);
    registraSostitutiCaratteri();
    if (argc < 3) esci(QStringLiteral("uso: schermate CARTELLA_ESEMPIO CARTELLA_USCITA"));
    const QDir esempio(QString::fromLocal8Bit(argv[1]));
    const QDir uscita(QDir(QString::fromLocal8Bit(argv[2])).absolutePath());
    const QStringList reti = esempio.entryList({QStringLiteral("*.drs")}, QDir::Files);
    if (reti.size() != 1) esci(QStringLiteral("nessuna rete .drs in ") + esempio.path());
    if (!uscita.mkpath(QStringLiteral(".")))
        esci(QStringLiteral("impossibile creare ") + uscita.path());

    // The run writes into its working folder: a copy, never the example itself.
    const QString lavoro = QDir::temp().filePath(
        QStringLiteral("morvelin-schermate-%1").arg(QCoreApplication::applicationPid()));
    QDir(lavoro).removeRecursively();
    QDir().mkpath(lavoro);
    for (const QString& f : esempio.entryList(QDir::Files))
        QFile::copy(esempio.filePath(f), QDir(lavoro).filePath(f));
    QDir::setCurrent(lavoro);
    // The intgrats built beside this program runs, whatever else is on the search path; and the
    // console goes to this terminal rather than to a window of its own.
    qputenv("PATH",
            QFile::encodeName(QCoreApplication::applicationDirPath()) + ':' + qgetenv("PATH"));
    const QByteArray schermo = qgetenv("DISPLAY");
    Finestre& f = CreaFinestre();
    TMenuGEN* mw = f.MenuGEN;
    mw->setGeometry(0, 0, 1024, 700);
    mw->show();
    attendi(300);
    qunsetenv("DISPLAY");

    // Any failure shows the error box, which nobody here would answer.
    quandoAppare(QStringLiteral("BoxErrore"), [](QWidget* w) {
        esci(QStringLiteral("errore: ") + static_cast<QMessageBox*>(w)->text());
    });
    quandoAppare(QStringLiteral("DialogoApri"), [&](QWidget* w) {
        auto* d = static_cast<QFileDialog*>(w);
        const QString rete = QDir(lavoro).filePath(reti.constFirst());
        d->selectFile(rete);
        if (auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nome->setText(rete);
        static_cast<QDialog*>(d)->accept();
    });
    premi(mw, QStringLiteral("ApriRete"));
    salva(mw, uscita, QStringLiteral("principale.png"));

    premi(mw, QStringLiteral("Avvia"));
    if (!attendiChe(
            [] {
                return QFile::exists(QStringLiteral("Risultat.txt")) &&
                       !QFile::exists(QStringLiteral("avvio.bat"));
            },
            300000))
        esci(QStringLiteral("intgrats non ha scritto Risultat.txt"));

    bool mappa = false;
    quandoAppare(QStringLiteral("Risultati"), [&](QWidget* risultati) {
        salva(risultati, uscita, QStringLiteral("rapporto.png"));
        auto* pulsanteMappa = risultati->findChild<QAbstractButton*>(QStringLiteral("MostraMappa"));
        if (!pulsanteMappa) {
            std::printf(
                "nessun pulsante MostraMappa nella finestra dei risultati: "
                "schermata della mappa saltata\n");
            static_cast<QDialog*>(risultati)->reject();
            return;
        }
        quandoAppare(QStringLiteral("MappaRisultati"), [&, risultati](QWidget* m) {
            // An interval in the middle of the run rather than the whole of it.
            if (auto* s = m->findChild<QSlider*>(QStringLiteral("intervallo")))
                s->setValue((s->minimum() + s->maximum() + 1) / 2);
            salva(m, uscita, QStringLiteral("mappa.png"));
            mappa = true;
            m->close();
            static_cast<QDialog*>(risultati)->reject();
        });
        pulsanteMappa->click();
    });
    premi(mw, QStringLiteral("MostraRisultati"));
    attendiChe([&] { return !finestraVisibile(QStringLiteral("Risultati")); }, 30000);
    qputenv("DISPLAY", schermo);
    DistruggiFinestre();
    QDir(lavoro).removeRecursively();
    return 0;
}
