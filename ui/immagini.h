#pragma once
// The program's four pictures, painted in code at their design sizes.
#include <QImage>

namespace Immagini {
QImage emblema();         // 226 × 209, transparent: a small road network
QImage grafico();         // 187 × 88, transparent: a speed-flow curve
QImage sfondoPrincipale();  // 1920 × 1200
QImage sfondoInformazioni();  // 960 × 600
}  // namespace Immagini
