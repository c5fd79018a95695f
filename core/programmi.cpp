#include "programmi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString trovaProgramma(const QString& nome) {
    const QFileInfo locale(QDir::current().filePath(nome));
    if (locale.isFile() && locale.isExecutable()) return locale.absoluteFilePath();
    const QString sulPercorso = QStandardPaths::findExecutable(nome);
    if (!sulPercorso.isEmpty()) return sulPercorso;
    const QFileInfo accanto(QDir(QCoreApplication::applicationDirPath()).filePath(nome));
    if (accanto.isFile() && accanto.isExecutable()) return accanto.absoluteFilePath();
    return {};
}
