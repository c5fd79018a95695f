#pragma once
// The node dialog: one row of the node file per "genera dati".
#include <QComboBox>

#include "dialogo.h"

class TFnodi : public FinestraSecondaria {
    Q_OBJECT
public:
    TFnodi();
    void generaClick();
    void SalvaFileNodi();

    QLineEdit *numero, *x, *y;
    QComboBox* identificativoTXT;
    AreaTesto* nodiTXT;
    QPushButton* genera;
};
