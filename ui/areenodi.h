#pragma once
// The node hot areas (AreaNodo) as one transparent layer over the main window's client area.
// Each area is a 22 x 22 square that paints nothing, shows the hand pointer and the node's number
// as its hint, and picks the node when clicked; where areas overlap, the one made last takes the
// click. The layer's mask is the union of its squares, so the pointer and clicks elsewhere reach
// whatever lies under it, and a spatial grid finds the area under a point without a scan.
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <unordered_map>
#include <vector>

struct AreaNodo {
    QString numero;  // the hint: the node's number as its record held it
    QRect riquadro;  // in the client area
};

class StratoAreeNodi : public QWidget {
    Q_OBJECT
  public:
    explicit StratoAreeNodi(QWidget* genitore);

    // Areas come in batches: the mask is made once for the whole batch when the last Lotto ends,
    // also when the batch stops half-way on a failure.
    class Lotto {
      public:
        explicit Lotto(StratoAreeNodi& s) : s_(s) { ++s_.lotti_; }
        ~Lotto() {
            if (--s_.lotti_ == 0) s_.aggiornaMaschera();
        }
        Lotto(const Lotto&) = delete;
        Lotto& operator=(const Lotto&) = delete;

      private:
        StratoAreeNodi& s_;
    };

    void aggiungi(const QString& numero, const QRect& riquadro);
    void svuota();
    const std::vector<AreaNodo>& aree() const { return aree_; }
    // The area that takes a click at p (client-area coordinates): the last made there, or null.
    const AreaNodo* areaIn(QPoint p) const;

    // While the drawing scrolls, the areas keep their places in the unscrolled client area: a
    // point p on screen stands for p + scostamento, and only points inside `vista` (client
    // area) reach an area. A null `vista` clips nothing.
    void impostaVista(QPoint scostamento, const QRect& vista);

  signals:
    void cliccata(const AreaNodo& area);

  protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    void aggiornaMaschera();
    static qint64 cella(int cx, int cy) { return (qint64(cx) << 32) ^ quint32(cy); }

    QPoint scostamento_;
    QRect vista_;
    QRegion maschera_;  // the union of the squares, unscrolled
    std::vector<AreaNodo> aree_;
    std::unordered_map<qint64, std::vector<int>> griglia_;  // cell -> areas over it, in order
    int lotti_ = 0;
    int premuta_ = -1;  // the area a press landed on, which its release must reach to click
};
