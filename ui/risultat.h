#pragma once
// The results window: the simulator's report, editable, with a copy saved on request.
#include <QFileDialog>

#include "dialogo.h"

class TRisultati : public FinestraSecondaria {
    Q_OBJECT
public:
    TRisultati();
    void SalvaRisultatiClick();

    AreaTesto* risultatiTXT;
    QPushButton* SalvaRisultati;
    QFileDialog* DialogoSalva;
};
