#pragma once
// The results map's view: drawing pixels to screen pixels by one scale and one shift, so that
// zooming around the pointer and dragging keep the point under the pointer where it is.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class VistaMappa {
  public:
    static constexpr double ScalaMinima = 1.0 / 64, ScalaMassima = 64;
    static constexpr double IngrandimentoAdattato = 4;  // a small network grows to fill, up to this

    double scala() const { return scala_; }
    QPointF spostamento() const { return spostamento_; }

    QPointF schermo(QPointF disegno) const { return disegno * scala_ + spostamento_; }
    QPointF disegno(QPointF schermo) const { return (schermo - spostamento_) / scala_; }
    QRectF disegno(const QRectF& schermo) const {
        return QRectF(disegno(schermo.topLeft()), disegno(schermo.bottomRight()));
    }

    // The whole of `contenuto` centred in `area` with a margin, enlarged at most
    // IngrandimentoAdattato times, so that a handful of nodes does not fill the screen.
    void adatta(const QRectF& contenuto, const QSizeF& area, double margine) {
        adatta(contenuto, QRectF(QPointF(), area), margine);
    }
    void adatta(const QRectF& contenuto, const QRectF& area, double margine);
    // Multiplies the scale by `fattore` (kept within its limits) around a screen point.
    void ingrandisci(double fattore, QPointF intorno);
    void sposta(QPointF schermo) { spostamento_ += schermo; }

  private:
    double scala_ = 1;
    QPointF spostamento_;
};
