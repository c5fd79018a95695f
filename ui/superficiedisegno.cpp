#include "superficiedisegno.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <array>

SuperficieDisegno::SuperficieDisegno(QWidget* genitore)
    : QWidget(genitore),
      barraO_(new QScrollBar(Qt::Horizontal, this)),
      barraV_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("disegno"));
    barraO_->setObjectName(QStringLiteral("barraOrizzontale"));
    barraV_->setObjectName(QStringLiteral("barraVerticale"));
    barraO_->hide();
    barraV_->hide();
    connect(barraO_, &QScrollBar::valueChanged, this, [this](int x) {
        scorriA({x, scorrimento_.y()});
    });
    connect(barraV_, &QScrollBar::valueChanged, this, [this](int y) {
        scorriA({scorrimento_.x(), y});
    });
}

bool SuperficieDisegno::scorrevole() const { return !barraO_->isHidden() || !barraV_->isHidden(); }

QRect SuperficieDisegno::vista() const {
    return QRect(0, 0, width() - (barraV_->isHidden() ? 0 : barraV_->width()),
                 height() - (barraO_->isHidden() ? 0 : barraO_->height()));
}

void SuperficieDisegno::aggiornaBarre() {
    const QSize img = immagine_.isNull() ? size() : immagine_.size();
    const int bo = barraO_->sizeHint().height(), bv = barraV_->sizeHint().width();
    // Each bar takes room from the other direction, which may then need its own bar too.
    bool o = img.width() > width(), v = img.height() > height();
    v = v || (o && img.height() > height() - bo);
    o = o || (v && img.width() > width() - bv);
    const QSize visibile(width() - (v ? bv : 0), height() - (o ? bo : 0));
    barraO_->setVisible(o);
    barraV_->setVisible(v);
    {
        const QSignalBlocker a(barraO_), b(barraV_);
        barraO_->setGeometry(0, visibile.height(), visibile.width(), bo);
        barraV_->setGeometry(visibile.width(), 0, bv, visibile.height());
        barraO_->setRange(0, o ? img.width() - visibile.width() : 0);
        barraV_->setRange(0, v ? img.height() - visibile.height() : 0);
        barraO_->setPageStep(std::max(1, visibile.width()));
        barraV_->setPageStep(std::max(1, visibile.height()));
        barraO_->setSingleStep(20);
        barraV_->setSingleStep(20);
    }
    const QPoint prima = scorrimento_;
    scorrimento_ = QPoint(std::clamp(scorrimento_.x(), 0, barraO_->maximum()),
                          std::clamp(scorrimento_.y(), 0, barraV_->maximum()));
    barraO_->setValue(scorrimento_.x());
    barraV_->setValue(scorrimento_.y());
    if (scorrimento_ != prima) update();
    emit scorrimentoCambiato();
}

void SuperficieDisegno::scorriA(QPoint p) {
    p = QPoint(std::clamp(p.x(), 0, barraO_->maximum()), std::clamp(p.y(), 0, barraV_->maximum()));
    if (p == scorrimento_) return;
    scorrimento_ = p;
    {
        const QSignalBlocker a(barraO_), b(barraV_);
        barraO_->setValue(p.x());
        barraV_->setValue(p.y());
    }
    update();
    emit scorrimentoCambiato();
}

void SuperficieDisegno::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    aggiornaBarre();
}

void SuperficieDisegno::wheelEvent(QWheelEvent* e) {
    if (!scorrevole()) return QWidget::wheelEvent(e);
    QPoint passo = e->angleDelta() / 120 * 60;
    if (e->modifiers() & Qt::ShiftModifier) passo = QPoint(passo.y(), passo.x());
    scorriA(scorrimento_ - passo);
    e->accept();
}

QImage& SuperficieDisegno::tela() {
    if (immagine_.isNull()) {
        immagine_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        immagine_.fill(Qt::white);
        update();
        aggiornaBarre();
    }
    return immagine_;
}

void SuperficieDisegno::sostituisciImmagine(QImage nuova) {
    pittore_.reset();
    immagine_ = std::move(nuova);
    update();
    aggiornaBarre();
}

QPainter& SuperficieDisegno::pittore() {
    QImage& img = tela();
    if (!pittore_ || pittore_->device() != &img) {
        pittore_.reset();
        img.detach();  // the painter and the stamps must share one picture nobody else holds
        pittore_.emplace(&img);
        metriche_.reset();
    }
    return *pittore_;
}

void SuperficieDisegno::daAggiornare(const QRect& r) {
    if (lotti_ > 0) {
        sporco_ |= r;
        return;
    }
    pittore_.reset();  // the picture is whole again before it is shown or read
    update(r.translated(-scorrimento_));
}

void SuperficieDisegno::chiudiLotto() {
    pittore_.reset();
    update(sporco_.translated(-scorrimento_));
    sporco_ = QRect();
}

void SuperficieDisegno::impostaPennello(const QColor& c) {
    pennello_ = c;
    tela();  // setting the brush is the first painting step
}

void SuperficieDisegno::linea(QPoint da, QPoint a) {
    QPainter& p = pittore();
    p.setPen(QPen(penna_, 1));
    p.drawLine(da, a);
    daAggiornare(QRect(da, a).normalized().adjusted(-1, -1, 1, 1));
}

// An ellipse of a given box, pen and brush, painted once onto a transparent picture and kept as
// runs of pixels: stamped where it belongs it gives the very pixels that painting it there gives
// (no antialiasing, so every pixel is either untouched or wholly the pen's or the brush's
// colour), at a fraction of the cost of tracing it again for each of a city's nodes and arcs.
const SuperficieDisegno::Sagoma& SuperficieDisegno::sagoma(QSize riquadro) {
    // A network has two kinds of ellipse, the node's disc and the arc's dot.
    for (const Sagoma& g : sagome_)
        if (g.riquadro == riquadro && g.penna == penna_.rgba() && g.pennello == pennello_.rgba())
            return g;
    constexpr int M = 2;  // room for an outline a pixel beyond the box, were there one
    QImage s(riquadro + QSize(2 * M, 2 * M), QImage::Format_ARGB32_Premultiplied);
    s.fill(Qt::transparent);
    QPainter p(&s);
    p.setPen(QPen(penna_, 1));
    p.setBrush(pennello_);
    p.drawEllipse(QRect(QPoint(M, M), riquadro - QSize(1, 1)));
    p.end();
    Sagoma g{riquadro, penna_.rgba(), pennello_.rgba(), {}, true};
    for (int y = 0; y < s.height(); ++y) {
        const auto* riga = reinterpret_cast<const QRgb*>(s.constScanLine(y));
        for (int x = 0; x < s.width();) {
            const QRgb c = riga[x];
            if (qAlpha(c) != 255) {
                g.esatta = g.esatta && qAlpha(c) == 0;
                ++x;
                continue;
            }
            int fine = x;
            while (fine + 1 < s.width() && riga[fine + 1] == c) ++fine;
            g.tratti.push_back({y - M, x - M, fine - M, c});
            x = fine + 1;
        }
    }
    sagome_.push_back(std::move(g));
    return sagome_.back();
}

void SuperficieDisegno::ellisse(const QRect& riquadro) {
    const bool timbro = penna_.alpha() == 255 && pennello_.alpha() == 255 &&
                        riquadro.width() <= 64 && riquadro.height() <= 64 && riquadro.width() > 0 &&
                        riquadro.height() > 0;
    QImage& img = tela();
    // Stamped straight into the picture: a batch's painter draws into the same memory, which a
    // picture nobody else shares keeps in place.
    if (timbro && img.format() == QImage::Format_RGB32 && img.isDetached()) {
        const Sagoma& g = sagoma(riquadro.size());
        if (g.esatta) {
            uchar* bits = img.bits();
            const qsizetype riga = img.bytesPerLine();
            const int l = img.width(), h = img.height();
            for (const Tratto& t : g.tratti) {
                const int y = riquadro.top() + t.dy;
                if (y < 0 || y >= h) continue;
                auto* pixel = reinterpret_cast<QRgb*>(bits + y * riga);
                const int x1 = std::min(l - 1, riquadro.left() + t.x1);
                for (int x = std::max(0, riquadro.left() + t.x0); x <= x1; ++x) pixel[x] = t.colore;
            }
            daAggiornare(riquadro.adjusted(-1, -1, 1, 1));
            return;
        }
    }
    QPainter& p = pittore();
    p.setPen(QPen(penna_, 1));
    p.setBrush(pennello_);
    // The box is inclusive of both corners, as the glyph geometry gives it.
    p.drawEllipse(QRect(riquadro.topLeft(), riquadro.size() - QSize(1, 1)));
    daAggiornare(riquadro.adjusted(-1, -1, 1, 1));
}

void SuperficieDisegno::riempi(const QRect& r) {
    QPainter& p = pittore();
    p.fillRect(r, pennello_);
    daAggiornare(r);
}

namespace {
// A node number is digits. When the font sets digits side by side, each with its own advance and
// no kerning between any two (checked on every pair and a long run, to the 64th of a pixel), a
// number's width is the sum of its digits' advances and needs no shaping; otherwise, none.
std::optional<std::array<qreal, 10>> avanzamentiCifre(const QFontMetrics& fm,
                                                      const QFontMetricsF& fmf) {
    std::array<qreal, 10> a{};
    for (int c = 0; c < 10; ++c) a[size_t(c)] = fmf.horizontalAdvance(QChar(u'0' + c));
    auto somma = [&](const QString& s) {
        qreal w = 0;
        for (const QChar c : s) w += a[size_t(c.unicode() - u'0')];
        return w;
    };
    QString lunga;
    for (int k = 0; k < 300; ++k) lunga += QChar(u'0' + (k * 7 + k / 10) % 10);
    QStringList prove{lunga};
    for (int c = 0; c < 100; ++c) prove << QString::number(c / 10) + QString::number(c % 10);
    for (const QString& s : prove)
        if (fmf.horizontalAdvance(s) != somma(s) || fm.horizontalAdvance(s) != qRound(somma(s)))
            return std::nullopt;
    return a;
}
}  // namespace

int SuperficieDisegno::larghezzaEtichetta(const QString& t) {
    if (cifre_ && !t.isEmpty()) {
        qreal w = 0;
        for (const QChar c : t) {
            if (c < u'0' || c > u'9') return metriche_->horizontalAdvance(t);
            w += (*cifre_)[size_t(c.unicode() - u'0')];
        }
        return qRound(w);
    }
    return metriche_->horizontalAdvance(t);
}

void SuperficieDisegno::testo(QPoint angolo, const QString& t) {
    QPainter& p = pittore();
    // Nothing else sets the painter's font, so a batch sets it once.
    if (!metriche_) {
        QFont f = QApplication::font();
        f.setPointSize(8);
        p.setFont(f);
        metriche_.emplace(p.fontMetrics());
        const QString chiave = p.font().key() + QString::number(p.device()->logicalDpiX());
        if (chiave != chiaveCifre_) {
            chiaveCifre_ = chiave;
            cifre_ = avanzamentiCifre(*metriche_, QFontMetricsF(p.font(), p.device()));
        }
    }
    const QFontMetrics& fm = *metriche_;
    const QRect r(angolo, QSize(larghezzaEtichetta(t), fm.height()));
    p.fillRect(r, pennello_);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
    daAggiornare(r);
}

void SuperficieDisegno::paintEvent(QPaintEvent* e) {
    if (immagine_.isNull()) return;
    QPainter p(this);
    p.drawImage(e->rect().topLeft(), immagine_, e->rect().translated(scorrimento_));
}

void SuperficieDisegno::mousePressEvent(QMouseEvent* e) {
    premuto_ = e->button() == Qt::LeftButton;
}

void SuperficieDisegno::mouseReleaseEvent(QMouseEvent* e) {
    if (premuto_ && e->button() == Qt::LeftButton && vista().contains(e->position().toPoint()))
        emit cliccato(e->position().toPoint() + scorrimento_);
    premuto_ = false;
}
