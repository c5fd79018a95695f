#include "testofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "errore.h"

namespace {
// The reason in the user's language for the common cases; the system's own words otherwise.
QString motivo(int codice, const QString& riserva) {
    switch (codice) {
        case ENOENT:
            return QStringLiteral("Impossibile trovare il file specificato");
        case EACCES:
        case EPERM:
            return QStringLiteral("Accesso negato");
        case EISDIR:
            return QStringLiteral("Il percorso indica una cartella");
        case ENOSPC:
            return QStringLiteral("Spazio su disco insufficiente");
        case EROFS:
            return QStringLiteral("Il supporto è protetto da scrittura");
        default:
            return riserva;
    }
}

QString motivoApertura(const QString& percorso, const QFile& f) {
    const QFileInfo info(percorso);
    if (!info.exists()) return motivo(ENOENT, f.errorString());
    if (info.isDir()) return motivo(EISDIR, f.errorString());
    if (!info.isReadable()) return motivo(EACCES, f.errorString());
    return f.errorString();
}

QString motivoCreazione(const QString& percorso, const QFileDevice& f) {
    const QFileInfo info(percorso);
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("Impossibile trovare il percorso specificato");
    if (info.isDir()) return motivo(EISDIR, f.errorString());
    if ((info.exists() && !info.isWritable()) || !QFileInfo(info.absolutePath()).isWritable())
        return motivo(EACCES, f.errorString());
    return f.errorString();
}
}  // namespace

QString TestoFile::percorsoCompleto(const QString& percorso) {
    return QDir::toNativeSeparators(QFileInfo(percorso).absoluteFilePath());
}

QByteArray TestoFile::leggiByte(const QString& percorso) {
    QFile f(percorso);
    if (QFileInfo(percorso).isDir() || !f.open(QIODevice::ReadOnly))
        throw Errore(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(percorsoCompleto(percorso), motivoApertura(percorso, f)));
    return f.readAll();
}

void TestoFile::scriviByte(const QString& percorso, const QByteArray& byte) {
    QSaveFile f(percorso);
    // A read-only file must stay as it is, though its folder would let us replace it.
    const QFileInfo info(percorso);
    if (info.isDir() || (info.exists() && !info.isWritable()) || !f.open(QIODevice::WriteOnly))
        throw Errore(QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(percorsoCompleto(percorso), motivoCreazione(percorso, f)));
    if (f.write(byte) != byte.size() || !f.commit())
        throw Errore(QStringLiteral("Errore di scrittura del file \"%1\". %2")
                         .arg(percorsoCompleto(percorso), f.errorString()));
}
