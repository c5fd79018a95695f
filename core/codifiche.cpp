#include "codifiche.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

namespace Codifiche {
PezziInFila dividi(QStringView testo) {
    PezziInFila pezzi;
    pezzi.riserva(testo.size(), testo.count(u'\n') + testo.count(u'\r') + 1);
    const qsizetype n = testo.size();
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = testo[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        pezzi.aggiungi(testo.sliced(inizio, i - inizio));
        if (c == u'\r' && i + 1 < n && testo[i + 1] == u'\n') ++i;
        inizio = i + 1;
    }
    pezzi.aggiungi(testo.sliced(inizio));
    return pezzi;
}

namespace {
// Windows-1252 by hand: Qt's converter depends on ICU being there and substitutes SUB, not "?".
// The five holes map to the C1 code points, as Windows itself decodes them.
constexpr std::array<char16_t, 32> Cp1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t daByteAnsi(char b) {
    const auto u = static_cast<unsigned char>(b);
    return u >= 0x80 && u < 0xA0 ? Cp1252Alto[u - 0x80] : char16_t(u);
}

QString daAnsi(QByteArrayView byte) {
    QString s(byte.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (const char b : byte) *out++ = QChar(daByteAnsi(b));
    return s;
}

char versoAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (size_t k = 0; k < Cp1252Alto.size(); ++k)
        if (Cp1252Alto[k] == c) return char(0x80 + k);
    return '?';
}

// Writes testo at out and returns the end; a character beyond the BMP is one character, so one
// substitute.
char* inAnsi(QStringView testo, char* out) {
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo[i];
        if (c.isHighSurrogate() && i + 1 < n && testo[i + 1].isLowSurrogate()) ++i;
        *out++ = versoAnsi(c.unicode());
    }
    return out;
}

QByteArray inAnsi(QStringView testo) {
    QByteArray byte(testo.size(), Qt::Uninitialized);
    byte.truncate(inAnsi(testo, byte.data()) - byte.constData());
    return byte;
}
}  // namespace

Rilevata rileva(const QByteArray& byte) {
    if (byte.startsWith("\xEF\xBB\xBF")) return {Codifica::Utf8, 3};
    if (byte.startsWith("\xFF\xFE")) return {Codifica::Utf16LE, 2};
    if (byte.startsWith("\xFE\xFF")) return {Codifica::Utf16BE, 2};
    return {Codifica::Ansi, 0};
}

namespace {
QStringConverter::Encoding comeQt(Codifica c) {
    switch (c) {
        case Codifica::Utf16LE:
            return QStringConverter::Utf16LE;
        case Codifica::Utf16BE:
            return QStringConverter::Utf16BE;
        default:
            return QStringConverter::Utf8;
    }
}
}  // namespace

QString decodifica(Codifica c, QByteArrayView byte) {
    if (c == Codifica::Ansi || c == Codifica::Nessuna) return daAnsi(byte);
    // The mark is already skipped: a second one belongs to the text.
    QStringDecoder d(comeQt(c), QStringConverter::Flag::ConvertInitialBom);
    return d.decode(byte);
}

QByteArray inCodifica(Codifica c, const QString& testo) {
    switch (c) {
        case Codifica::Utf8:
            return QByteArray("\xEF\xBB\xBF") +
                   QStringEncoder(QStringConverter::Utf8).encode(testo);
        case Codifica::Utf16LE:
            return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(testo);
        case Codifica::Utf16BE:
            return QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(testo);
        default:
            return inAnsi(testo);
    }
}

PezziInFila dividiAnsi(QByteArrayView byte) {
    // One pass, every byte one character: the text is the bytes decoded less the breaks.
    PezziInFila pezzi;
    pezzi.inizi.reserve(size_t(byte.size() / 8 + 2));
    pezzi.testo.resize(byte.size());
    char16_t* const inizio = reinterpret_cast<char16_t*>(pezzi.testo.data());
    char16_t* out = inizio;
    const auto* p = reinterpret_cast<const unsigned char*>(byte.data());
    const auto* const fine = p + byte.size();
    for (; p < fine; ++p) {
        const unsigned char b = *p;
        if (b >= 0x20 && b < 0x80) {
            *out++ = b;
        } else if (b == '\r' || b == '\n') {
            pezzi.inizi.push_back(out - inizio);  // a piece ends where the next begins
            if (b == '\r' && p + 1 < fine && p[1] == '\n') ++p;
        } else {
            *out++ = b >= 0x80 && b < 0xA0 ? Cp1252Alto[b - 0x80] : char16_t(b);
        }
    }
    pezzi.inizi.push_back(out - inizio);
    pezzi.testo.truncate(out - inizio);
    return pezzi;
}

QByteArray inCodifica(Codifica c, const Pezzi& pezzi) {
    const int n = pezzi.conta();
    qsizetype lunghezza = 2 * qsizetype(n - 1);
    for (int i = 0; i < n; ++i) lunghezza += pezzi.pezzo(i).size();
    if (c != Codifica::Ansi && c != Codifica::Nessuna) {
        QString testo;
        testo.reserve(lunghezza);
        for (int i = 0; i < n; ++i) {
            if (i > 0) testo += QStringLiteral("\r\n");
            testo += pezzi.pezzo(i);
        }
        return inCodifica(c, testo);
    }
    QByteArray byte(lunghezza, Qt::Uninitialized);
    char* out = byte.data();
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            *out++ = '\r';
            *out++ = '\n';
        }
        out = inAnsi(pezzi.pezzo(i), out);
    }
    byte.truncate(out - byte.constData());
    return byte;
}
}  // namespace Codifiche
