// morvelin-batch on batch files a user could leave in the working folder: del stays inside the
// folder, the first failure decides the status, and every kind of line break ends a line.
#include <QtTest>

namespace {

bool scrivi(const QString& percorso, const QByteArray& byte) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(byte) == byte.size();
}

struct Esito {
    int codice = -1;
    QString errori;
};

Esito esegui(const QString& cartella, const QByteArray& batch) {
    Esito e;
    const QString file = QDir(cartella).filePath("avvio.bat");
    if (!scrivi(file, batch)) return e;
    QProcess p;
    p.setWorkingDirectory(cartella);
    p.start(QStringLiteral(CARTELLA_BIN "/morvelin-batch"), {file});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) return e;
    e.codice = p.exitCode();
    e.errori = QString::fromLocal8Bit(p.readAllStandardError());
    return e;
}

}  // namespace

class TstBatch : public QObject {
    Q_OBJECT
  private slots:
    // The working folder is lavoro/ inside a scratch folder that also holds fuori.txt and the
    // folder cartella/; "FUORI" in a batch stands for that scratch folder's absolute path.
    void cancellazioni_data() {
        QTest::addColumn<QByteArray>("batch");
        QTest::addColumn<QStringList>("restano");  // paths from the scratch folder
        QTest::addColumn<QStringList>("spariti");
        QTest::addColumn<int>("codice");
        QTest::addColumn<QString>("messaggio");
        const QStringList tutti{"fuori.txt", "lavoro/a.txt", "lavoro/b.txt",
                                "lavoro/cartella/c.txt"};
        QTest::newRow("plain files of the folder")
            << QByteArray("del a.txt b.txt\r\n") << QStringList{"fuori.txt"}
            << QStringList{"lavoro/a.txt", "lavoro/b.txt"} << 0 << "";
        QTest::newRow("parent folder") << QByteArray("del ../fuori.txt\r\n") << tutti
                                       << QStringList{} << 1 << "del ../fuori.txt: rifiutato";
        QTest::newRow("absolute path")
            << QByteArray("del FUORI/fuori.txt\r\n") << tutti << QStringList{} << 1
            << "rifiutato, si cancellano solo file della cartella di lavoro";
        QTest::newRow("backslash path")
            << QByteArray("del ..\\fuori.txt\r\n") << tutti << QStringList{} << 1 << "rifiutato";
        QTest::newRow("file inside a subfolder")
            << QByteArray("del cartella/c.txt\r\n") << tutti << QStringList{} << 1 << "rifiutato";
        QTest::newRow("a folder") << QByteArray("del cartella\r\n") << tutti << QStringList{} << 1
                                  << "del cartella: rifiutato, non è un file";
        QTest::newRow("dot dot") << QByteArray("del ..\r\n") << tutti << QStringList{} << 1
                                 << "rifiutato";
        QTest::newRow("missing file is no failure")
            << QByteArray("del nessuno.txt\r\n") << tutti << QStringList{} << 0 << "";
        // The refusal does not stop the rest of the line or the batch.
        QTest::newRow("refusal among names")
            << QByteArray("del ../fuori.txt a.txt\r\ndel b.txt\r\n")
            << QStringList{"fuori.txt", "lavoro/cartella/c.txt"}
            << QStringList{"lavoro/a.txt", "lavoro/b.txt"} << 1 << "rifiutato";
        QTest::newRow("link to a file outside") << QByteArray("del collegamento\r\n") << tutti
                                                << QStringList{"lavoro/collegamento"} << 0 << "";
        QTest::newRow("lone CR and lone LF")
            << QByteArray("del a.txt\rdel b.txt\ndel nessuno") << QStringList{"fuori.txt"}
            << QStringList{"lavoro/a.txt", "lavoro/b.txt"} << 0 << "";
    }
    void cancellazioni() {
        QFETCH(QByteArray, batch);
        QFETCH(QStringList, restano);
        QFETCH(QStringList, spariti);
        QFETCH(int, codice);
        QFETCH(QString, messaggio);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QDir base(tmp.path());
        QVERIFY(base.mkpath("lavoro/cartella"));
        for (const char* f : {"fuori.txt", "lavoro/a.txt", "lavoro/b.txt", "lavoro/cartella/c.txt"})
            QVERIFY(scrivi(base.filePath(f), "x"));
        QVERIFY(QFile::link(base.filePath("fuori.txt"), base.filePath("lavoro/collegamento")));
        batch.replace("FUORI", tmp.path().toLocal8Bit());

        Esito e = esegui(base.filePath("lavoro"), batch);
        QCOMPARE(e.codice, codice);
        if (!messaggio.isEmpty()) QVERIFY2(e.errori.contains(messaggio), qPrintable(e.errori));
        for (const QString& r : restano)
            QVERIFY2(QFileInfo::exists(base.filePath(r)), qPrintable(r));
        for (const QString& s : spariti)
            QVERIFY2(
                !QFileInfo(base.filePath(s)).exists() && !QFileInfo(base.filePath(s)).isSymLink(),
                qPrintable(s));
    }

    // The batch's status is its first failing line's, whatever the lines after it do.
    void stato_data() {
        QTest::addColumn<QByteArray>("batch");
        QTest::addColumn<int>("codice");
        QTest::newRow("missing program, then success")
            << QByteArray("programma-che-non-esiste\r\ntrue\r\n") << 1;
        QTest::newRow("exit 3, then exit 1") << QByteArray("./esci3\r\nfalse\r\n") << 3;
        QTest::newRow("success, then exit 3") << QByteArray("true\r\n./esci3\r\n") << 3;
        QTest::newRow("refused del, then exit 3") << QByteArray("del ../x\r\n./esci3\r\n") << 1;
        QTest::newRow("all succeed") << QByteArray("true\r\ndel avvio.bat\r\n") << 0;
    }
    void stato() {
        QFETCH(QByteArray, batch);
        QFETCH(int, codice);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString esci3 = QDir(tmp.path()).filePath("esci3");
        QVERIFY(scrivi(esci3, "#!/bin/sh\nexit 3\n"));
        QVERIFY(
            QFile::setPermissions(esci3, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(esegui(tmp.path(), batch).codice, codice);
    }
};

QTEST_GUILESS_MAIN(TstBatch)
#include "tst_batch.moc"
