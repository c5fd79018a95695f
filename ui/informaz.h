#pragma once
// The about dialog, without a title bar: closed only by "Accedi".
#include "dialogo.h"

class Tinformazioni : public FinestraSecondaria {
    Q_OBJECT
public:
    Tinformazioni();
    QPushButton* Accedi;

protected:
    // No title bar and no close box: Escape must not close it either.
    void reject() override {}
};
