#include "dialoghifile.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>

QFileDialog* creaDialogoFile(QWidget* proprietario, const ImpostazioniDialogo& imp) {
    auto* d = new QFileDialog(proprietario, imp.titolo);
    d->setObjectName(imp.nome);
    // Qt's own dialog behaves the same on every platform, and tests can drive it.
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setOption(QFileDialog::ReadOnly, false);
    d->setAcceptMode(imp.modo);
    d->setFileMode(imp.modo == QFileDialog::AcceptSave || !imp.soloEsistenti
                       ? QFileDialog::AnyFile
                       : QFileDialog::ExistingFile);
    d->setOption(QFileDialog::DontConfirmOverwrite, !imp.chiediSovrascrittura);
    if (!imp.filtri.isEmpty()) d->setNameFilters(imp.filtri);
    d->setDefaultSuffix(imp.estensione);
    d->setDirectory(QDir::current());
    d->setProperty("percorsoScelto", imp.nomeProposto);
    d->setSizeGripEnabled(true);
    d->setWindowModality(Qt::ApplicationModal);
    return d;
}

QString chiediFile(QFileDialog* d) {
    const QString tenuto = d->property("percorsoScelto").toString();
    // Until a path has been confirmed, the dialog opens in the working folder, which
    // "Nuova Rete" may have moved since the dialog was made.
    if (tenuto.isEmpty() || QFileInfo(tenuto).isRelative()) d->setDirectory(QDir::current());
    if (!tenuto.isEmpty()) d->selectFile(tenuto);
    const int esito = d->exec();
    // A name typed and confirmed with Return can leave the name completer's list open after the
    // dialog has gone; as a popup it would swallow the next click on the main window.
    for (QLineEdit* campo : d->findChildren<QLineEdit*>())
        if (QCompleter* c = campo->completer(); c && c->popup() && c->popup()->isVisible())
            c->popup()->hide();
    if (esito != QDialog::Accepted || d->selectedFiles().isEmpty()) return {};
    const QString scelto = d->selectedFiles().constFirst();
    d->setProperty("percorsoScelto", scelto);
    return scelto;
}
