// schermate CARTELLA_ESEMPIO CARTELLA_USCITA [INIZIO_S ARCO]: the README's pictures, taken through
// the real windows. It opens the example with "Apri Rete", runs it with "8. Avvia" (morvelin-batch
// and the intgrats beside this program), shows it with "9. Mostra Risultati", and saves
//   principale.png  the main window with the network,
//   rapporto.png    the results window with the report,
//   mappa.png       the results map at the interval that begins at INIZIO_S seconds, with
//                   the chart of arc ARCO; without them, at the interval with the most queued
//                   vehicles, with the chart of the arc of its longest queue,
//   riproduzione-1.png, riproduzione-2.png
//                   its replay at a quarter of the run and two thirds into that interval.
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
#include <QMouseEvent>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>

#include "MenuGE.h"
#include "aspetto.h"
#include "esegui.h"
#include "finestre.h"
#include "mappa.h"
#include "risultat.h"
#include "superficiemappa.h"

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

// A click as the user makes it: press and release without moving.
void clic(QWidget* w, QPointF punto) {
    const QPointF globale = w->mapToGlobal(punto);
    QMouseEvent premuto(QEvent::MouseButtonPress, punto, globale, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
    QMouseEvent rilasciato(QEvent::MouseButtonRelease, punto, globale, Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(w, &premuto);
    QCoreApplication::sendEvent(w, &rilasciato);
}

// The slider position of the interval with the most vehicles queued over the network, and the
// map arc with the longest queue in it: where and when the run is most congested, which is what
// the picture should show.
std::pair<int, int> piuCode(const ModelloMappa& modello) {
    int posizione = 0, arco = -1;
    double massimo = 0;
    for (int p = 1; p < modello.numeroPosizioni(); ++p) {
        double somma = 0;
        int lunga = -1;
        for (int a = 0; a < int(modello.archi().size()); ++a) {
            const float coda = modello.valori(a, p).coda;
            if (!(coda > 0)) continue;
            somma += coda;
            if (lunga < 0 || coda > modello.valori(lunga, p).coda) lunga = a;
        }
        if (somma > massimo) {
            massimo = somma;
            posizione = p;
            arco = lunga;
        }
    }
    return {posizione, arco};
}

// The slider position of the interval that begins at inizio and the map arc named numero.
std::pair<int, int> scelti(const ModelloMappa& modello, double inizio, const QString& numero) {
    int posizione = -1, arco = -1;
    const auto& intervalli = modello.rapporto().intervalli;
    for (size_t k = 0; k < intervalli.size(); ++k)
        if (intervalli[k].inizio == inizio) posizione = int(k) + 1;
    for (size_t a = 0; a < modello.archi().size(); ++a)
        if (modello.archi()[a].numero == numero) arco = int(a);
    if (posizione < 0) esci(QStringLiteral("nessun intervallo comincia a %1 s").arg(inizio));
    if (arco < 0) esci(QStringLiteral("la mappa non ha l'arco ") + numero);
    return {posizione, arco};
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
    if (argc != 3 && argc != 5)
        esci(QStringLiteral("uso: schermate CARTELLA_ESEMPIO CARTELLA_USCITA [INIZIO_S ARCO]"));
    bool inizioValido = argc == 3;
    const double inizio = argc == 5 ? QByteArray(argv[3]).toDouble(&inizioValido) : 0;
    if (!inizioValido)
        esci(QStringLiteral("inizio non valido: ") + QString::fromLocal8Bit(argv[3]));
    const QString arcoScelto = argc == 5 ? QString::fromLocal8Bit(argv[4]) : QString();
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
        if (!pulsanteMappa) esci(QStringLiteral("manca il pulsante MostraMappa"));
        quandoAppare(QStringLiteral("MappaRisultati"), [&, risultati](QWidget* w) {
            auto* m = static_cast<TMappaRisultati*>(w);
            m->resize(1000, 800);
            attendi(300);
            const auto [posizione, arco] = arcoScelto.isEmpty()
                                               ? piuCode(m->modello())
                                               : scelti(m->modello(), inizio, arcoScelto);
            m->intervallo->setValue(posizione);
            if (arco >= 0) clic(m->mappa, m->mappa->puntoArco(arco));
            if (!m->grafico) std::printf("nessun grafico: la mappa non ha code\n");
            salva(m, uscita, QStringLiteral("mappa.png"));
            // The replay, paused at a quarter of the run and two thirds into that interval.
            m->Riproduci->click();
            attendiChe([m] { return !m->inEsecuzione(); }, 300000);
            if (!m->traiettorie()) esci(QStringLiteral("nessuna riproduzione: ") + m->note->text());
            m->Riproduci->click();
            const auto& iv = m->modello().rapporto().intervalli;
            const double dopo =
                posizione > 0
                    ? iv[size_t(posizione - 1)].inizio +
                          (iv[size_t(posizione - 1)].fine - iv[size_t(posizione - 1)].inizio) * 2 /
                              3
                    : m->traiettorie()->durata() * 3 / 4;
            m->tempo->setValue(int(m->traiettorie()->durata() / 4));
            salva(m, uscita, QStringLiteral("riproduzione-1.png"));
            m->tempo->setValue(int(dopo));
            salva(m, uscita, QStringLiteral("riproduzione-2.png"));
            mappa = true;
            m->close();
            static_cast<QDialog*>(risultati)->reject();
        });
        pulsanteMappa->click();
    });
    premi(mw, QStringLiteral("MostraRisultati"));
    attendiChe([&] { return !finestraVisibile(QStringLiteral("Risultati")); }, 30000);
    if (!mappa) esci(QStringLiteral("la mappa dei risultati non si è aperta"));
    qputenv("DISPLAY", schermo);
    DistruggiFinestre();
    QDir(lavoro).removeRecursively();
    return 0;
}
