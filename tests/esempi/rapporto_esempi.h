#pragma once
// Reads the sections of an intgrats report that the example tests look at.
// TODO(results map): use core's report reader once it exists, instead of this one.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct RapportoEsempio {
    QStringList avvisi, errori;
    QHash<QString, QString> riepilogo;  // "veicoli arrivati" → "1234"
    // Section → rows, each row a column name → cell.
    QHash<QString, QList<QHash<QString, QString>>> tabelle;
    bool haErrori = false;  // the ERRORI section is there

    double numero(const QString& voce) const { return riepilogo.value(voce).toDouble(); }
    // The row of `tabella` whose column `chiave` is `valore`; an empty row when none is.
    QHash<QString, QString> riga(const QString& tabella, const QString& chiave,
                                 const QString& valore) const {
        for (const auto& r : tabelle.value(tabella))
            if (r.value(chiave) == valore) return r;
        return {};
    }
};

inline RapportoEsempio leggiRapportoEsempio(QByteArray byte) {
    if (byte.startsWith("\xEF\xBB\xBF")) byte.remove(0, 3);
    const QStringList righe = QString::fromUtf8(byte).split(QStringLiteral("\r\n"));
    static const QStringList Tabelle = {QStringLiteral("ARCHI"), QStringLiteral("FLUSSI O-D"),
                                        QStringLiteral("SERIE PER INTERVALLO")};
    RapportoEsempio r;
    QString sezione;
    QStringList colonne;
    for (const QString& riga : righe) {
        if (riga.isEmpty()) {
            sezione.clear();
            continue;
        }
        if (sezione.isEmpty()) {
            sezione = riga;
            colonne.clear();
            if (sezione == QLatin1String("ERRORI")) r.haErrori = true;
            continue;
        }
        if (sezione == QLatin1String("AVVISI")) {
            if (riga != QLatin1String("nessuno")) r.avvisi << riga;
        } else if (sezione == QLatin1String("ERRORI")) {
            r.errori << riga;
        } else if (sezione == QLatin1String("RIEPILOGO")) {
            const qsizetype due = riga.lastIndexOf(QStringLiteral(": "));
            if (due > 0) r.riepilogo.insert(riga.left(due), riga.mid(due + 2));
        } else if (Tabelle.contains(sezione)) {
            const QStringList campi = riga.split(u'\t');
            if (colonne.isEmpty()) {
                colonne = campi;
                continue;
            }
            QHash<QString, QString> h;
            for (qsizetype i = 0; i < colonne.size() && i < campi.size(); ++i)
                h.insert(colonne[i], campi[i]);
            r.tabelle[sezione] << h;
        }
    }
    return r;
}
