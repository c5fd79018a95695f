#pragma once
// The encodings of text files: detection by byte-order mark, Windows-1252 as the ANSI code page,
// and the split of a text into pieces at every line break. The bulk paths (bytes straight to
// pieces and back) give the same result as decoding the whole text and splitting it.
#include <QByteArray>
#include <QString>

#include "pezzi.h"

enum class Codifica { Nessuna, Ansi, Utf8, Utf16LE, Utf16BE };

namespace Codifiche {
struct Rilevata {
    Codifica codifica;
    int lunghezzaBom;
};
// EF BB BF, FF FE, FE FF, or else the ANSI code page.
Rilevata rileva(const QByteArray& byte);

// Any break (CR LF, lone CR, lone LF) ends a piece, so no piece ever holds CR or LF.
PezziInFila dividi(QStringView testo);

// Bytes without their mark to text, and text to bytes with the encoding's mark.
QString decodifica(Codifica c, QByteArrayView byte);
QByteArray inCodifica(Codifica c, const QString& testo);

// Bulk paths: ANSI bytes straight to pieces, and pieces joined by CR LF straight to bytes.
PezziInFila dividiAnsi(QByteArrayView byte);
QByteArray inCodifica(Codifica c, const Pezzi& pezzi);
}  // namespace Codifiche
