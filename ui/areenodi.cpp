#include "areenodi.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QToolTip>

namespace {
constexpr int LatoCella = 32;  // a cell is crossed by at most four 22-pixel squares' edges
int cellaDi(int v) { return v >> 5; }  // floor, also below zero

// The union of many squares, two halves at a time: each merge costs the rectangles it holds,
// where adding squares one by one would cost the whole region each time.
QRegion unione(const std::vector<AreaNodo>& aree, size_t da, size_t a) {
    if (a - da == 1) return QRegion(aree[da].riquadro);
    const size_t meta = da + (a - da) / 2;
    return unione(aree, da, meta) | unione(aree, meta, a);
}
}  // namespace

StratoAreeNodi::StratoAreeNodi(QWidget* genitore) : QWidget(genitore) {
    static_assert(LatoCella == 1 << 5);
    setObjectName(QStringLiteral("AreeNodi"));
    setCursor(Qt::PointingHandCursor);
    hide();  // with no area it must take no click at all: an empty mask would mean no mask
}

void StratoAreeNodi::aggiungi(const QString& numero, const QRect& riquadro) {
    const int indice = int(aree_.size());
    aree_.push_back({numero, riquadro});
    for (int cx = cellaDi(riquadro.left()); cx <= cellaDi(riquadro.right()); ++cx)
        for (int cy = cellaDi(riquadro.top()); cy <= cellaDi(riquadro.bottom()); ++cy)
            griglia_[cella(cx, cy)].push_back(indice);
    if (lotti_ == 0) aggiornaMaschera();
}

void StratoAreeNodi::svuota() {
    aree_.clear();
    griglia_.clear();
    premuta_ = -1;
    aggiornaMaschera();
}

const AreaNodo* StratoAreeNodi::areaIn(QPoint p) const {
    const auto it = griglia_.find(cella(cellaDi(p.x()), cellaDi(p.y())));
    if (it == griglia_.end()) return nullptr;
    for (auto k = it->second.rbegin(); k != it->second.rend(); ++k)
        if (aree_[size_t(*k)].riquadro.contains(p)) return &aree_[size_t(*k)];
    return nullptr;
}

void StratoAreeNodi::aggiornaMaschera() {
    if (aree_.empty()) {
        hide();
        clearMask();
        return;
    }
    setMask(unione(aree_, 0, aree_.size()));
    show();
}

bool StratoAreeNodi::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const AreaNodo* a = areaIn(h->pos());
        if (a && !a->numero.isEmpty())
            QToolTip::showText(h->globalPos(), a->numero, this, a->riquadro);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void StratoAreeNodi::mousePressEvent(QMouseEvent* e) {
    const AreaNodo* a = areaIn(e->position().toPoint());
    premuta_ = a ? int(a - aree_.data()) : -1;
}

void StratoAreeNodi::mouseReleaseEvent(QMouseEvent* e) {
    const int premuta = premuta_;
    premuta_ = -1;
    if (e->button() != Qt::LeftButton || premuta < 0 || size_t(premuta) >= aree_.size()) return;
    const AreaNodo area = aree_[size_t(premuta)];
    if (area.riquadro.contains(e->position().toPoint())) emit cliccata(area);
}
