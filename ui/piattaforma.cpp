#include "piattaforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

void Piattaforma::apriBatch(const QString& percorsoBatch) {
#ifdef Q_OS_WIN
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(percorsoBatch.utf16()), nullptr,
                  nullptr, SW_SHOW);
#else
    // Our stand-in for the command interpreter runs beside the program; the batch file is handed
    // over as one argument, so no shell ever parses a path or a line.
    const QString esecutore =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("morvelin-batch"));
    const QString cartella = QDir::currentPath();
    const QString terminale =
        QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (!terminale.isEmpty() && qEnvironmentVariableIsSet("DISPLAY") &&
        QProcess::startDetached(terminale, {QStringLiteral("-e"), esecutore, percorsoBatch},
                                cartella))
        return;
    QProcess::startDetached(esecutore, {percorsoBatch}, cartella);
#endif
}

void Piattaforma::cancellaFile(const QString& percorso) { QFile::remove(percorso); }
