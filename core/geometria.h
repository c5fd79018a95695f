#pragma once
// Geometry of the network glyphs, in drawing coordinates.
#include <QPoint>
#include <QRect>

namespace Glifi {
constexpr int RaggioNodo = 10;
constexpr int RaggioPunto = 4;
constexpr int DistanzaMarcatore = 20;
inline QRect discoNodo(QPoint c) { return QRect(QPoint(c.x() - 10, c.y() - 10), QPoint(c.x() + 10, c.y() + 10)); }
inline QPoint angoloEtichetta(QPoint c) { return QPoint(c.x() - 6, c.y() - 7); }
inline QRect puntoDirezione(QPoint m) { return QRect(QPoint(m.x() - 4, m.y() - 4), QPoint(m.x() + 4, m.y() + 4)); }
// A node's hot area in the main window's client area, the drawing sitting at (128, 4).
inline QRect areaNodo(QPoint c) { return QRect(c.x() + 118, c.y() - 7, 22, 22); }
}  // namespace Glifi

// The point `len` from p1 toward p2, offsets truncated toward zero; p1 == p2 leaves `marcatore`.
void CalcolaMarcatore(int x1, int y1, int x2, int y2, int len, QPoint& marcatore);
