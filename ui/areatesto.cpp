#include "areatesto.h"

#include "pezzidocumento.h"

AreaTesto::AreaTesto(const QString& nome, QWidget* genitore)
    : QPlainTextEdit(genitore), righe_(std::make_unique<PezziDocumento>(document())) {
    setObjectName(nome);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}
