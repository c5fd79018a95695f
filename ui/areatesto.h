#pragma once
// A multi-line text area whose text is an ElencoRighe: both scroll bars, never wrapped.
#include <QPlainTextEdit>

#include "elencorighe.h"

class AreaTesto : public QPlainTextEdit {
    Q_OBJECT
public:
    AreaTesto(const QString& nome, QWidget* genitore);
    ElencoRighe& righe() { return righe_; }

private:
    ElencoRighe righe_;
};
