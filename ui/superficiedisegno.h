#pragma once
// The drawing surface: one raster picture painted at its natural size at the top-left corner,
// with the pen and brush colours that the last drawing operation left.
#include <QColor>
#include <QImage>
#include <QWidget>

class SuperficieDisegno : public QWidget {
    Q_OBJECT
public:
    explicit SuperficieDisegno(QWidget* genitore);

    bool haImmagine() const { return !immagine_.isNull(); }
    const QImage& immagine() const { return immagine_; }
    void sostituisciImmagine(QImage nuova);

    void impostaPenna(const QColor& c) { penna_ = c; }
    void impostaPennello(const QColor& c);
    QColor penna() const { return penna_; }
    QColor pennello() const { return pennello_; }

    void linea(QPoint da, QPoint a);
    void ellisse(const QRect& riquadro);  // outline in the pen, filled with the brush
    void riempi(const QRect& r);
    void testo(QPoint angolo, const QString& t);  // on an opaque background of the brush colour

    // The picture "Carica Sfondo" last loaded, until a clear paints it over: the results map lays
    // its arcs on it without the network's own glyphs.
    const QImage& sfondo() const { return sfondo_; }
    void impostaSfondo(QImage s) { sfondo_ = std::move(s); }

    // The direction dot's centre, kept between arcs.
    QPoint marcatore;

signals:
    void cliccato(QPoint pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage& tela();  // the picture, created white at the surface's size when there is none
    QColor penna_{Qt::black};
    QColor pennello_{Qt::white};
    QImage immagine_;
    QImage sfondo_;
    bool premuto_ = false;
};
