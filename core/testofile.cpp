#include "testofile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "errore.h"

namespace {
// The user reads the system's reason in Italian; Qt's own text is the fallback.
QString motivoApertura(const QString& percorso, const QString& riserva) {
    const QFileInfo info(percorso);
    if (!info.absoluteDir().exists())
        return QStringLiteral("Impossibile trovare il percorso specificato");
    if (!info.exists()) return QStringLiteral("Impossibile trovare il file specificato");
    if (info.isDir() || !info.isReadable()) return QStringLiteral("Accesso negato");
    return riserva;
}

// Like a read-only attribute, a file without its owner's write bit is not replaced, not even
// by a user whom the file system would let through.
bool solaLettura(const QFileInfo& info) {
    return info.isDir() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
}

QString motivoCreazione(const QString& percorso, const QString& riserva) {
    const QFileInfo info(percorso);
    if (!info.absoluteDir().exists())
        return QStringLiteral("Impossibile trovare il percorso specificato");
    if (info.exists() && solaLettura(info)) return QStringLiteral("Accesso negato");
    if (!QFileInfo(info.absolutePath()).isWritable()) return QStringLiteral("Accesso negato");
    return riserva;
}

QString motivoScrittura(const QString& percorso, qint64 dimensione, const QString& riserva) {
    const QStorageInfo disco(QFileInfo(percorso).absolutePath());
    if (disco.isValid() && disco.bytesAvailable() < dimensione)
        return QStringLiteral("Spazio insufficiente sul disco");
    return riserva;
}

Errore erroreCreazione(const QString& percorso, const QString& motivo) {
    return Errore(QStringLiteral("Cannot create file \"%1\". %2")
                      .arg(TestoFile::percorsoCompleto(percorso), motivo));
}
}  // namespace

QString TestoFile::percorsoCompleto(const QString& percorso) {
    return QDir::toNativeSeparators(QFileInfo(percorso).absoluteFilePath());
}

QByteArray TestoFile::leggiByte(const QString& percorso) {
    QFile file(percorso);
    if (QFileInfo(percorso).isDir() || !file.open(QIODevice::ReadOnly))
        throw Errore(QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(percorsoCompleto(percorso),
                              motivoApertura(percorso, file.errorString())));
    return file.readAll();
}

void TestoFile::scriviByte(const QString& percorso, const QByteArray& byte) {
    const QFileInfo info(percorso);
    // QSaveFile would rename over a read-only file; the user asked for it to stay as it is.
    if (info.exists() && solaLettura(info))
        throw erroreCreazione(percorso, QStringLiteral("Accesso negato"));

    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly))
        throw erroreCreazione(percorso, motivoCreazione(percorso, file.errorString()));

    // Until commit the old file stays whole; a failure part-way leaves it as it was.
    // A short write is no error to Qt: write on until the system says why it stops. Flush
    // before commit, whose own failure forgets the reason.
    qint64 scritti = 0;
    while (scritti < byte.size()) {
        const qint64 n = file.write(byte.constData() + scritti, byte.size() - scritti);
        if (n <= 0) break;
        scritti += n;
    }
    if (scritti != byte.size() || !file.flush() || !file.commit()) {
        const QString motivo = motivoScrittura(percorso, byte.size(), file.errorString());
        file.cancelWriting();
        throw Errore(QStringLiteral("Errore di scrittura del file \"%1\". %2")
                         .arg(TestoFile::percorsoCompleto(percorso), motivo));
    }
}
