#pragma once
// The new-network dialog: the run's description and the master file.
#include "dialogo.h"

class Tnuova : public FinestraSecondaria {
    Q_OBJECT
public:
    Tnuova();
    void generaClick();
    void salvaClick();

    QLineEdit *titolo, *durata, *frequenza, *scelta, *cartIN, *cartOUT;
    AreaTesto* masterTXT;
    QPushButton *genera, *salva;
};
