// The line buffer's loading and saving: any bytes load; the lines obey the buffer's rules; what
// is saved, in memory or through a file, loads back as the same text in the same encoding.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "elencorighe.h"
#include "errore.h"

namespace {

void controlla(bool condizione, const char* cosa) {
    if (!condizione) {
        std::fprintf(stderr, "violato: %s\n", cosa);
        std::abort();
    }
}

QTemporaryDir* cartella = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where the system has it: every input is saved and loaded through a file.
    const QString dove =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    cartella = new QTemporaryDir(dove + QStringLiteral("/fuzz_elencorighe_XXXXXX"));
    controlla(cartella->isValid(), "temporary folder");
    std::atexit([] { delete cartella; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti) {
    const QByteArray byte(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(quanti));
    ElencoRighe t;
    t.caricaByte(byte);

    const int n = t.Count();
    controlla(n >= 0, "Count >= 0");
    for (int i = 0; i < n; ++i) {
        const QString riga = t.Strings(i);
        controlla(riga.size() <= ElencoRighe::LunghezzaMassimaRiga,
                  "a line is at most 4096 characters");
        controlla(!riga.contains(QLatin1Char('\r')) && !riga.contains(QLatin1Char('\n')),
                  "a line holds no break");
    }
    controlla(t.Strings(n).isEmpty() && t.Strings(-1).isEmpty(), "past the end reads empty");

    ElencoRighe copia;
    copia.caricaByte(t.comeByte());
    controlla(copia.Text() == t.Text(), "bytes saved load back as the same text");
    controlla(copia.codifica() == t.codifica(), "bytes saved load back in the same encoding");
    controlla(copia.comeByte() == t.comeByte(), "saving is stable");

    // The same through a file, with the program's own write (old file replaced only when whole).
    const QString percorso = cartella->filePath(QStringLiteral("prova.txt"));
    try {
        t.SaveToFile(percorso);
        ElencoRighe letta;
        letta.LoadFromFile(percorso);
        controlla(letta.Text() == t.Text(), "a file saved loads back as the same text");
        controlla(letta.codifica() == t.codifica(), "a file saved loads back in the same encoding");
    } catch (const Errore& e) {
        std::fprintf(stderr, "%s\n", e.what());
        controlla(false, "saving and loading a file in a writable folder");
    }
    return 0;
}
