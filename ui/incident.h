#pragma once
// The incident dialog: one row per incident, several per showing.
#include "dialogo.h"

class Tincidenti : public FinestraSecondaria {
    Q_OBJECT
public:
    Tincidenti();
    void generaClick();
    void salvaClick();
    void noncisonoincidentiClick();

    QLineEdit *numero, *arco, *corsie, *inizio, *fine;
    AreaTesto* incidentiTXT;
    QPushButton *noncisonoincidenti, *genera, *salva;
};
