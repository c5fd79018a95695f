#pragma once
// Colours and fonts shared by the windows.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace Colori {
inline const QColor SfondoFinestre{0, 64, 128};
inline const QColor Azzurro{0, 128, 255};
inline const QColor Arancio{255, 128, 0};
inline const QColor Ciano{128, 255, 255};
inline const QColor Lime{128, 255, 0};
inline const QColor VerdeScuro{0, 64, 0};
inline const QColor Verde{0, 128, 0};
inline const QColor Prugna{64, 0, 64};
inline const QColor BluNotte{0, 0, 64};
}  // namespace Colori

// Registers stand-ins for the Windows faces the windows ask for, once.
void registraSostitutiCaratteri();
// A face at a size in pixels, as the window designs give them.
QFont carattere(const QString& famiglia, int pixel, bool grassetto = false, bool corsivo = false);

void coloraSfondo(QWidget* w, const QColor& sfondo);
void coloraTesto(QWidget* w, const QColor& testo);
// Centres a secondary window on the screen it will appear on.
void centraSulloSchermo(QWidget* w);
