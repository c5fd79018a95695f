#include "geometria.h"

#include <cmath>

void CalcolaMarcatore(int x1, int y1, int x2, int y2, int len, QPoint& marcatore) {
    const double dx = double(x2) - double(x1);
    const double dy = double(y2) - double(y1);
    if (dx == 0 && dy == 0) return;  // no direction: the dot stays where it was
    if (dx == 0) {
        marcatore = QPoint(x1, dy > 0 ? y1 + len : y1 - len);
        return;
    }
    if (dy == 0) {
        marcatore = QPoint(dx > 0 ? x1 + len : x1 - len, y1);
        return;
    }
    // The angle from the vertical; the casts drop the fraction toward zero.
    const double a = std::atan(std::fabs(dx) / std::fabs(dy));
    const int ox = int(len * std::sin(a));
    const int oy = int(len * std::cos(a));
    marcatore = QPoint(dx > 0 ? x1 + ox : x1 - ox, dy > 0 ? y1 + oy : y1 - oy);
}
