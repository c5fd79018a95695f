// Stand-in for the Windows command interpreter on other systems: runs a batch file's lines in
// order in the current folder, each after the previous has returned. "del NAME" deletes a file
// of the folder; any other line starts the named program with its arguments. No line is handed
// to a shell, so names with blanks, quotes or ";" in the folder's path are harmless.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

namespace {
// A program is looked for in the working folder, on the search path, then beside this runner.
QString trovaProgramma(const QString& nome) {
    const QFileInfo locale(QDir::current().filePath(nome));
    if (locale.isFile() && locale.isExecutable()) return locale.absoluteFilePath();
    const QString sulPercorso = QStandardPaths::findExecutable(nome);
    if (!sulPercorso.isEmpty()) return sulPercorso;
    const QFileInfo accanto(QDir(QCoreApplication::applicationDirPath()).filePath(nome));
    if (accanto.isFile() && accanto.isExecutable()) return accanto.absoluteFilePath();
    return {};
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: morvelin-batch FILE.bat\n");
        return 2;
    }
    QFile batch(QString::fromLocal8Bit(argv[1]));
    if (!batch.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Impossibile aprire %s\n", argv[1]);
        return 1;
    }
    // Read whole first: the batch deletes itself on its last line.
    const QStringList righe = QString::fromLatin1(batch.readAll()).split(QLatin1Char('\n'));
    batch.close();
    int esito = 0;
    for (QString riga : righe) {
        riga = riga.trimmed();
        if (riga.isEmpty()) continue;
        QStringList parole = riga.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString comando = parole.takeFirst();
        if (comando.compare(QLatin1String("del"), Qt::CaseInsensitive) == 0) {
            for (const QString& nome : parole) QFile::remove(QDir::current().filePath(nome));
            continue;
        }
        const QString programma = trovaProgramma(comando);
        if (programma.isEmpty()) {
            std::fprintf(stderr, "Programma non trovato: %s\n", qPrintable(comando));
            esito = 1;
            continue;
        }
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.setInputChannelMode(QProcess::ForwardedInputChannel);
        p.start(programma, parole);
        if (!p.waitForStarted(-1)) {
            std::fprintf(stderr, "Impossibile avviare %s\n", qPrintable(programma));
            esito = 1;
            continue;
        }
        p.waitForFinished(-1);
        esito = p.exitCode();
    }
    return esito;
}
