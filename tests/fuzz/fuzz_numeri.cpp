// The number texts: the front end's conversions (core) and the simulator's reading (sim).
// Besides not crashing, what one conversion writes the other must read back unchanged.
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errore.h"
#include "numeri.h"
#include "testo.h"

namespace {

void controlla(bool condizione, const char* cosa) {
    if (!condizione) {
        std::fprintf(stderr, "violato: %s\n", cosa);
        std::abort();
    }
}

// Regional settings the program may meet, chosen by the first byte.
Separatori separatori(uint8_t scelta) {
    switch (scelta % 5) {
        case 0:
            return separatoriDa(QStringLiteral(","), QStringLiteral("."));
        case 1:
            return separatoriDa(QStringLiteral("."), QStringLiteral(","));
        case 2:
            return separatoriDa(QStringLiteral("."), QString());
        case 3:
            return separatoriDa(QStringLiteral(","), QStringLiteral("\u00a0"));
        default:
            return separatoriDa(QStringLiteral("\u066b"), QStringLiteral("\u066c"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t quanti) {
    if (quanti == 0) return 0;
    const Separatori sep = separatori(dati[0]);
    const QString testo = QString::fromUtf8(reinterpret_cast<const char*>(dati + 1),
                                            static_cast<qsizetype>(quanti - 1));

    try {
        const qint32 v = interoDaTesto(testo);
        controlla(interoDaTesto(testoIntero(v)) == v, "interoDaTesto(testoIntero(v)) == v");
    } catch (const Errore&) {
    }

    try {
        const Virgola4 d = decimaleDaTesto(testo, sep);
        // Written back with four decimals and the same separator, it reads as the same value.
        const qint64 q = d.diecimillesimi;
        const quint64 a = q < 0 ? quint64(0) - quint64(q) : quint64(q);
        const QString scritto = QStringLiteral("%1%2%3%4")
                                    .arg(q < 0 ? QStringLiteral("-") : QString())
                                    .arg(a / 10000)
                                    .arg(sep.decimale)
                                    .arg(a % 10000, 4, 10, QLatin1Char('0'));
        controlla(decimaleDaTesto(scritto, sep).diecimillesimi == q, "decimaleDaTesto round trip");
    } catch (const Errore&) {
    }

    if (quanti >= 9) {
        double v;
        std::memcpy(&v, dati + 1, sizeof v);
        try {
            QString t = formatoIntero(v, sep);
            controlla(std::isfinite(v), "formatoIntero of a non-finite value");
            if (!sep.migliaia.isEmpty()) t.remove(sep.migliaia);
            const double letto = t.isEmpty() ? 0 : t.toDouble();
            // Rounded to four decimals first, as the fixed-point format is: a hair over a half
            // may still go to the even neighbour.
            controlla(std::fabs(letto - v) <= 0.50005 + 1e-9 * std::fabs(v),
                      "formatoIntero is the nearest whole number of the four-decimal value");
        } catch (const Errore&) {
        }
    }

    const std::string byte(reinterpret_cast<const char*>(dati + 1), quanti - 1);
    const auto n = intgrats::leggiNumero(byte);
    const auto g = intgrats::leggiNumeroRaggruppato(byte);
    const auto i = intgrats::leggiIntero(byte);
    controlla(!n || !std::isnan(*n), "leggiNumero gives no NaN");
    controlla(!g || !std::isnan(*g), "leggiNumeroRaggruppato gives no NaN");
    controlla(!i || (n && double(*i) == *n), "leggiIntero agrees with leggiNumero");
    return 0;
}
