#pragma once
// The one place that shows failures: a handler runs its steps through Esegui, and whatever they
// throw reaches the user in the error box.
#include <QString>
#include <functional>

class QWidget;

inline const QString TitoloApplicazione = QStringLiteral("Morvelin");

// The message with a full stop appended when its last character's code is above that of ".".
QString testoErrore(const QString& messaggio);
void mostraErrore(const QString& messaggio);
// Returns false when a step failed (the error box has then been shown and closed).
bool Esegui(const std::function<void()>& passi);
