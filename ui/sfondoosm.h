#pragma once
// The background picture of an imported extract: kept roads in grey, wider by class, over the
// other highway ways and water drawn fainter. Painting only, so the console tool can use it.
#include <QByteArray>
#include <QImage>

#include "importaosm.h"

namespace SfondoOsm {
QImage disegna(const ImportaOsm::Risultato& r);
// The picture as PNG bytes.
QByteArray png(const QImage& immagine);
}  // namespace SfondoOsm
