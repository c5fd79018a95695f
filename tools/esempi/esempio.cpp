#include "esempio.h"

#include <QDir>
#include <QLocale>
#include <cmath>

#include "documentorete.h"
#include "elencorighe.h"
#include "errore.h"
#include "numeri.h"
#include "testofile.h"

namespace {
constexpr int Margine = 40;

// A text of tools/esempi/leggimi; its lines that begin with "#" are notes for us, not for readers.
QString modello(const QString& nome) {
    const QString percorso = QStringLiteral(CARTELLA_LEGGIMI "/") + nome;
    QStringList righe =
        QString::fromUtf8(TestoFile::leggiByte(percorso)).remove(u'\r').split(u'\n');
    righe.removeIf([](const QString& r) { return r.startsWith(u'#'); });
    return righe.join(u'\n');
}

// LEGGIMI.txt from its text in tools/esempi/leggimi, with the common part on how to open an
// example; UTF-8 with CR LF, like the files beside it.
QByteArray leggimi(const Esempio& e) {
    QString t = modello(e.cartella + QStringLiteral(".txt"));
    t.replace(QStringLiteral("@APERTURA@"), modello(QStringLiteral("apertura_it.txt")).trimmed());
    t.replace(QStringLiteral("@OPENING@"), modello(QStringLiteral("apertura_en.txt")).trimmed());
    t.replace(QStringLiteral("@CARTELLA@"), e.cartella);
    t.replace(QStringLiteral("@RETE@"), e.rete);
    return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8();
}

double km(const QString& testo) {
    bool ok = false;
    const double v = QLocale::c().toDouble(testo, &ok);
    if (!ok) throw Errore(QStringLiteral("coordinata non valida: '%1'").arg(testo));
    return v;
}
}  // namespace

QMap<QString, QByteArray> fileEsempio(const Esempio& e) {
    // The same steps as the windows take, in the order of the road through the program.
    ElencoRighe documento, master, nodi, archi, flussi, semafori, incidenti;
    DocumentoRete rete(documento);

    // "Nuova Rete", then "genera dati" and "salva dati" on an untouched destination.
    rete.aggiungiBanner();
    QStringList righeMaster = FileDati::righeMaster(e.titolo, e.durata, e.frequenza, e.scelta);
    QStringList parametri = righeMaster[1].split(u'\t');
    parametri[2] = e.seme;
    righeMaster[1] = parametri.join(u'\t');
    for (const QString& riga : righeMaster) master.Append(riga);
    rete.aggiungiRigheSimulazione(QString(), QString(), e.durata);
    FileDati::reimposta(nodi, FileDati::TitoloNodi);
    FileDati::reimposta(archi, FileDati::TitoloArchi);
    FileDati::reimposta(semafori, FileDati::TitoloSemafori);
    FileDati::reimposta(incidenti, FileDati::TitoloIncidenti);
    FileDati::reimposta(flussi, FileDati::TitoloFlussi);

    // One click per node, north up on the drawing.
    double alto = 0;
    for (const NodoEsempio& n : e.nodi) alto = std::max(alto, km(n.y));
    for (const NodoEsempio& n : e.nodi) {
        const int px = Margine + int(std::lround(km(n.x) * e.pixelPerKm));
        const int py = Margine + int(std::lround((alto - km(n.y)) * e.pixelPerKm));
        nodi.Append(FileDati::rigaNodo({n.numero, n.x, n.y, n.identificativo}));
        rete.aggiungiNodo(n.numero, px, py);
    }
    FileDati::scriviIntestazione(nodi, FileDati::TitoloNodi, FileDati::intestazioneNodi);

    qint32 numArchi = 0;
    for (const FileDati::CampiArco& a : e.archi) {
        rete.aggiungiArco(++numArchi, a.nodoIniziale, a.nodoFinale);
        archi.Append(
            FileDati::rigaArco(numArchi, a, FileDati::calcolaDerivati(a.velocita, a.capacita)));
    }
    FileDati::scriviIntestazione(archi, FileDati::TitoloArchi, FileDati::intestazioneArchi);

    if (e.semafori.isEmpty()) {
        semafori.setStrings(1, FileDati::NessunSemaforo);
    } else {
        semafori.setStrings(1, e.intestazioneSemafori);
        for (const QString& riga : e.semafori) semafori.Append(riga);
    }

    for (const FileDati::CampiIncidente& i : e.incidenti)
        incidenti.Append(FileDati::rigaIncidente(i));
    if (e.incidenti.isEmpty())
        incidenti.setStrings(1, FileDati::NessunIncidente);
    else
        FileDati::scriviIntestazione(incidenti, FileDati::TitoloIncidenti,
                                     FileDati::intestazioneIncidenti);

    qint32 numPercorsi = 0;
    for (const FileDati::CampiFlusso& f : e.flussi) {
        rete.aggiungiPercorso(++numPercorsi, f.nodoIniziale, f.nodoFinale, f.flusso);
        flussi.Append(FileDati::rigaFlusso(numPercorsi, f));
    }
    FileDati::scriviIntestazione(flussi, FileDati::TitoloFlussi, FileDati::intestazioneFlussi);

    return {{e.rete, documento.comeByte()},
            {FileDati::Master, master.comeByte()},
            {FileDati::Nodi, nodi.comeByte()},
            {FileDati::Archi, archi.comeByte()},
            {FileDati::MatriceOD, flussi.comeByte()},
            {FileDati::Semafori, semafori.comeByte()},
            {FileDati::Incidenti, incidenti.comeByte()},
            {QStringLiteral("LEGGIMI.txt"), leggimi(e)}};
}

void scriviEsempio(const Esempio& e, const QDir& dove) {
    if (!dove.mkpath(e.cartella))
        throw Errore(
            QStringLiteral("impossibile creare la cartella %1").arg(dove.filePath(e.cartella)));
    const QDir cartella(dove.filePath(e.cartella));
    const QMap<QString, QByteArray> file = fileEsempio(e);
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        TestoFile::scriviByte(cartella.filePath(it.key()), it.value());
}
