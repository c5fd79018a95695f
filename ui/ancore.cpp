#include "ancore.h"

#include <QEvent>
#include <QPointer>

Ancore::Ancore(QWidget* finestra, QSize progetto)
    : QObject(finestra), finestra_(finestra), progetto_(progetto) {
    finestra->resize(progetto);
    finestra->installEventFilter(this);
}

void Ancore::aggiungi(QWidget* w, QRect progetto, int lati) {
    voci_.push_back({w, progetto, lati});
    disponi(w, progetto, lati);
}

void Ancore::disponi(QWidget* w, const QRect& r, int lati) const {
    const QSize ora = finestra_->size();
    auto asse = [](int pos, int dim, int progettoGenitore, int genitore, bool inizio, bool fine,
                   int& nuovaPos, int& nuovaDim) {
        const int margineFine = progettoGenitore - (pos + dim);
        nuovaPos = pos;
        nuovaDim = dim;
        if (inizio && fine) {
            nuovaDim = std::max(0, genitore - pos - margineFine);
        } else if (fine) {
            nuovaPos = genitore - margineFine - dim;
        }
    };
    int x, w_, y, h;
    asse(r.x(), r.width(), progetto_.width(), ora.width(), lati & Ancora::Sinistra,
         lati & Ancora::Destra, x, w_);
    asse(r.y(), r.height(), progetto_.height(), ora.height(), lati & Ancora::Sopra,
         lati & Ancora::Sotto, y, h);
    w->setGeometry(x, y, w_, h);
}

bool Ancore::eventFilter(QObject* o, QEvent* e) {
    if (o == finestra_ && e->type() == QEvent::Resize) {
        for (const auto& v : voci_) disponi(v.w, v.progetto, v.lati);
    }
    return false;
}
