// The network document's passes on any text: the indexed arc pass of a redraw must do exactly
// what one scan of the whole document per arc does, ends, duplicates, damage and errors alike.
#include <QPoint>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../core/passi_documento.h"

namespace {

void controlla(bool condizione, const char* cosa, const QString& a = {}, const QString& b = {}) {
    if (!condizione) {
        std::fprintf(stderr, "violato: %s\n%s\n%s\n", cosa, qPrintable(a), qPrintable(b));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti) {
    ElencoRighe t;
    t.caricaByte(QByteArray(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(quanti)));
    const DocumentoRete d(t);

    const QString ingenuo = passi::ingenuo(t);
    const QString indicizzato = passi::indicizzato(d);
    controlla(indicizzato == ingenuo, "indexed arc pass equals one scan per arc", indicizzato,
              ingenuo);
    // Left out by the scan itself: an error text may hold "P " too.
    const QString senzaPercorsi = passi::ingenuo(t, false);
    const QString perArco = passi::conCercaEstremi(d);
    controlla(perArco == senzaPercorsi, "cercaEstremi arc by arc equals one scan per arc", perArco,
              senzaPercorsi);

    // Counts and the node lookup against plain scans.
    ConteggioRecord attesi;
    QStringList numeri;
    for (int i = 0; i < t.Count(); ++i) {
        const QString r = t.Strings(i);
        if (r == Marcatori::Nodo) {
            ++attesi.nodi;
            if (numeri.size() < 16) numeri << t.Strings(i + 1);
        }
        attesi.archi += r == Marcatori::Arco;
        attesi.percorsi += r == Marcatori::Percorso;
    }
    const ConteggioRecord c = d.conta();
    controlla(c.nodi == attesi.nodi && c.archi == attesi.archi && c.percorsi == attesi.percorsi,
              "record counts");
    for (const QString& numero : numeri) {
        QPoint trovato(-1, -1), atteso(-1, -1);
        QString errTrovato, errAtteso;
        try {
            d.CercaNodo(numero, trovato);
        } catch (const Errore& e) {
            errTrovato = e.messaggio();
        }
        try {
            for (int j = 0; j < t.Count(); ++j)
                if (t.Strings(j) == Marcatori::Nodo && t.Strings(j + 1) == numero) {
                    atteso.setX(interoDaTesto(t.Strings(j + 3)));
                    atteso.setY(interoDaTesto(t.Strings(j + 5)));
                }
        } catch (const Errore& e) {
            errAtteso = e.messaggio();
        }
        controlla(errTrovato == errAtteso && (!errAtteso.isEmpty() || trovato == atteso),
                  "CercaNodo: the last record of the number wins", passi::punti(trovato, trovato),
                  passi::punti(atteso, atteso));
    }
    return 0;
}
