#pragma once
// A uniform grid over the drawing, each cell listing the arcs that cross its box, so that the
// map finds the arcs near the pointer, or inside the view, without looking at every arc.
#include <QLineF>
#include <QRectF>
#include <vector>

class GrigliaArchi {
  public:
    // `segmenti` in drawing pixels, indexed as the caller's arcs.
    explicit GrigliaArchi(const std::vector<QLineF>& segmenti);

    // Each arc whose cells meet `zona` once (the caller checks the exact distance), in arc order.
    void vicini(const QRectF& zona, std::vector<int>& fuori) const;

  private:
    QRectF area_;
    int colonne_ = 0, righe_ = 0;
    double lato_ = 1;
    std::vector<int> inizioCella_;  // cells as ranges into arcoCella_
    std::vector<int> arcoCella_;
    mutable std::vector<unsigned> visto_;
    mutable unsigned giro_ = 0;
};
