#pragma once
// Keeps each control's distance to the edges it is anchored to when its window is resized,
// measured against the window's design size.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace Ancora {
enum : int { Sinistra = 1, Sopra = 2, Destra = 4, Sotto = 8, Tutti = 15, Normale = Sinistra | Sopra };
}

class Ancore : public QObject {
public:
    Ancore(QWidget* finestra, QSize progetto);
    // Places the control at its design rectangle and keeps it anchored from then on.
    void aggiungi(QWidget* w, QRect progetto, int lati);
    QSize progetto() const { return progetto_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Voce {
        QWidget* w;
        QRect progetto;
        int lati;
    };
    void disponi(QWidget* w, const QRect& r, int lati) const;
    QWidget* finestra_;
    QSize progetto_;
    std::vector<Voce> voci_;
};
