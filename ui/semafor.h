#pragma once
// The signal dialog: the signal table, typed by hand.
#include "dialogo.h"

class Tsemafori : public FinestraSecondaria {
    Q_OBJECT
public:
    Tsemafori();
    void noncisonosemaforiClick();
    void salvaClick();

    AreaTesto* semaforiTXT;
    QPushButton *noncisonosemafori, *salva;
};
