#pragma once
// Shared shape of the secondary windows: fixed design size, the common background, shown
// modally and centred on the screen.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ancore.h"

class AreaTesto;

class FinestraSecondaria : public QDialog {
    Q_OBJECT
public:
    FinestraSecondaria(const QString& nome, const QString& titolo, QSize progetto,
                       Qt::WindowFlags extra = {});
    int mostraModale();

protected:
    QLabel* etichetta(const QString& testo, QPoint pos, int lati = Ancora::Normale);
    QLineEdit* campo(const QString& nome, const QRect& r, const QString& iniziale = {},
                     int lati = Ancora::Normale);
    QPushButton* pulsante(const QString& nome, const QString& testo, const QRect& r, int lati);
    AreaTesto* area(const QString& nome, const QRect& r, int lati);
    Ancore* ancore_;
};
