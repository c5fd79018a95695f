#include "elencorighe.h"

#include "testofile.h"

namespace {
const QString CrLf = QStringLiteral("\r\n");
using Codifiche::dividi;
}  // namespace

int ElencoRighe::Count() const {
    const int n = pezzi_.conta();
    return pezzi_.pezzo(n - 1).isEmpty() ? n - 1 : n;
}

QString ElencoRighe::Strings(int i) const {
    // The open final piece is empty, so reading it needs no rule of its own.
    if (i < 0 || i >= pezzi_.conta()) return {};
    return pezzi_.pezzo(i).left(LunghezzaMassimaRiga).toString();
}

void ElencoRighe::setStrings(int i, const QString& s) {
    if (i < 0 || i >= pezzi_.conta()) return;
    pezzi_.sostituisci(i, 1, dividi(s));
}

void ElencoRighe::Append(const QString& s) {
    PezziInFila parti = dividi(s);
    const int ultimo = pezzi_.conta() - 1;
    if (pezzi_.pezzo(ultimo).isEmpty()) {
        // s then CR LF: s fills the open final piece and a new one opens after it.
        parti.aggiungi({});
        pezzi_.sostituisci(ultimo, 1, parti);
    } else {
        pezzi_.sostituisci(ultimo + 1, 0, parti);
    }
}

void ElencoRighe::inserisci(int i, const QString& s) {
    if (i < 0 || i >= pezzi_.conta()) return;
    pezzi_.sostituisci(i, 0, dividi(s));
}

void ElencoRighe::Clear() { pezzi_.sostituisciTutto({}); }

QString ElencoRighe::Text() const {
    const int n = pezzi_.conta();
    const qsizetype lunghezza = 2 * qsizetype(n - 1) + pezzi_.fila().testo.size();
    QString testo;
    testo.reserve(lunghezza);
    for (int i = 0; i < n; ++i) {
        if (i > 0) testo += CrLf;
        testo += pezzi_.pezzo(i);
    }
    return testo;
}

void ElencoRighe::setText(const QString& testo) { impostaPezzi(dividi(testo)); }

void ElencoRighe::impostaPezzi(PezziInFila nuovi) {
    // An unchanged text is left alone, so a text area keeps its cursor and scroll position.
    if (nuovi.inizi == pezzi_.fila().inizi && nuovi.testo == pezzi_.fila().testo) return;
    pezzi_.sostituisciTutto(std::move(nuovi));
}

PuntoTesto ElencoRighe::sostituisciTratto(PuntoTesto da, PuntoTesto a, const QString& testo) {
    // What stays of the first and last piece goes around the new text before it is split.
    const QStringView prima = pezzi_.pezzo(da.riga).left(da.colonna);
    const QStringView dopo = pezzi_.pezzo(a.riga).mid(a.colonna);
    QString intero;
    intero.reserve(prima.size() + testo.size() + dopo.size());
    intero.append(prima).append(testo).append(dopo);
    const PezziInFila parti = dividi(intero);
    const int ultima = parti.conta() - 1;
    const PuntoTesto fine{da.riga + ultima, int(parti.pezzo(ultima).size() - dopo.size())};
    pezzi_.sostituisci(da.riga, a.riga - da.riga + 1, parti);
    return fine;
}

void ElencoRighe::caricaByte(const QByteArray& byte) {
    const Codifiche::Rilevata r = Codifiche::rileva(byte);
    codifica_ = r.codifica;
    const QByteArrayView resto = QByteArrayView(byte).sliced(r.lunghezzaBom);
    impostaPezzi(r.codifica == Codifica::Ansi ? Codifiche::dividiAnsi(resto)
                                              : dividi(Codifiche::decodifica(r.codifica, resto)));
}

QByteArray ElencoRighe::comeByte() const {
    return Codifiche::inCodifica(codifica_ == Codifica::Nessuna ? Codifica::Ansi : codifica_,
                                 pezzi_);
}

void ElencoRighe::LoadFromFile(const QString& percorso) {
    caricaByte(TestoFile::leggiByte(percorso));
}

void ElencoRighe::SaveToFile(const QString& percorso) const {
    TestoFile::scriviByte(percorso, comeByte());
}
