#include "areenodi.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QToolTip>
#include <algorithm>
#include <set>

namespace {
constexpr int LatoCella = 32;          // a cell is crossed by at most four 22-pixel squares' edges
int cellaDi(int v) { return v >> 5; }  // floor, also below zero

// The union of many squares in the banded form a region keeps: a sweep from top to bottom,
// each band between two edges holding the squares across it, merged where they touch. Adding
// squares one by one would cost the whole region each time.
QRegion unione(const std::vector<AreaNodo>& aree) {
    struct Bordo {
        int y, x1, x2;
        bool entra;
    };
    std::vector<Bordo> bordi;
    bordi.reserve(2 * aree.size());
    for (const AreaNodo& a : aree) {
        const QRect& r = a.riquadro;
        if (r.isEmpty()) continue;
        bordi.push_back({r.top(), r.left(), r.right(), true});
        bordi.push_back({r.bottom() + 1, r.left(), r.right(), false});
    }
    std::sort(bordi.begin(), bordi.end(), [](const Bordo& a, const Bordo& b) { return a.y < b.y; });
    std::multiset<std::pair<int, int>> attraverso;
    std::vector<QRect> rettangoli;
    std::vector<std::pair<int, int>> striscia, precedente;
    size_t inizioPrecedente = 0;
    for (size_t k = 0; k < bordi.size();) {
        const int y = bordi[k].y;
        for (; k < bordi.size() && bordi[k].y == y; ++k) {
            const std::pair<int, int> x{bordi[k].x1, bordi[k].x2};
            if (bordi[k].entra)
                attraverso.insert(x);
            else
                attraverso.erase(attraverso.find(x));
        }
        if (k == bordi.size()) break;
        const int yFine = bordi[k].y - 1;
        striscia.clear();
        for (const auto& [x1, x2] : attraverso) {
            if (!striscia.empty() && x1 <= striscia.back().second + 1)
                striscia.back().second = std::max(striscia.back().second, x2);
            else
                striscia.push_back({x1, x2});
        }
        // A band like the one above it, right below it, only lengthens that one.
        if (!striscia.empty() && striscia == precedente && inizioPrecedente < rettangoli.size() &&
            rettangoli.back().bottom() == y - 1) {
            for (size_t r = inizioPrecedente; r < rettangoli.size(); ++r)
                rettangoli[r].setBottom(yFine);
            continue;
        }
        inizioPrecedente = rettangoli.size();
        for (const auto& [x1, x2] : striscia)
            rettangoli.emplace_back(QPoint(x1, y), QPoint(x2, yFine));
        precedente = striscia;
    }
    QRegion regione;
    regione.setRects(rettangoli.data(), int(rettangoli.size()));
    return regione;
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
    if (!vista_.isNull() && !vista_.contains(p)) return nullptr;
    p += scostamento_;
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
    maschera_ = unione(aree_);
    impostaVista(scostamento_, vista_);
}

void StratoAreeNodi::impostaVista(QPoint scostamento, const QRect& vista) {
    scostamento_ = scostamento;
    vista_ = vista;
    if (aree_.empty()) return;
    QRegion m = maschera_.translated(-scostamento_);
    if (!vista_.isNull()) m &= vista_;
    if (m.isEmpty()) {
        hide();  // an empty mask would be no mask
        return;
    }
    setMask(m);
    show();
}

bool StratoAreeNodi::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        const AreaNodo* a = areaIn(h->pos());
        if (a && !a->numero.isEmpty())
            QToolTip::showText(h->globalPos(), a->numero, this,
                               a->riquadro.translated(-scostamento_));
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
    if (area.riquadro.contains(e->position().toPoint() + scostamento_)) emit cliccata(area);
}
