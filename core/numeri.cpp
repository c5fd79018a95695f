#include "numeri.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "errore.h"

namespace {
using U128 = unsigned __int128;

constexpr quint64 MassimoPositivo = quint64(std::numeric_limits<qint64>::max());
constexpr quint64 MassimoNegativo = MassimoPositivo + 1;

bool cifra(QChar c) { return c >= u'0' && c <= u'9'; }

int valoreEsadecimale(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

Errore interoNonValido(const QString& testo) {
    return Errore(QStringLiteral("''%1'' is not a valid integer value").arg(testo));
}

Errore decimaleNonValido(const QString& testo) {
    return Errore(QStringLiteral("'%1' is not a valid floating point value").arg(testo));
}

Errore operazioneNonValida() { return Errore(QStringLiteral("Invalid floating point operation")); }

// digits × 10^scala rounded to a whole number, ties to even; false when beyond `massimo`.
// `digits` has no leading zeros.
bool arrotondaDecimale(const QString& digits, qint64 scala, quint64 massimo, quint64& risultato) {
    const qint64 lunghezza = digits.size();
    if (lunghezza == 0) {
        risultato = 0;
        return true;
    }
    const qint64 interi = lunghezza + scala;  // digits left of the unit
    if (interi > 19) return false;            // at least 10^19 > 2^63
    U128 valore = 0;
    for (qint64 k = 0; k < std::min(interi, lunghezza); ++k)
        valore = valore * 10 + (digits[k].unicode() - u'0');
    for (qint64 k = lunghezza; k < interi; ++k) valore *= 10;
    if (interi < lunghezza) {
        // Dropped digits start at index `interi`; before the first digit they are zeros.
        const char16_t primo = interi >= 0 ? digits[interi].unicode() : u'0';
        bool suIn = primo > u'5';
        if (primo == u'5') {
            bool oltre = false;
            for (qint64 k = interi + 1; k < lunghezza && !oltre; ++k) oltre = digits[k] != u'0';
            suIn = oltre || (valore & 1);
        }
        if (suIn) ++valore;
    }
    if (valore > massimo) return false;
    risultato = quint64(valore);
    return true;
}

// The exact value of a double times 10^4, rounded half to even; false beyond the range.
bool diecimillesimiEsatti(double v, bool& negativo, quint64& risultato) {
    negativo = std::signbit(v);
    // The fixed-point range ends near 9.2e14: anything from 1e15 on is out before rounding.
    if (std::fabs(v) >= 1e15) return false;
    risultato = 0;
    if (v == 0) return true;
    int esponente = 0;
    const double frazione = std::frexp(std::fabs(v), &esponente);
    const auto mantissa = quint64(std::ldexp(frazione, 53));  // exact: 53 bits
    const int spostamento = 53 - esponente;                   // v = mantissa / 2^spostamento
    const U128 x = U128(mantissa) * 10000u;
    if (spostamento <= 0) {
        risultato = quint64(x << -spostamento);
    } else if (spostamento >= 100) {
        risultato = 0;  // far below half a ten-thousandth
    } else {
        U128 q = x >> spostamento;
        const U128 resto = x - (q << spostamento);
        const U128 meta = U128(1) << (spostamento - 1);
        if (resto > meta || (resto == meta && (q & 1))) ++q;
        risultato = quint64(q);
    }
    return risultato <= (negativo ? MassimoNegativo : MassimoPositivo);
}

QString raggruppa(quint64 valore, const QString& migliaia) {
    const QString cifre = QString::number(valore);
    if (migliaia.isEmpty()) return cifre;
    QString testo;
    const qsizetype n = cifre.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) testo += migliaia;
        testo += cifre[i];
    }
    return testo;
}
}  // namespace

Separatori separatoriCorrenti() {
    const QLocale locale;
    return separatoriDa(locale.decimalPoint(), locale.groupSeparator());
}

Separatori separatoriDa(const QString& decimale, const QString& migliaia) {
    Separatori s;
    s.decimale = decimale.size() == 1 ? decimale[0] : QChar(u'.');
    s.migliaia = migliaia.size() <= 1 ? migliaia : QStringLiteral(",");
    return s;
}

QString testoIntero(qint32 valore) { return QString::number(valore); }

qint32 interoDaTesto(const QString& testo) {
    const qsizetype n = testo.size();
    qsizetype i = 0;
    while (i < n && testo[i] == u' ') ++i;
    bool negativo = false;
    if (i < n && (testo[i] == u'+' || testo[i] == u'-')) negativo = testo[i++] == u'-';

    bool esadecimale = false;
    if (i < n && (testo[i] == u'$' || testo[i] == u'x' || testo[i] == u'X')) {
        esadecimale = true;
        i += 1;
    } else if (i + 1 < n && testo[i] == u'0' && (testo[i + 1] == u'x' || testo[i + 1] == u'X')) {
        esadecimale = true;
        i += 2;
    }

    if (esadecimale) {
        const qsizetype cifre = n - i;
        if (cifre < 1 || cifre > 8) throw interoNonValido(testo);
        quint32 schema = 0;
        for (; i < n; ++i) {
            const int v = valoreEsadecimale(testo[i]);
            if (v < 0) throw interoNonValido(testo);
            schema = (schema << 4) | quint32(v);
        }
        // A 32-bit pattern: $FFFFFFFF is -1, and a sign negates the pattern.
        return qint32(negativo ? 0u - schema : schema);
    }

    if (i == n) throw interoNonValido(testo);
    quint64 valore = 0;
    for (; i < n; ++i) {
        if (!cifra(testo[i])) throw interoNonValido(testo);
        valore = valore * 10 + (testo[i].unicode() - u'0');
        if (valore > 2147483648ull) throw interoNonValido(testo);
    }
    if (!negativo && valore > 2147483647ull) throw interoNonValido(testo);
    return negativo ? qint32(-qint64(valore)) : qint32(valore);
}

Virgola4 decimaleDaTesto(const QString& testo) {
    return decimaleDaTesto(testo, separatoriCorrenti());
}

Virgola4 decimaleDaTesto(const QString& testo, const Separatori& sep) {
    const qsizetype n = testo.size();
    qsizetype i = 0;
    while (i < n && testo[i] == u' ') ++i;
    bool negativo = false;
    if (i < n && (testo[i] == u'+' || testo[i] == u'-')) negativo = testo[i++] == u'-';

    // The value is digits × 10^esponente, kept exact until the one rounding.
    QString digits;
    qint64 esponente = 0;
    bool qualcosa = false;
    for (; i < n && cifra(testo[i]); ++i) {
        qualcosa = true;
        if (!digits.isEmpty() || testo[i] != u'0') digits += testo[i];
    }
    if (i < n && testo[i] == sep.decimale) {
        qualcosa = true;
        for (++i; i < n && cifra(testo[i]); ++i) {
            if (!digits.isEmpty() || testo[i] != u'0') digits += testo[i];
            --esponente;
        }
    }
    if (!qualcosa) throw decimaleNonValido(testo);

    if (i < n && (testo[i] == u'E' || testo[i] == u'e')) {
        ++i;
        bool espNegativo = false;
        if (i < n && (testo[i] == u'+' || testo[i] == u'-')) espNegativo = testo[i++] == u'-';
        qint64 e = 0;
        for (; i < n && cifra(testo[i]); ++i)
            e = std::min<qint64>(e * 10 + (testo[i].unicode() - u'0'), 1'000'000'000);
        esponente += espNegativo ? -e : e;
    }
    while (i < n && testo[i] == u' ') ++i;
    if (i != n) throw decimaleNonValido(testo);

    quint64 modulo = 0;
    if (!arrotondaDecimale(digits, esponente + 4, negativo ? MassimoNegativo : MassimoPositivo,
                           modulo))
        throw decimaleNonValido(testo);
    Virgola4 v;
    v.diecimillesimi = negativo ? qint64(0 - modulo) : qint64(modulo);
    return v;
}

QString formatoIntero(double valore) { return formatoIntero(valore, separatoriCorrenti()); }

QString formatoIntero(double valore, const Separatori& sep) {
    if (!std::isfinite(valore)) throw operazioneNonValida();
    bool negativo = false;
    quint64 diecimillesimi = 0;
    if (!diecimillesimiEsatti(valore, negativo, diecimillesimi)) throw operazioneNonValida();
    quint64 intero = diecimillesimi / 10000;
    const quint64 resto = diecimillesimi % 10000;
    if (resto > 5000 || (resto == 5000 && (intero & 1))) ++intero;
    if (intero == 0) return {};
    return (negativo ? QStringLiteral("-") : QString()) + raggruppa(intero, sep.migliaia);
}
