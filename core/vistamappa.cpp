#include "vistamappa.h"

#include <algorithm>

void VistaMappa::adatta(const QRectF& contenuto, const QRectF& area, double margine) {
    const double w = std::max(1.0, area.width() - 2 * margine),
                 h = std::max(1.0, area.height() - 2 * margine);
    const double cw = std::max(1.0, contenuto.width()), ch = std::max(1.0, contenuto.height());
    scala_ =
        std::clamp(std::min({w / cw, h / ch, IngrandimentoAdattato}), ScalaMinima, ScalaMassima);
    const QPointF centro = contenuto.isNull() ? QPointF() : contenuto.center();
    spostamento_ = area.center() - centro * scala_;
}

void VistaMappa::ingrandisci(double fattore, QPointF intorno) {
    const QPointF sotto = disegno(intorno);
    scala_ = std::clamp(scala_ * fattore, ScalaMinima, ScalaMassima);
    spostamento_ = intorno - sotto * scala_;
}
