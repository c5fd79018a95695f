#pragma once
// The results window: the simulator's report, editable, with a copy saved on request.
#include <QFileDialog>

#include "dialogo.h"

class TRisultati : public FinestraSecondaria {
    Q_OBJECT
public:
    TRisultati();
    void SalvaRisultatiClick();
    void MostraMappaClick();

    AreaTesto* risultatiTXT;
    QPushButton* SalvaRisultati;
    QPushButton* MostraMappa;  // the results map, beside "Salva Risultati"
    QFileDialog* DialogoSalva;
};
