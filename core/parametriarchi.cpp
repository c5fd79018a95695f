#include "parametriarchi.h"

#include <cmath>

#include "letturarapporto.h"

namespace {

bool separatoreMigliaia(QChar c) {
    return c == u'.' || c == u',' || c == u' ' || c == u'\'' || c == QChar(0x00A0) ||
           c == QChar(0x202F);
}

}  // namespace

bool numeroRaggruppato(QStringView t, double& valore) {
    t = t.trimmed();
    QStringView cifre = t.startsWith(u'-') ? t.sliced(1) : t;
    // Grouped: 1 to 3 digits, then groups of one separator and three digits.
    bool raggruppato = false;
    qsizetype primo = 0;
    while (primo < cifre.size() && cifre[primo].isDigit()) ++primo;
    if (primo >= 1 && primo <= 3 && primo < cifre.size()) {
        raggruppato = true;
        for (qsizetype i = primo; raggruppato && i < cifre.size(); i += 4) {
            raggruppato = i + 4 <= cifre.size() && separatoreMigliaia(cifre[i]) &&
                          cifre[i + 1].isDigit() && cifre[i + 2].isDigit() &&
                          cifre[i + 3].isDigit();
            if (raggruppato && cifre[i] != cifre[primo]) raggruppato = false;
        }
    }
    if (!raggruppato) return numeroRapporto(t, valore);
    double v = 0;
    for (QChar c : cifre)
        if (c.isDigit()) v = v * 10 + c.digitValue();
    valore = t.startsWith(u'-') ? -v : v;
    return true;
}

QHash<QString, ParametriArco> leggiParametriArchi(QStringView testoArchi) {
    QHash<QString, ParametriArco> p;
    qsizetype inizio = 0;
    const qsizetype n = testoArchi.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && testoArchi[i] != u'\r' && testoArchi[i] != u'\n') continue;
        const QStringView riga = testoArchi.sliced(inizio, i - inizio);
        inizio = i + 1;
        QStringView campi[10];
        int quanti = 0;
        for (QStringView c : riga.tokenize(u'\t')) {
            if (quanti < 10) campi[quanti] = c.trimmed();
            ++quanti;
        }
        if (quanti < 7 || campi[0].isEmpty()) continue;
        ParametriArco a;
        double corsie;
        if (!numeroRapporto(campi[4], a.velocitaLibera) || !numeroRapporto(campi[5], a.capacita) ||
            !numeroRapporto(campi[6], corsie) || a.velocitaLibera <= 0 || a.capacita <= 0 ||
            corsie < 1 || corsie != std::floor(corsie))
            continue;
        a.corsie = int(std::min(corsie, 1000.0));
        if (quanti < 10 || !numeroRaggruppato(campi[9], a.densitaCongestione) ||
            a.densitaCongestione <= 0)
            a.densitaCongestione = std::exp(1.0) * a.capacita / (a.velocitaLibera / 2);
        p.insert(campi[0].toString(), a);
    }
    return p;
}
