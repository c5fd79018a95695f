#include "immagini.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace {
QImage trasparente(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A faint network of roads, shared by the two backgrounds.
void reteDecorativa(QPainter& p, int w, int h, int passo, QColor strada, QColor nodo) {
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(strada, passo / 14.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int colonne = w / passo + 2, righe = h / passo + 2;
    auto punto = [&](int c, int r) {
        // Deterministic jitter so that the grid looks drawn, not ruled.
        const double dx = std::sin(c * 1.7 + r * 0.9) * passo * 0.22;
        const double dy = std::cos(c * 0.8 + r * 1.3) * passo * 0.22;
        return QPointF(c * passo + dx, r * passo + dy);
    };
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c) {
            if ((c + 2 * r) % 5 != 0) p.drawLine(punto(c, r), punto(c + 1, r));
            if ((3 * c + r) % 4 != 0) p.drawLine(punto(c, r), punto(c, r + 1));
        }
    p.setPen(Qt::NoPen);
    p.setBrush(nodo);
    for (int r = 0; r < righe; ++r)
        for (int c = 0; c < colonne; ++c) p.drawEllipse(punto(c, r), passo / 10.0, passo / 10.0);
}
}  // namespace

QImage Immagini::emblema() {
    QImage img = trasparente(226, 209);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const std::array<QPointF, 6> nodi = {QPointF(38, 50),  QPointF(113, 24), QPointF(190, 62),
                                         QPointF(170, 160), QPointF(70, 172), QPointF(112, 104)};
    const std::array<std::pair<int, int>, 9> archi = {
        {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {0, 5}, {1, 5}, {2, 5}, {5, 3}}};
    QPen asfalto(QColor(60, 60, 70), 16, Qt::SolidLine, Qt::RoundCap);
    QPen mezzeria(QColor(255, 210, 0), 2, Qt::DashLine, Qt::RoundCap);
    for (auto [a, b] : archi) {
        p.setPen(asfalto);
        p.drawLine(nodi[a], nodi[b]);
    }
    for (auto [a, b] : archi) {
        p.setPen(mezzeria);
        p.drawLine(nodi[a], nodi[b]);
    }
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    for (const auto& n : nodi) p.drawEllipse(n, 11, 11);
    p.setBrush(QColor(255, 128, 0));
    p.drawEllipse(nodi[5], 13, 13);
    return img;
}

QImage Immagini::grafico() {
    QImage img = trasparente(187, 88);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 255), 2));
    p.drawLine(12, 80, 180, 80);
    p.drawLine(12, 80, 12, 6);
    // Speed against flow: the single-regime curve's familiar bend toward capacity.
    QPainterPath curva;
    curva.moveTo(14, 14);
    curva.cubicTo(QPointF(110, 16), QPointF(160, 30), QPointF(166, 52));
    curva.cubicTo(QPointF(170, 70), QPointF(120, 76), QPointF(60, 78));
    p.setPen(QPen(QColor(255, 128, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curva);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 255, 255));
    p.drawEllipse(QPointF(166, 52), 4, 4);
    return img;
}

QImage Immagini::sfondoPrincipale() {
    QImage img(1920, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1920, 1200);
    g.setColorAt(0, QColor(0, 64, 128));
    g.setColorAt(1, QColor(0, 32, 72));
    p.fillRect(img.rect(), g);
    reteDecorativa(p, 1920, 1200, 160, QColor(0, 80, 150), QColor(0, 88, 160));
    return img;
}

QImage Immagini::sfondoInformazioni() {
    QImage img(960, 600, QImage::Format_RGB32);
    QPainter p(&img);
    QRadialGradient g(QPointF(700, 160), 900);
    g.setColorAt(0, QColor(0, 90, 170));
    g.setColorAt(1, QColor(0, 40, 90));
    p.fillRect(img.rect(), g);
    reteDecorativa(p, 960, 600, 96, QColor(0, 110, 190, 140), QColor(255, 128, 0, 160));
    return img;
}
