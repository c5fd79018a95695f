#include "informaz.h"

#include <QPixmap>

#include "aspetto.h"
#include "immagini.h"

namespace {
QLabel* figura(QWidget* genitore, const QImage& img, const QRect& r) {
    auto* l = new QLabel(genitore);
    l->setPixmap(QPixmap::fromImage(img));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setGeometry(r);
    return l;
}

QLabel* scritta(QWidget* genitore, const QString& t, QPoint pos, const QFont& f, QColor c) {
    auto* l = new QLabel(t, genitore);
    l->setFont(f);
    coloraTesto(l, c);
    l->adjustSize();
    l->move(pos);
    return l;
}
}  // namespace

Tinformazioni::Tinformazioni()
    : FinestraSecondaria(QStringLiteral("informazioni"), QStringLiteral("informazioni"),
                         QSize(690, 440), Qt::FramelessWindowHint) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* sfondo = new QLabel(this);
    sfondo->setPixmap(QPixmap::fromImage(Immagini::sfondoInformazioni()));
    sfondo->setScaledContents(true);
    sfondo->setGeometry(0, 0, 690, 440);
    figura(this, Immagini::emblema(), {8, 8, 233, 217});
    figura(this, Immagini::grafico(), {8, 256, 185, 89});
    const QColor arancio = Colori::Arancio;
    scritta(this, QStringLiteral("Morvelin "), {262, 17},
            carattere(QStringLiteral("Lucida Calligraphy"), 80), arancio);
    scritta(this, QStringLiteral("Interfaccia per InteGration "), {271, 96},
            carattere(QStringLiteral("Lucida Calligraphy"), 27), arancio);
    QLabel* versione = scritta(this, QStringLiteral("ver. 24-nov-2010"), {516, 403},
                               carattere(QStringLiteral("Calibri"), 24, false, true), Qt::white);
    // A stand-in face may be wider than the original: keep the line inside the dialog.
    versione->move(std::min(516, 690 - 8 - versione->width()), 403);
    const QFont piccolo = carattere(QStringLiteral("Tahoma"), 13);
    scritta(this, QStringLiteral("Laboratorio di modellistica del traffico"), {271, 150}, piccolo,
            Qt::white);
    scritta(this, QStringLiteral("Disegno della rete, file di ingresso, simulazione e risultati"),
            {271, 172}, piccolo, Qt::white);
    scritta(this, QStringLiteral("Guida e contatti: README del programma"), {271, 194}, piccolo,
            Colori::Ciano);
    Accedi = pulsante(QStringLiteral("Accedi"), QStringLiteral("Accedi"), {397, 324, 164, 49},
                      Ancora::Normale);
    Accedi->setFont(carattere(QStringLiteral("Lucida Calligraphy"), 24, true));
    connect(Accedi, &QPushButton::clicked, this, &QDialog::accept);
}
