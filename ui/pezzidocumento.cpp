#include "pezzidocumento.h"

#include <QTextBlock>
#include <QTextCursor>

namespace {
// Programmatic edits stay out of the undo history: a buffer can grow by hundreds of thousands of
// lines, and undoing a generated row would desynchronise the document from the files.
class SenzaAnnulla {
public:
    explicit SenzaAnnulla(QTextDocument* d) : d_(d), prima_(d->isUndoRedoEnabled()) {
        d_->setUndoRedoEnabled(false);
    }
    ~SenzaAnnulla() { d_->setUndoRedoEnabled(prima_); }

private:
    QTextDocument* d_;
    bool prima_;
};

// A soft line break (Shift+Enter) is no line break of ours; keep the piece a single line.
QString senzaSeparatori(QString s) {
    s.replace(QChar::LineSeparator, QLatin1Char(' '));
    return s;
}
}  // namespace

int PezziDocumento::conta() const { return documento_->blockCount(); }

QString PezziDocumento::pezzo(int i) const {
    return senzaSeparatori(documento_->findBlockByNumber(i).text());
}

void PezziDocumento::sostituisci(int i, const QString& testo) {
    SenzaAnnulla s(documento_);
    QTextCursor c(documento_->findBlockByNumber(i));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(testo);
}

void PezziDocumento::aggiungi(const QString& testo) {
    SenzaAnnulla s(documento_);
    QTextCursor c(documento_);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    if (!testo.isEmpty()) c.insertText(testo);
}

void PezziDocumento::sostituisciTutto(const QStringList& pezzi) {
    // setPlainText clears the undo history itself.
    documento_->setPlainText(pezzi.join(QLatin1Char('\n')));
}

void PezziDocumento::inserisci(int i, const QStringList& nuovi) {
    SenzaAnnulla s(documento_);
    QTextCursor c(documento_);
    if (i < documento_->blockCount()) {
        c.setPosition(documento_->findBlockByNumber(i).position());
        for (const QString& p : nuovi) {
            c.insertText(p);
            c.insertBlock();
        }
    } else {
        c.movePosition(QTextCursor::End);
        for (const QString& p : nuovi) {
            c.insertBlock();
            c.insertText(p);
        }
    }
}
