#include "filedati.h"

#include <cmath>

#include "errore.h"
#include "numeri.h"

namespace FileDati {
namespace {
const QChar Tab = u'\t';
const QString None = QStringLiteral("none");
}  // namespace

QStringList righeMaster(const QString& titolo, const QString& durata, const QString& frequenza,
                        const QString& scelta) {
    QStringList r;
    r << titolo
      << QStringList{durata, frequenza, QStringLiteral("0"), scelta, QStringLiteral("1")}.join(Tab)
      << QStringLiteral("\\") << QStringLiteral("\\") << Nodi << Archi << Semafori << MatriceOD
      << Incidenti;
    for (int k = 0; k < 4; ++k) r << None;
    r << QStringLiteral("Risultat.txt");
    for (int k = 0; k < 19; ++k) r << None;
    return r;
}

QString rigaNodo(const CampiNodo& c) {
    static const QStringList Tipi = {QStringLiteral("1 orig. / dest."),
                                     QStringLiteral("2 destinazione"), QStringLiteral("3 origine"),
                                     QStringLiteral("4 intermedio")};
    QString codice;
    const qsizetype k = Tipi.indexOf(c.identificativo);
    if (k >= 0) codice = QString::number(k + 1);
    const bool conZona = k == 0 || k == 1;
    const QString zona = conZona ? QStringLiteral("-") + c.numero : QStringLiteral("0");
    return QStringList{c.numero, c.x, c.y, codice, zona, QStringLiteral("0")}.join(Tab);
}

ValoriDerivati calcolaDerivati(const QString& velocita, const QString& capacita) {
    const double v = decimaleDaTesto(velocita).comeDouble();
    const double c = decimaleDaTesto(capacita).comeDouble();
    const double s = v / 2;
    // v is a fixed-point value, so s is zero only for v = 0 exactly.
    if (s == 0) {
        throw Errore(c == 0 ? QStringLiteral("Invalid floating point operation")
                            : QStringLiteral("Floating point division by zero"));
    }
    const double k = std::exp(1.0) * c / s;
    ValoriDerivati d;
    d.velocitaCritica = formatoIntero(s);
    d.densitaCongestione = formatoIntero(k);
    return d;
}

QString rigaArco(qint32 numero, const CampiArco& c, const ValoriDerivati& d) {
    const QString zero = QStringLiteral("0");
    return QStringList{testoIntero(numero),
                       c.nodoIniziale,
                       c.nodoFinale,
                       c.lunghezza,
                       c.velocita,
                       c.capacita,
                       c.corsie,
                       zero,
                       d.velocitaCritica,
                       d.densitaCongestione,
                       zero,
                       zero,
                       zero,
                       zero,
                       zero,
                       c.semaforo,
                       c.primaFase,
                       c.secondaFase,
                       c.veicoliProibiti,
                       c.sorveglianza}
        .join(Tab);
}

QString rigaFlusso(qint32 numero, const CampiFlusso& c) {
    const QString zero = QStringLiteral("0"), uno = QStringLiteral("1");
    return QStringList{testoIntero(numero),
                       c.nodoIniziale,
                       c.nodoFinale,
                       c.flusso,
                       uno,
                       c.tInizio,
                       c.tFine,
                       uno,
                       zero,
                       zero,
                       zero,
                       zero,
                       zero,
                       uno}
        .join(Tab);
}

QString rigaIncidente(const CampiIncidente& c) {
    return QStringList{c.numero, c.arco, c.corsie, c.inizio, c.fine}.join(Tab);
}

void scriviIntestazione(ElencoRighe& buffer, const QString& titolo,
                        const std::function<QString(qint32 righe)>& intestazione) {
    if (buffer.Strings(0) == titolo) {
        buffer.setStrings(1, intestazione(buffer.Count() - 2));
        return;
    }
    // Rows made before any new network: writing line 1 would overwrite the second of them.
    const qint32 righe = buffer.Count();
    const QString testa = titolo + QStringLiteral("\r\n") + intestazione(righe);
    buffer.inserisci(0, testa);
}

QString intestazioneNodi(qint32 righe) { return testoIntero(righe) + QStringLiteral("\t1\t1"); }
QString intestazioneArchi(qint32 righe) {
    return testoIntero(righe) + QStringLiteral("\t1\t1\t1\t1\t1");
}
QString intestazioneFlussi(qint32 righe) {
    return testoIntero(righe) + QStringLiteral("\t0\t0\t1");
}
QString intestazioneIncidenti(qint32 righe) { return testoIntero(righe); }

void reimposta(ElencoRighe& buffer, const QString& titolo) {
    buffer.Clear();
    buffer.Append(titolo);
    buffer.Append(QString());
}
}  // namespace FileDati
