// bench_replay [--breve] [--lato N] [--ripeti K] [--tieni] [--immagine FILE]: the replay at a
// city's size. The city of bench_intgrats --citta (a 100 x 100 grid, an O-D row from every node,
// 100,000 vehicles in the hour) is run by intgrats without and with --traiettorie, side by side;
// then the results map opens on it as "Mappa" opens it, Riproduci has intgrats write the
// trajectories again, and the frame, the jump of `tempo` and playback at 60x are timed. Prints
// each figure beside its goal. --breve runs a 30 x 30 city for ten minutes, for CI.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSlider>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "documentorete.h"
#include "elencorighe.h"
#include "griglia.h"
#include "letturatraiettorie.h"
#include "mappa.h"
#include "superficiemappa.h"

namespace {

namespace fs = std::filesystem;

// kB of a field of /proc/self/status: VmRSS, VmHWM, RssAnon, RssFile.
long kb(const char* campo) {
    std::ifstream f("/proc/self/status");
    std::string riga;
    const size_t n = std::strlen(campo);
    while (std::getline(f, riga))
        if (riga.compare(0, n, campo) == 0 && riga.size() > n && riga[n] == ':')
            return std::atol(riga.c_str() + n + 1);
    return -1;
}

double cpuFigli() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Esecuzione {
    bool ok = false;
    double secondi = 0, cpu = 0;
};

// One run of the real program in the folder; its processor time, the machine being shared.
Esecuzione esegui(const fs::path& cartella, const std::string& argomenti) {
    const std::string comando = "cd '" + cartella.string() + "' && '" +
                                QCoreApplication::applicationDirPath().toStdString() +
                                "/intgrats' " + argomenti + " > console.txt 2>&1";
    Esecuzione e;
    const double c0 = cpuFigli();
    QElapsedTimer t;
    t.start();
    e.ok = std::system(comando.c_str()) == 0;
    e.secondi = double(t.nsecsElapsed()) / 1e9;
    e.cpu = cpuFigli() - c0;
    return e;
}

QByteArray senzaTempi(const fs::path& rapporto) {
    QFile f(QString::fromStdString(rapporto.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> righe = f.readAll().split('\n');
    righe.removeIf([](const QByteArray& l) {
        return l.startsWith("tempo di calcolo") || l.startsWith("aggiornamenti di veicolo");
    });
    return righe.join('\n');
}

struct Tempi {
    std::vector<double> ms;
    void stampa(const char* cosa, double obiettivo) {
        std::sort(ms.begin(), ms.end());
        std::printf(
            "%-46s mediana %6.1f ms, peggiore %6.1f ms, %zu volte (obiettivo al "
            "massimo %.0f ms)\n",
            cosa, ms[ms.size() / 2], ms.back(), ms.size(), obiettivo);
    }
};

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

void attendi(int millisecondi) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < millisecondi) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Paints of the map, counted for the frame rate.
class Contatore : public QObject {
  public:
    int dipinti = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++dipinti;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool breve = a.contains(QStringLiteral("--breve")), tieni = a.contains("--tieni");
    auto opzione = [&](const char* nome, int base) {
        const qsizetype i = a.indexOf(QLatin1String(nome));
        return i > 0 && i + 1 < a.size() ? a[i + 1].toInt() : base;
    };
    const int lato = std::clamp(opzione("--lato", breve ? 30 : 100), 3, 1000);
    const int volte = std::clamp(opzione("--ripeti", breve ? 1 : 2), 1, 20);

    char modello[] = "/tmp/bench_replayXXXXXX";
    if (!mkdtemp(modello)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path cartella = modello;
    const griglia::Griglia g{lato, 0.3, breve ? 600.0 : 3600.0, 10, 0, true, 0};
    const griglia::Rete_ rete(g);
    rete.scriviIntgrats(cartella);
    std::printf("città: griglia %d x %d, %zu archi, %d righe O-D da %.0f veic/h, %.0f s simulati\n",
                lato, lato, rete.archi().size(), lato * lato, g.flusso, g.durata);
    std::fflush(stdout);

    // The two runs take turns, so that a slow spell of a shared machine falls on both.
    Esecuzione senza, con;
    for (int k = 0; k < volte; ++k) {
        const Esecuzione s = esegui(cartella, "master.int");
        fs::rename(cartella / "Risultat.txt", cartella / "senza.txt");
        const Esecuzione c = esegui(cartella, "--traiettorie prova.trj master.int");
        if (!s.ok || !c.ok) {
            std::fprintf(stderr, "intgrats non riuscito, vedi %s/console.txt\n", cartella.c_str());
            return 1;
        }
        std::printf(
            "giro %d: senza traiettorie %.2f s (processore %.2f), con %.2f s "
            "(processore %.2f): %.2f\n",
            k + 1, s.secondi, s.cpu, c.secondi, c.cpu, c.cpu / s.cpu);
        std::fflush(stdout);
        if (k == 0 || s.cpu < senza.cpu) senza = s;
        if (k == 0 || c.cpu < con.cpu) con = c;
    }
    const bool stesso = senzaTempi(cartella / "senza.txt") == senzaTempi(cartella / "Risultat.txt");
    std::printf("rapporto con e senza traiettorie: %s\n",
                stesso ? "uguale byte per byte (salvo il tempo di calcolo)" : "DIVERSO");
    std::printf(
        "con/senza traiettorie a 1 s, tempo di processore dei più rapidi: %.2f "
        "(obiettivo al massimo 1.25)\n",
        con.cpu / senza.cpu);

    const QString file = QString::fromStdString((cartella / "prova.trj").string());
    uint32_t massimo = 0;
    int istanteMassimo = 0;
    {
        const LettoreTraiettorie l(file);
        for (int k = 0; k < l.numeroIstantanee(); ++k)
            if (l.veicoliNellIstantanea(k) > massimo) {
                massimo = l.veicoliNellIstantanea(k);
                istanteMassimo = k;
            }
        std::printf(
            "file: %.1f MB, %u veicoli, %llu veicoli-secondo in %d istantanee, %.2f "
            "byte per veicolo e secondo (obiettivo al massimo 8); al massimo %u "
            "veicoli a t = %.0f s\n",
            double(l.byte()) / 1e6, l.numeroVeicoli(), (unsigned long long)(l.veicoliSecondi()),
            l.numeroIstantanee(), double(l.byte()) / double(l.veicoliSecondi()), massimo,
            l.tempoIstantanea(istanteMassimo));
    }
    if (!stesso) return 1;

    // The map window, opened on the city as "Mappa" opens it: the network document drawn 12 px
    // a block, the link file and the report as the run wrote them.
    ElencoRighe testo;
    DocumentoRete doc(testo);
    doc.aggiungiBanner();
    doc.aggiungiRigheSimulazione({}, {}, QString::number(g.durata));
    for (int v = 0; v < lato * lato; ++v)
        doc.aggiungiNodo(QString::number(v + 1), 20 + 12 * (v % lato),
                         20 + 12 * (lato - 1 - v / lato));
    for (size_t i = 0; i < rete.archi().size(); ++i)
        doc.aggiungiArco(qint32(i + 1), QString::number(rete.archi()[i].da + 1),
                         QString::number(rete.archi()[i].a + 1));
    auto leggi = [&](const char* nome) {
        QFile f(QString::fromStdString((cartella / nome).string()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString rapporto = leggi("Risultat.txt"), archi = leggi("FileArchi.dat");
    QDir::setCurrent(QString::fromStdString(cartella.string()));

    auto* finestra = new TMappaRisultati(rapporto, testo.Text(), archi, QImage());
    finestra->resize(1600, 1000);
    finestra->show();
    QElapsedTimer t;
    t.start();
    while (!(finestra->windowHandle() && finestra->windowHandle()->isExposed()) &&
           t.elapsed() < 5000)
        QApplication::processEvents();
    SuperficieMappa* mappa = finestra->mappa;
    mappa->repaint();
    attendi(200);
    const long anonPrima = kb("RssAnon"), filePrima = kb("RssFile");
    std::printf("mappa aperta (%dx%d): memoria %ld MB (anonima %ld MB, da file %ld MB)\n",
                mappa->width(), mappa->height(), kb("VmRSS") / 1024, anonPrima / 1024,
                filePrima / 1024);

    t.restart();
    finestra->Riproduci->click();
    while (finestra->inEsecuzione()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!finestra->traiettorie()) {
        std::fprintf(stderr, "riproduzione non pronta: %s\n", qPrintable(finestra->note->text()));
        return 1;
    }
    finestra->Riproduci->click();  // paused, to time one thing at a time
    std::printf("Riproduci: intgrats --traiettorie dalla finestra in %.1f s; %s\n", ms(t) / 1000,
                qPrintable(finestra->note->text().left(120)));
    std::fflush(stdout);

    // A frame: the vehicles of a second read from the file and drawn over the kept map.
    const int picco = int(std::floor(finestra->traiettorie()->tempoIstantanea(istanteMassimo)));
    Tempi quadro, soloDisegno, salto;
    finestra->tempo->setValue(picco);
    mappa->immagine();
    mappa->repaint();
    for (int i = 0; i < 15; ++i) {
        t.restart();
        finestra->tempo->setValue(picco + (i % 2 ? 1 : 0) - (picco >= finestra->tempo->maximum()));
        mappa->repaint();
        quadro.ms.push_back(ms(t));
        t.restart();
        mappa->repaint();
        soloDisegno.ms.push_back(ms(t));
    }
    std::printf("veicoli disegnati nel quadro: %d\n", mappa->veicoliDisegnati());
    quadro.stampa("quadro: veicoli letti e disegnati", 16);
    soloDisegno.stampa("quadro: solo il disegno dei veicoli", 16);
    // The city holds fewer than 20,000 vehicles at once: snapshots of the busy hour are put
    // together until the frame has that many, all in view.
    {
        std::vector<VeicoloIstante> insieme, uno;
        const LettoreTraiettorie& l = *finestra->traiettorie();
        for (int k = istanteMassimo; insieme.size() < 20000 && k < l.numeroIstantanee(); k += 60) {
            l.veicoli(k, uno);
            insieme.insert(insieme.end(), uno.begin(), uno.end());
        }
        insieme.resize(std::min<size_t>(insieme.size(), 20000));
        Tempi ventimila;
        for (int i = 0; i < 15; ++i) {
            mappa->impostaVeicoli(insieme);
            t.restart();
            mappa->repaint();
            ventimila.ms.push_back(ms(t));
        }
        std::printf("veicoli disegnati nel quadro riunito: %d\n", mappa->veicoliDisegnati());
        ventimila.stampa("quadro di 20.000 veicoli (istantanee unite)", 16);
    }
    // Jumps anywhere: a new interval redraws the arcs too.
    QRandomGenerator caso(7);
    for (int i = 0; i < 20; ++i) {
        const int s = int(caso.bounded(finestra->tempo->maximum() + 1));
        t.restart();
        finestra->tempo->setValue(s);
        mappa->repaint();
        salto.ms.push_back(ms(t));
    }
    salto.stampa("salto di tempo a un secondo qualsiasi", 50);
    // A jump into another interval recolours every arc too; a change of measure costs the same
    // (every arc's class, the map drawn again) and works when the report has no series.
    Tempi saltoArchi;
    for (int i = 0; i < 10; ++i) {
        const int s = int(caso.bounded(finestra->tempo->maximum() + 1));
        t.restart();
        finestra->misura->setCurrentIndex(1 - finestra->misura->currentIndex());
        finestra->tempo->setValue(s);
        mappa->repaint();
        saltoArchi.ms.push_back(ms(t));
    }
    saltoArchi.stampa("salto con tutti gli archi ricolorati", 50);
    finestra->misura->setCurrentIndex(0);

    // Playback at 60x from a busy moment, for a few seconds of the event loop.
    Contatore contatore;
    mappa->installEventFilter(&contatore);
    finestra->velocita->setCurrentIndex(3);
    finestra->tempo->setValue(std::max(0, picco - 120));
    const double t0 = finestra->tempoRiproduzione();
    finestra->Riproduci->click();
    t.restart();
    attendi(breve ? 2000 : 4000);
    const double secondi = ms(t) / 1000;
    finestra->Riproduci->click();
    std::printf(
        "riproduzione a 60x: %.1f quadri al secondo (obiettivo almeno 30), %.0f s "
        "simulati in %.1f s\n",
        contatore.dipinti / secondi, finestra->tempoRiproduzione() - t0, secondi);

    const long anon = kb("RssAnon"), daFile = kb("RssFile");
    std::printf(
        "memoria durante la riproduzione, oltre la mappa sola: anonima %+ld MB "
        "(obiettivo al massimo 200), da file %+ld MB (pagine del file mappato, "
        "restituibili); picco del processo %ld MB\n",
        (anon - anonPrima) / 1024, (daFile - filePrima) / 1024, kb("VmHWM") / 1024);

    const qsizetype dove = a.indexOf(QStringLiteral("--immagine"));
    if (dove > 0 && dove + 1 < a.size()) {
        finestra->tempo->setValue(picco);
        mappa->immagine().save(a[dove + 1]);
    }
    delete finestra;
    std::error_code ec;
    if (tieni)
        std::printf("file in %s\n", cartella.c_str());
    else
        fs::remove_all(cartella, ec);
    return 0;
}
