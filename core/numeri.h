#pragma once
// Numbers as text, with the user's regional separators read afresh at every call (QLocale()).
#include <QChar>
#include <QString>
#include <QtGlobal>

struct Separatori {
    QChar decimale;
    QString migliaia;  // empty: no grouping
};
Separatori separatoriCorrenti();
// The rule for regional symbols: one character as it is, an empty grouping symbol for none,
// longer symbols replaced by "." and ",".
Separatori separatoriDa(const QString& decimale, const QString& migliaia);

// Plain decimal: no grouping, minus sign only.
QString testoIntero(qint32 valore);

// Text to 32-bit integer (decimal or $/x/0x hexadecimal). Throws
// Errore("''%s'' is not a valid integer value").
qint32 interoDaTesto(const QString& testo);

// Fixed-point value with four decimals, held as value × 10000.
struct Virgola4 {
    qint64 diecimillesimi = 0;
    double comeDouble() const { return double(diecimillesimi) / 10000.0; }
};

// Text to fixed point with the user's decimal separator. Throws
// Errore("'%s' is not a valid floating point value").
Virgola4 decimaleDaTesto(const QString& testo);
Virgola4 decimaleDaTesto(const QString& testo, const Separatori& sep);

// Whole-number format "#,#": ties to even, zero gives "". Throws
// Errore("Invalid floating point operation") when the value is beyond the fixed-point range or NaN.
QString formatoIntero(double valore);
QString formatoIntero(double valore, const Separatori& sep);
