// "Importa OSM": an OpenStreetMap extract becomes the working folder's network, opened as
// "Apri Rete" opens it, over a picture of its roads.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QProgressDialog>

#include "MenuGE.h"
#include "aspetto.h"
#include "dialoghifile.h"
#include "errore.h"
#include "importaosm.h"
#include "sfondoosm.h"

namespace {
// The user's number, with either decimal mark; empty stands for `vuoto`.
double numeroOpzione(const QString& testo, double vuoto, const QString& cosa) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) return vuoto;
    bool ok = false;
    const double v = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0)
        throw Errore(QStringLiteral("'%1' non è un valore valido per %2").arg(testo, cosa));
    return v;
}
}  // namespace

bool TMenuGEN::chiediOpzioniOsm(ImportaOsm::Opzioni& o) {
    QDialog d(this);
    d.setObjectName(QStringLiteral("OpzioniOSM"));
    d.setWindowTitle(QStringLiteral("Importa OSM"));
    auto* forma = new QFormLayout(&d);
    auto* scala = new QLineEdit(&d);
    scala->setObjectName(QStringLiteral("scalaOSM"));
    scala->setPlaceholderText(QStringLiteral("automatica (circa 4000 pixel)"));
    scala->setToolTip(
        QStringLiteral("metri per pixel del disegno; vuoto: l'estratto in circa "
                       "4000 pixel sul lato lungo"));
    auto* servizio = new QCheckBox(QStringLiteral("anche le strade di servizio"), &d);
    servizio->setObjectName(QStringLiteral("servizioOSM"));
    auto* domanda = new QLineEdit(QStringLiteral("0"), &d);
    domanda->setObjectName(QStringLiteral("domandaOSM"));
    domanda->setToolTip(
        QStringLiteral("una prima domanda O-D per un'ora fra le origini e le "
                       "destinazioni; 0: nessuna"));
    forma->addRow(QStringLiteral("Scala [m/pixel]"), scala);
    forma->addRow(QString(), servizio);
    forma->addRow(QStringLiteral("Domanda [veic/h]"), domanda);
    auto* pulsanti = new QDialogButtonBox(&d);
    pulsanti->addButton(QStringLiteral("Importa"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("ImportaOpzioni"));
    pulsanti->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("AnnullaOpzioni"));
    connect(pulsanti, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    forma->addRow(pulsanti);
    centraSulloSchermo(&d);
    if (d.exec() != QDialog::Accepted) return false;
    o.metriPerPixel = numeroOpzione(scala->text(), 0, QStringLiteral("la scala"));
    if (!scala->text().trimmed().isEmpty() && o.metriPerPixel <= 0)
        throw Errore(QStringLiteral("La scala deve essere maggiore di 0 metri per pixel"));
    o.servizio = servizio->isChecked();
    o.domanda = numeroOpzione(domanda->text(), 0, QStringLiteral("la domanda"));
    return true;
}

void TMenuGEN::ImportaOSMClick() {
    const QString estratto = chiediFile(DialogoOSM);
    if (estratto.isEmpty()) return;
    ImportaOsm::Opzioni opzioni;
    if (!chiediOpzioniOsm(opzioni)) return;

    QProgressDialog avanzamento(
        QStringLiteral("Importazione di %1…").arg(QFileInfo(estratto).fileName()),
        QStringLiteral("Annulla"), 0, 100, this);
    avanzamento.setObjectName(QStringLiteral("AvanzamentoOSM"));
    avanzamento.setWindowTitle(QStringLiteral("Importa OSM"));
    avanzamento.setWindowModality(Qt::WindowModal);
    avanzamento.setMinimumDuration(400);
    avanzamento.setAutoReset(false);
    ImportaOsm::Risultato r;
    try {
        r = ImportaOsm::importa(estratto, opzioni, [&](int p) {
            avanzamento.setValue(p);
            // Until the dialog shows, no click may reach the main window in the middle of this.
            QCoreApplication::processEvents(avanzamento.isVisible()
                                                ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
            return !avanzamento.wasCanceled();
        });
    } catch (const ImportaOsm::ImportazioneAnnullata&) {
        return;  // nothing written, the network on screen unchanged
    }
    const QImage sfondo = SfondoOsm::disegna(r);
    const QString nome = ImportaOsm::nomeEstratto(estratto);
    std::vector<ImportaOsm::FileUscita> file = ImportaOsm::fileDi(r, nome);
    file.push_back({nome + QStringLiteral(".png"), SfondoOsm::png(sfondo)});
    ImportaOsm::scriviFile(QDir::currentPath(), file);
    avanzamento.reset();
    apriRete(QDir::current().filePath(nome + QStringLiteral(".drs")), &sfondo);
}
