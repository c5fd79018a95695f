#include "elencorighe.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

#include "testofile.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");

// Any break (CR LF, lone CR, lone LF) ends a piece, so no piece ever holds CR or LF.
QStringList dividi(const QString& testo) {
    QStringList pezzi;
    const qsizetype n = testo.size();
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = testo[i].unicode();
        if (c != u'\r' && c != u'\n') continue;
        pezzi.append(testo.mid(inizio, i - inizio));
        if (c == u'\r' && i + 1 < n && testo[i + 1] == u'\n') ++i;
        inizio = i + 1;
    }
    pezzi.append(testo.mid(inizio));
    return pezzi;
}

// Windows-1252 by hand: Qt's converter depends on ICU being there and substitutes SUB, not "?".
// The five holes map to the C1 code points, as Windows itself decodes them.
constexpr std::array<char16_t, 32> Cp1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString daAnsi(QByteArrayView byte) {
    QString s(byte.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (const char b : byte) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = QChar(u >= 0x80 && u < 0xA0 ? Cp1252Alto[u - 0x80] : char16_t(u));
    }
    return s;
}

char versoAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return char(c);
    for (size_t k = 0; k < Cp1252Alto.size(); ++k)
        if (Cp1252Alto[k] == c) return char(0x80 + k);
    return '?';
}

QByteArray inAnsi(const QString& testo) {
    QByteArray byte;
    byte.reserve(testo.size());
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        // A character beyond the BMP is one character, so one substitute.
        if (c.isHighSurrogate() && i + 1 < testo.size() && testo[i + 1].isLowSurrogate()) ++i;
        byte.append(versoAnsi(c.unicode()));
    }
    return byte;
}

struct Rilevata {
    Codifica codifica;
    int lunghezzaBom;
};

Rilevata rileva(const QByteArray& byte) {
    if (byte.startsWith("\xEF\xBB\xBF")) return {Codifica::Utf8, 3};
    if (byte.startsWith("\xFF\xFE")) return {Codifica::Utf16LE, 2};
    if (byte.startsWith("\xFE\xFF")) return {Codifica::Utf16BE, 2};
    return {Codifica::Ansi, 0};
}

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

}  // namespace

int ElencoRighe::Count() const {
    const int n = pezzi_.conta();
    return pezzi_.pezzo(n - 1).isEmpty() ? n - 1 : n;
}

QString ElencoRighe::Strings(int i) const {
    // The open final piece is empty, so reading it needs no rule of its own.
    if (i < 0 || i >= pezzi_.conta()) return {};
    return pezzi_.pezzo(i).left(LunghezzaMassimaRiga);
}

void ElencoRighe::setStrings(int i, const QString& s) {
    if (i < 0 || i >= pezzi_.conta()) return;
    pezzi_.sostituisci(i, 1, dividi(s));
}

void ElencoRighe::Append(const QString& s) {
    QStringList parti = dividi(s);
    const int ultimo = pezzi_.conta() - 1;
    if (pezzi_.pezzo(ultimo).isEmpty()) {
        // s then CR LF: s fills the open final piece and a new one opens after it.
        parti.append(QString());
        pezzi_.sostituisci(ultimo, 1, std::move(parti));
    } else {
        pezzi_.sostituisci(ultimo + 1, 0, std::move(parti));
    }
}

void ElencoRighe::inserisci(int i, const QString& s) {
    if (i < 0 || i >= pezzi_.conta()) return;
    pezzi_.sostituisci(i, 0, dividi(s));
}

void ElencoRighe::Clear() { pezzi_.sostituisci(0, pezzi_.conta(), QStringList{QString()}); }

QString ElencoRighe::Text() const {
    const int n = pezzi_.conta();
    qsizetype lunghezza = 2 * qsizetype(n - 1);
    for (int i = 0; i < n; ++i) lunghezza += pezzi_.pezzo(i).size();
    QString testo;
    testo.reserve(lunghezza);
    for (int i = 0; i < n; ++i) {
        if (i > 0) testo += CrLf;
        testo += pezzi_.pezzo(i);
    }
    return testo;
}

void ElencoRighe::setText(const QString& testo) {
    QStringList nuovi = dividi(testo);
    // An unchanged text is left alone, so a text area keeps its cursor and scroll position.
    if (nuovi.size() == pezzi_.conta()) {
        bool uguali = true;
        for (int i = 0; uguali && i < nuovi.size(); ++i) uguali = pezzi_.pezzo(i) == nuovi[i];
        if (uguali) return;
    }
    pezzi_.sostituisci(0, pezzi_.conta(), std::move(nuovi));
}

PuntoTesto ElencoRighe::sostituisciTratto(PuntoTesto da, PuntoTesto a, const QString& testo) {
    QStringList parti = dividi(testo);
    const int ultima = int(parti.size()) - 1;
    const PuntoTesto fine{da.riga + ultima,
                          int(parti[ultima].size()) + (ultima == 0 ? da.colonna : 0)};
    parti.first().prepend(QStringView(pezzi_.pezzo(da.riga)).left(da.colonna));
    parti.last().append(QStringView(pezzi_.pezzo(a.riga)).mid(a.colonna));
    pezzi_.sostituisci(da.riga, a.riga - da.riga + 1, std::move(parti));
    return fine;
}

void ElencoRighe::caricaByte(const QByteArray& byte) {
    const Rilevata r = rileva(byte);
    codifica_ = r.codifica;
    setText(decodifica(r.codifica, QByteArrayView(byte).sliced(r.lunghezzaBom)));
}

QByteArray ElencoRighe::comeByte() const {
    return inCodifica(codifica_ == Codifica::Nessuna ? Codifica::Ansi : codifica_, Text());
}

void ElencoRighe::LoadFromFile(const QString& percorso) {
    caricaByte(TestoFile::leggiByte(percorso));
}

void ElencoRighe::SaveToFile(const QString& percorso) const {
    TestoFile::scriviByte(percorso, comeByte());
}
