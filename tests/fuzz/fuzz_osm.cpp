// The OpenStreetMap import on any bytes, read as XML or PBF by the first byte. Besides not
// crashing, an import that succeeds writes files that agree with each other and stay within the
// simulator's ranges.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "elencorighe.h"
#include "errore.h"
#include "importaosm.h"

namespace {
void controlla(bool condizione, const char* cosa) {
    if (!condizione) {
        std::fprintf(stderr, "violato: %s\n", cosa);
        std::abort();
    }
}

QList<QStringList> righe(const QByteArray& file) {
    ElencoRighe b;
    b.caricaByte(file);
    QList<QStringList> r;
    for (int i = 2; i < b.Count(); ++i) r << b.Strings(i).split(u'\t');
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n) {
    if (n < 1) return 0;
    static const char* formati[] = {"osm", "pbf", "osm.gz"};
    const QString formato = QString::fromLatin1(formati[dati[0] % 3]);
    const QByteArray estratto(reinterpret_cast<const char*>(dati + 1), qsizetype(n - 1));
    ImportaOsm::Opzioni o;
    o.domanda = 500;
    o.servizio = dati[0] & 4;
    try {
        const ImportaOsm::Risultato r = ImportaOsm::importaDati(estratto, formato, "fuzz.osm", o);
        const QList<QStringList> nodi = righe(r.nodi), archi = righe(r.archi);
        controlla(nodi.size() == r.riepilogo.nodi && archi.size() == r.riepilogo.archi, "conteggi");
        for (const QStringList& a : archi) {
            controlla(a.size() == 20, "campi dell'arco");
            controlla(a[1] != a[2], "arco da un nodo a se stesso");
            const int da = a[1].toInt(), verso = a[2].toInt();
            controlla(da >= 1 && da <= nodi.size() && verso >= 1 && verso <= nodi.size(),
                      "estremi");
            const double l = a[3].toDouble(), v = a[4].toDouble();
            controlla(l >= 0.001 && l <= 1000, "lunghezza");
            controlla(v >= 2 && v <= 300, "velocità");
            const int corsie = a[6].toInt();
            controlla(corsie >= 1 && corsie <= 16, "corsie");
        }
        for (const QStringList& f : righe(r.flussi)) controlla(f[1] != f[2], "flusso in un nodo");
        controlla(r.dimensione.width() > 0 && r.dimensione.height() > 0, "disegno");
    } catch (const Errore&) {
    }
    return 0;
}
