#pragma once
// What the user did to a text area, step by step, so it can be undone and redone. A step is one
// replacement: the text taken away at a place and the text put there. A run of typed characters,
// of Backspaces or of Deletes makes one step, as in Qt's own text areas.
#include <QString>
#include <vector>

#include "elencorighe.h"

struct Modifica {
    enum Tipo { Battitura, CancellaIndietro, CancellaAvanti, Altro };
    PuntoTesto da;
    QString tolto, messo;  // lines joined by '\n'
    PuntoTesto cursorePrima, ancoraPrima;
    Tipo tipo = Altro;
};

// The place right after `testo` once it stands at `da`.
PuntoTesto fineDi(PuntoTesto da, const QString& testo);

class StoriaModifiche {
  public:
    // Joins the last step when `m` carries on its run; anything done cannot be redone any more.
    void registra(const Modifica& m);
    // The next step starts a new one: the cursor has moved, or something else broke the run.
    void chiudi() { aperta_ = false; }
    void svuota();
    bool puoAnnullare() const { return !fatte_.empty(); }
    bool puoRipetere() const { return !disfatte_.empty(); }
    // The step to take back (its `messo` becomes `tolto` again), or to do again.
    Modifica annulla();
    Modifica ripeti();

  private:
    std::vector<Modifica> fatte_, disfatte_;
    bool aperta_ = false;
};
