#pragma once
// The drawing surface: one raster picture painted at its natural size at the top-left corner,
// with the pen and brush colours that the last drawing operation left. A picture larger than the
// surface gets scroll bars; scrolling moves only the view, and clicks still come in drawing
// pixels.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

class QScrollBar;
#include <array>
#include <deque>
#include <optional>
#include <vector>

class SuperficieDisegno : public QWidget {
    Q_OBJECT
  public:
    explicit SuperficieDisegno(QWidget* genitore);

    // A whole pass of glyphs (a redraw, an open) paints with one painter and asks for one
    // repaint at the end, as many small ones would cost more than the glyphs; the pixels are
    // those of the glyphs painted one by one. Ends also when the pass stops on a failure.
    class Lotto {
      public:
        explicit Lotto(SuperficieDisegno& s) : s_(s) { ++s_.lotti_; }
        ~Lotto() {
            if (--s_.lotti_ == 0) s_.chiudiLotto();
        }
        Lotto(const Lotto&) = delete;
        Lotto& operator=(const Lotto&) = delete;

      private:
        SuperficieDisegno& s_;
    };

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

    // The drawing pixel at the view's top-left corner, and the part of the surface that shows
    // the picture (the surface less its scroll bars), in the surface's coordinates.
    QPoint scorrimento() const { return scorrimento_; }
    QRect vista() const;
    bool scorrevole() const;
    void scorriA(QPoint p);  // kept within the picture

  signals:
    void cliccato(QPoint pos);
    void scorrimentoCambiato();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QImage& tela();       // the picture, created white at the surface's size when there is none
    QPainter& pittore();  // a painter on the picture, the batch's own while a Lotto is open
    struct Tratto {
        int dy, x0, x1;  // a run of one row, from the box's corner
        QRgb colore;
    };
    struct Sagoma {
        QSize riquadro;
        QRgb penna, pennello;
        std::vector<Tratto> tratti;
        bool esatta;  // every pixel wholly painted or untouched
    };
    const Sagoma& sagoma(QSize riquadro);
    std::deque<Sagoma> sagome_;  // a deque: what sagoma() returned stays where it is
    void daAggiornare(const QRect& r);
    void chiudiLotto();
    std::optional<QPainter> pittore_;
    std::optional<QFontMetrics> metriche_;  // of the labels' font, set on the painter
    int larghezzaEtichetta(const QString& t);
    QString chiaveCifre_;  // the font and resolution cifre_ was worked out for
    std::optional<std::array<qreal, 10>> cifre_;
    QRect sporco_;
    int lotti_ = 0;
    QColor penna_{Qt::black};
    QColor pennello_{Qt::white};
    QImage immagine_;
    QImage sfondo_;
    bool premuto_ = false;
    void aggiornaBarre();
    QScrollBar* barraO_;
    QScrollBar* barraV_;
    QPoint scorrimento_;
};
