#pragma once
// The text buffer behind every text area and text file: one text whose lines are separated by
// CR LF, with the exact counting, reading, replacing and appending rules the files depend on.
#include <QByteArray>
#include <QString>

#include "codifiche.h"
#include "pezzi.h"

// A place in the text: piece `riga`, before character `colonna` of it.
struct PuntoTesto {
    int riga = 0, colonna = 0;
    friend auto operator<=>(const PuntoTesto&, const PuntoTesto&) = default;
};

class ElencoRighe {
  public:
    static constexpr int LunghezzaMassimaRiga = 4096;

    ElencoRighe() = default;
    ElencoRighe(const ElencoRighe&) = delete;
    ElencoRighe& operator=(const ElencoRighe&) = delete;

    int Count() const;
    QString Strings(int i) const;              // at most 4096 characters; "" past the end
    void setStrings(int i, const QString& s);  // does nothing when piece i does not exist
    void Append(const QString& s);
    // Puts s, and a line break after it, before line i; does nothing when piece i does not exist.
    void inserisci(int i, const QString& s);
    void Clear();                        // keeps the remembered encoding
    QString Text() const;                // lines joined by CR LF
    void setText(const QString& testo);  // any line break becomes CR LF

    // Throw Errore with the open, create or write message, the path made absolute. A save
    // replaces an existing file only once the whole text is written (QSaveFile).
    void LoadFromFile(const QString& percorso);
    void SaveToFile(const QString& percorso) const;

    // Bytes in and out with the remembered encoding and its byte-order mark.
    void caricaByte(const QByteArray& byte);
    QByteArray comeByte() const;

    Codifica codifica() const { return codifica_; }

    // The pieces as held (the open final piece included, nothing cut), for whoever shows them.
    const Pezzi& pezzi() const { return pezzi_; }
    // Replaces the text from `da` to `a` (da <= a, both inside the text) with `testo`, any line
    // break in it splitting the piece; returns the place right after the new text.
    PuntoTesto sostituisciTratto(PuntoTesto da, PuntoTesto a, const QString& testo);
    void osserva(OsservatorePezzi* o) { pezzi_.osserva(o); }
    void smettiDiOsservare(OsservatorePezzi* o) { pezzi_.smettiDiOsservare(o); }

  private:
    void impostaPezzi(PezziInFila nuovi);
    Pezzi pezzi_;
    Codifica codifica_ = Codifica::Nessuna;
};
