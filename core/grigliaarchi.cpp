#include "grigliaarchi.h"

#include <algorithm>
#include <cmath>

GrigliaArchi::GrigliaArchi(const std::vector<QLineF>& segmenti) : visto_(segmenti.size(), 0) {
    for (const QLineF& s : segmenti)
        area_ = area_.united(QRectF(s.p1(), s.p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5));
    if (segmenti.empty()) return;
    // About one arc per cell, within a bound on the cells.
    const double lati = std::clamp(std::sqrt(double(segmenti.size())), 1.0, 1024.0);
    lato_ = std::max({area_.width() / lati, area_.height() / lati, 1e-6});
    colonne_ = std::max(1, int(std::ceil(area_.width() / lato_)));
    righe_ = std::max(1, int(std::ceil(area_.height() / lato_)));

    auto celle = [this](const QRectF& r, auto&& fai) {
        const int c0 = std::clamp(int((r.left() - area_.left()) / lato_), 0, colonne_ - 1);
        const int c1 = std::clamp(int((r.right() - area_.left()) / lato_), 0, colonne_ - 1);
        const int r0 = std::clamp(int((r.top() - area_.top()) / lato_), 0, righe_ - 1);
        const int r1 = std::clamp(int((r.bottom() - area_.top()) / lato_), 0, righe_ - 1);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) fai(y * colonne_ + x);
    };
    // Two passes, counting then filling, keep the cells in one array.
    std::vector<int> conta(size_t(colonne_) * size_t(righe_) + 1, 0);
    for (const QLineF& s : segmenti)
        celle(QRectF(s.p1(), s.p2()).normalized(), [&](int c) { ++conta[size_t(c) + 1]; });
    for (size_t i = 1; i < conta.size(); ++i) conta[i] += conta[i - 1];
    inizioCella_ = conta;
    arcoCella_.resize(size_t(conta.back()));
    for (int i = 0; i < int(segmenti.size()); ++i)
        celle(QRectF(segmenti[size_t(i)].p1(), segmenti[size_t(i)].p2()).normalized(),
              [&](int c) { arcoCella_[size_t(conta[size_t(c)]++)] = i; });
}

void GrigliaArchi::vicini(const QRectF& zona, std::vector<int>& fuori) const {
    fuori.clear();
    if (colonne_ == 0 || !zona.intersects(area_)) return;
    if (++giro_ == 0) {
        std::fill(visto_.begin(), visto_.end(), 0);
        giro_ = 1;
    }
    const QRectF r = zona.intersected(area_);
    const int c0 = std::clamp(int((r.left() - area_.left()) / lato_), 0, colonne_ - 1);
    const int c1 = std::clamp(int((r.right() - area_.left()) / lato_), 0, colonne_ - 1);
    const int r0 = std::clamp(int((r.top() - area_.top()) / lato_), 0, righe_ - 1);
    const int r1 = std::clamp(int((r.bottom() - area_.top()) / lato_), 0, righe_ - 1);
    for (int y = r0; y <= r1; ++y)
        for (int x = c0; x <= c1; ++x) {
            const size_t c = size_t(y) * size_t(colonne_) + size_t(x);
            for (int k = inizioCella_[c]; k < inizioCella_[c + 1]; ++k) {
                const int a = arcoCella_[size_t(k)];
                if (visto_[size_t(a)] == giro_) continue;
                visto_[size_t(a)] = giro_;
                fuori.push_back(a);
            }
        }
    std::sort(fuori.begin(), fuori.end());
}
