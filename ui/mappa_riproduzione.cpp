// The results map's replay: intgrats run again on the working folder's input files with
// --traiettorie, into a temporary folder, then its vehicles shown moment by moment.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <cmath>

#include "errore.h"
#include "mappa.h"
#include "programmi.h"
#include "superficiemappa.h"

namespace {

const QString NomeTraiettorie = QStringLiteral("traiettorie.trj");
const QString NomeRapporto = QStringLiteral("Risultat.txt");

// The master file's input folder as intgrats reads it ("\", "/", "." or nothing: the master's
// own folder), made absolute from the working folder, where the master file is.
QString cartellaIngresso(const QByteArray& riga) {
    QString t = QString::fromLocal8Bit(riga).trimmed();
    if (t.isEmpty() || t == QLatin1String("\\") || t == QLatin1String("/") ||
        t == QLatin1String("."))
        return QDir::currentPath();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir::current().absoluteFilePath(t));
}

// The same run gives the same summary and the same counts on every arc; the lines of computing
// time are not compared, they differ from run to run.
bool stessoRapporto(const RapportoLetto& a, const RapportoLetto& b) {
    if (a.riepilogo != b.riepilogo || a.archi.size() != b.archi.size()) return false;
    auto uguali = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    for (size_t i = 0; i < a.archi.size(); ++i)
        if (a.archi[i].numero != b.archi[i].numero ||
            !uguali(a.archi[i].entrati, b.archi[i].entrati) ||
            !uguali(a.archi[i].usciti, b.archi[i].usciti))
            return false;
    return true;
}

}  // namespace

// As "8. Avvia" finds it through the batch runner.
QString TMappaRisultati::trovaSimulatore() { return trovaProgramma(QStringLiteral("intgrats")); }

void TMappaRisultati::stato(const QString& messaggio) {
    note->setText(messaggio.isEmpty() ? noteBase_ : messaggio + QStringLiteral("  ") + noteBase_);
}

void TMappaRisultati::RiproduciClick() {
    if (traiettorie_) {
        if (Riproduci->isChecked()) {
            // From the start again once the end was reached.
            if (tempoRiproduzione_ >= traiettorie_->durata()) mostraTempo(0);
            trascorso_.start();
            orologio_->start();
        } else {
            orologio_->stop();
        }
        return;
    }
    if (processo_ || !Riproduci->isChecked()) return;
    try {
        avviaSimulatore();
    } catch (...) {
        Riproduci->setChecked(false);
        cartellaTemporanea_.reset();
        throw;
    }
}

void TMappaRisultati::avviaSimulatore() {
    const QString simulatore = trovaSimulatore();
    if (simulatore.isEmpty())
        throw Errore(
            QStringLiteral("Il simulatore intgrats non si trova né nella cartella di "
                           "lavoro, né sul percorso di ricerca, né accanto al programma"));
    const QString percorsoMaster = QDir::current().absoluteFilePath(QStringLiteral("master.int"));
    QFile master(percorsoMaster);
    if (!master.open(QIODevice::ReadOnly))
        throw Errore(QStringLiteral("Impossibile leggere %1 per ripetere la simulazione: %2")
                         .arg(percorsoMaster, master.errorString()));
    QList<QByteArray> righe = master.readAll().split('\n');
    const bool crlf = !righe.isEmpty() && righe.first().endsWith('\r');
    for (QByteArray& r : righe)
        if (r.endsWith('\r')) r.chop(1);
    if (!righe.isEmpty() && righe.last().isEmpty()) righe.removeLast();
    while (righe.size() < 4) righe << QByteArray();

    cartellaTemporanea_ = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath(QStringLiteral("morvelin-riproduzione-XXXXXX")));
    if (!cartellaTemporanea_->isValid())
        throw Errore(QStringLiteral("Impossibile creare una cartella temporanea: %1")
                         .arg(cartellaTemporanea_->errorString()));
    // The input files are read where they are; the report and the trajectories go to the
    // temporary folder, so that nothing in the working folder changes.
    righe[2] = QFile::encodeName(cartellaIngresso(righe[2]));
    righe[3] = QFile::encodeName(cartellaTemporanea_->path());
    if (righe.size() > 13) righe[13] = NomeRapporto.toLatin1();
    const QString copia = cartellaTemporanea_->filePath(QStringLiteral("master.int"));
    QFile f(copia);
    const QByteArray fine = crlf ? "\r\n" : "\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(righe.join(fine) + fine) < 0 || !f.flush())
        throw Errore(QStringLiteral("Impossibile scrivere %1: %2").arg(copia, f.errorString()));
    f.close();

    processo_ = std::make_unique<QProcess>();
    processo_->setWorkingDirectory(cartellaTemporanea_->path());
    processo_->setProgram(simulatore);
    processo_->setArguments(
        {QStringLiteral("--traiettorie"), cartellaTemporanea_->filePath(NomeTraiettorie), copia});
    uscitaProcesso_.clear();
    connect(processo_.get(), &QProcess::readyReadStandardOutput, this, [this] {
        // "t = 600 s (17%), ..." once per interval.
        static const QRegularExpression percento(QStringLiteral("\\((\\d+)%\\)"));
        const QString testo = QString::fromUtf8(processo_->readAllStandardOutput());
        QRegularExpressionMatchIterator it = percento.globalMatch(testo);
        while (it.hasNext()) avanzamento->setValue(it.next().captured(1).toInt());
    });
    connect(processo_.get(), &QProcess::readyReadStandardError, this,
            [this] { uscitaProcesso_ += QString::fromUtf8(processo_->readAllStandardError()); });
    connect(processo_.get(), &QProcess::finished, this, &TMappaRisultati::simulatoreFinito);
    connect(processo_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) simulatoreFinito(-1, QProcess::CrashExit);
    });
    Riproduci->setEnabled(false);
    avanzamento->setValue(0);
    avanzamento->show();
    Annulla->show();
    stato(QStringLiteral("Simulazione ripetuta per le traiettorie…"));
    processo_->start();
}

void TMappaRisultati::simulatoreFinito(int codice, QProcess::ExitStatus esito) {
    if (!processo_) return;
    processo_->disconnect(this);
    uscitaProcesso_ += QString::fromUtf8(processo_->readAllStandardError());
    const QString motivo =
        processo_->error() == QProcess::FailedToStart ? processo_->errorString() : QString();
    processo_.release()->deleteLater();
    avanzamento->hide();
    Annulla->hide();
    Riproduci->setEnabled(true);
    auto fallita = [this](const QString& messaggio) {
        Riproduci->setChecked(false);
        cartellaTemporanea_.reset();
        stato(messaggio);
    };
    if (esito != QProcess::NormalExit || codice != 0) {
        QString perche = motivo;
        for (const QString& riga : uscitaProcesso_.split(QLatin1Char('\n')))
            if (perche.isEmpty() && riga.startsWith(QLatin1String("ERRORE: ")))
                perche = riga.mid(8);
        if (perche.isEmpty())
            perche = esito == QProcess::NormalExit ? QStringLiteral("uscita %1").arg(codice)
                                                   : QStringLiteral("interrotto");
        return fallita(QStringLiteral("Riproduzione non disponibile: intgrats non ha scritto le "
                                      "traiettorie (%1).")
                           .arg(perche.trimmed()));
    }
    try {
        traiettorie_ =
            std::make_unique<LettoreTraiettorie>(cartellaTemporanea_->filePath(NomeTraiettorie));
    } catch (const Errore& e) {
        return fallita(e.messaggio() + '.');
    }
    const QString diversa = traiettorie_->differenzaRete(modello_->rapporto());
    if (!diversa.isEmpty()) {
        traiettorie_.reset();
        return fallita(
            QStringLiteral("Le traiettorie non sono della rete del rapporto: %1.").arg(diversa));
    }
    QStringList messaggi;
    QFile r(cartellaTemporanea_->filePath(NomeRapporto));
    if (!r.open(QIODevice::ReadOnly) ||
        !stessoRapporto(leggiRapporto(QString::fromUtf8(r.readAll())), modello_->rapporto()))
        messaggi << QStringLiteral(
            "La simulazione ripetuta dà un rapporto diverso da quello mostrato: i file di "
            "ingresso sono cambiati dopo. La riproduzione mostra la simulazione ripetuta.");
    else
        messaggi << QStringLiteral("Riproduzione: %1 veicoli.").arg(traiettorie_->numeroVeicoli());
    stato(messaggi.join(' '));

    mappa->impostaTraiettorie(traiettorie_.get());
    {
        const QSignalBlocker fermo(tempo);
        tempo->setRange(0, int(std::ceil(traiettorie_->durata())));
    }
    tempo->setEnabled(true);
    istantanea_ = -1;
    mostraTempo(0);
    if (Riproduci->isChecked()) {
        trascorso_.start();
        orologio_->start();
    }
}

void TMappaRisultati::fermaSimulatore() {
    if (!processo_) return;
    processo_->disconnect(this);
    processo_->kill();
    processo_->waitForFinished(5000);
    processo_.reset();
    if (!traiettorie_) cartellaTemporanea_.reset();
}

void TMappaRisultati::AnnullaClick() {
    fermaSimulatore();
    avanzamento->hide();
    Annulla->hide();
    Riproduci->setEnabled(true);
    Riproduci->setChecked(false);
    stato(QStringLiteral("Simulazione per la riproduzione annullata."));
}

void TMappaRisultati::mostraTempo(double t) {
    if (!traiettorie_) return;
    t = std::clamp(t, 0.0, traiettorie_->durata());
    tempoRiproduzione_ = t;
    testoTempo->setText(testoOra(std::floor(t), true));
    if (tempo->value() != int(std::floor(t))) {
        const QSignalBlocker fermo(tempo);
        tempo->setValue(int(std::floor(t)));
    }
    const int k = traiettorie_->istantaneaA(t);
    if (k != istantanea_) {
        istantanea_ = k;
        try {
            traiettorie_->veicoli(k, veicoli_);
        } catch (const Errore& e) {
            veicoli_.clear();
            stato(e.messaggio() + '.');
        }
        mappa->impostaVeicoli(veicoli_);
    }
    // The arcs' colours: the interval the moment falls in.
    const auto& iv = modello_->rapporto().intervalli;
    if (!iv.empty()) {
        size_t i = 0;
        while (i + 1 < iv.size() && t >= iv[i].fine) ++i;
        if (intervallo->value() != int(i) + 1) intervallo->setValue(int(i) + 1);
    }
}

void TMappaRisultati::battito() {
    if (!traiettorie_) return;
    const double passo = trascorso_.restart() / 1000.0 * velocita->currentData().toDouble();
    const double t = tempoRiproduzione_ + passo;
    if (t >= traiettorie_->durata()) {
        orologio_->stop();
        Riproduci->setChecked(false);
    }
    mostraTempo(t);
}

// Closed, however: nothing plays or runs on behind it.
void TMappaRisultati::hideEvent(QHideEvent* e) {
    orologio_->stop();
    if (processo_) AnnullaClick();
    Riproduci->setChecked(false);
    FinestraSecondaria::hideEvent(e);
}
