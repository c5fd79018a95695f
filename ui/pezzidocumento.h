#pragma once
// A text area's own QTextDocument as the store of an ElencoRighe: its blocks are the pieces, so
// what the user types is in the buffer at once and a line costs a block look-up, not a copy.
#include <QTextDocument>

#include "pezzi.h"

class PezziDocumento : public Pezzi {
public:
    explicit PezziDocumento(QTextDocument* documento) : documento_(documento) {}
    int conta() const override;
    QString pezzo(int i) const override;
    void sostituisci(int i, const QString& testo) override;
    void aggiungi(const QString& testo) override;
    void sostituisciTutto(const QStringList& pezzi) override;
    void inserisci(int i, const QStringList& nuovi) override;

private:
    QTextDocument* documento_;
};
