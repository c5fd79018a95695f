// A run folder for intgrats: the small valid network of dati/base copied into a temporary
// folder, changed field by field or overlaid with a fault folder, then run as the front end runs
// it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct EsitoRun {
    int codice = -1;  // -1: did not end normally (crash or timeout)
    QString console, errori;
    QByteArray rapportoByte;
    bool rapporto = false;

    // The lines of one section of the report, up to the empty line that ends it.
    QStringList sezione(const QString& nome) const {
        QByteArray b = rapportoByte.startsWith("\xEF\xBB\xBF") ? rapportoByte.mid(3) : rapportoByte;
        const QStringList righe = QString::fromUtf8(b).split(QStringLiteral("\r\n"));
        QStringList s;
        for (qsizetype i = righe.indexOf(nome) + 1;
             i > 0 && i < righe.size() && !righe[i].isEmpty(); ++i)
            s << righe[i];
        return s;
    }
};

class CartellaProva {
  public:
    CartellaProva() { copia(QStringLiteral(DATI_TEST "/base")); }

    bool valida() const { return dir_.isValid(); }
    QString percorso(const QString& nome = {}) const {
        return nome.isEmpty() ? dir_.path() : dir_.filePath(nome);
    }

    // Files of `origine` replace those of the same name (a fault folder holds only what differs).
    void copia(const QString& origine) {
        const QDir d(origine);
        for (const QString& nome : d.entryList(QDir::Files)) {
            QFile::remove(percorso(nome));
            QFile::copy(d.filePath(nome), percorso(nome));
            QFile::setPermissions(percorso(nome), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // Lines as the front end writes them: Windows-1252, CR LF.
    QStringList righe(const QString& file) const {
        QFile f(percorso(file));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList r = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        if (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
        return r;
    }
    void scriviRighe(const QString& file, const QStringList& righe) {
        QFile f(percorso(file));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write((righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    // Field `campo` (from 1) of line `riga` (from 0), added when the row is shorter.
    void campo(const QString& file, int riga, int campo, const QString& valore) {
        QStringList r = righe(file);
        while (r.size() <= riga) r << QString();
        QStringList campi = r[riga].split(QLatin1Char('\t'));
        while (campi.size() < campo) campi << QString();
        campi[campo - 1] = valore;
        r[riga] = campi.join(QLatin1Char('\t'));
        scriviRighe(file, r);
    }

    EsitoRun esegui(const QStringList& argomenti = {QStringLiteral("master.int")},
                    const QString& nomeRapporto = QStringLiteral("Risultat.txt")) const {
        EsitoRun e;
        QProcess p;
        p.setWorkingDirectory(percorso());
        p.start(QStringLiteral(CARTELLA_BIN "/intgrats"), argomenti);
        if (!p.waitForFinished(120000)) p.kill();
        e.console = QString::fromUtf8(p.readAllStandardOutput());
        e.errori = QString::fromUtf8(p.readAllStandardError());
        if (p.exitStatus() == QProcess::NormalExit) e.codice = p.exitCode();
        QFile r(percorso(nomeRapporto));
        if (r.open(QIODevice::ReadOnly)) {
            e.rapporto = true;
            e.rapportoByte = r.readAll();
        }
        return e;
    }

  private:
    QTemporaryDir dir_;
};
