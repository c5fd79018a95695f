#include "areatesto.h"

#include <QApplication>
#include <QClipboard>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

namespace {
constexpr int Margine = 4;         // as a QTextDocument's margin
constexpr qreal DistanzaTab = 80;  // as QPlainTextEdit's tab stops
constexpr int LarghezzaSenzaFine = std::numeric_limits<int>::max() / 256;
}  // namespace

AreaTesto::AreaTesto(const QString& nome, QWidget* genitore) : QAbstractScrollArea(genitore) {
    setObjectName(nome);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    righe_.osserva(this);
    ricalcolaLarghezza();
    aggiornaBarre();
}

AreaTesto::~AreaTesto() { righe_.smettiDiOsservare(this); }

QString AreaTesto::toPlainText() const {
    const Pezzi& p = righe_.pezzi();
    qsizetype lunghezza = p.conta() - 1;
    for (int i = 0; i < p.conta(); ++i) lunghezza += p.pezzo(i).size();
    QString testo;
    testo.reserve(lunghezza);
    for (int i = 0; i < p.conta(); ++i) {
        if (i > 0) testo += QLatin1Char('\n');
        testo += p.pezzo(i);
    }
    return testo;
}

void AreaTesto::setPlainText(const QString& testo) {
    righe_.setText(testo);
    storia_.svuota();
    impostaCursore({});
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

QString AreaTesto::testoTra(PuntoTesto a, PuntoTesto b) const {
    const Pezzi& p = righe_.pezzi();
    if (a.riga == b.riga) return p.pezzo(a.riga).mid(a.colonna, b.colonna - a.colonna).toString();
    QString t = p.pezzo(a.riga).mid(a.colonna).toString();
    for (int r = a.riga + 1; r < b.riga; ++r) t.append(QLatin1Char('\n')).append(p.pezzo(r));
    return t.append(QLatin1Char('\n')).append(p.pezzo(b.riga).left(b.colonna));
}

QString AreaTesto::testoSelezionato() const { return testoTra(inizioSelezione(), fineSelezione()); }

// --- Geometry -------------------------------------------------------------------------------

std::unique_ptr<QTextLayout> AreaTesto::disponi(int riga) const {
    auto l =
        std::make_unique<QTextLayout>(righe_.pezzi().pezzo(riga).toString(), font(), viewport());
    QTextOption o;
    o.setWrapMode(QTextOption::NoWrap);
    o.setTabStopDistance(DistanzaTab);
    l->setTextOption(o);
    l->beginLayout();
    QTextLine linea = l->createLine();
    linea.setLineWidth(LarghezzaSenzaFine);
    linea.setPosition(QPointF(0, 0));
    l->endLayout();
    return l;
}

int AreaTesto::altezzaRiga() const { return std::max(1, fontMetrics().height()); }

int AreaTesto::righeVisibili() const {
    return std::max(1, (viewport()->height() - 2 * Margine) / altezzaRiga());
}

int AreaTesto::primaRigaVisibile() const { return verticalScrollBar()->value(); }

int AreaTesto::xDi(PuntoTesto p) const {
    return qRound(disponi(p.riga)->lineAt(0).cursorToX(p.colonna));
}

PuntoTesto AreaTesto::puntoA(QPoint v) const {
    const int conta = righe_.pezzi().conta();
    const int k = (v.y() - Margine) < 0 ? -1 : (v.y() - Margine) / altezzaRiga();
    const int riga = std::clamp(primaRigaVisibile() + k, 0, conta - 1);
    const qreal x = v.x() - Margine + horizontalScrollBar()->value();
    return {riga, disponi(riga)->lineAt(0).xToCursor(x)};
}

// Laying out every line to learn the widest would cost what this widget avoids; the font's
// average width and a whole tab stop per tab give a figure a little above it, and lines once
// laid out give the exact one.
int AreaTesto::stimaLarghezza(QStringView riga) const {
    const qsizetype tab = riga.contains(QLatin1Char('\t')) ? riga.count(QLatin1Char('\t')) : 0;
    return int((riga.size() - tab) * larghezzaMedia_ + tab * qsizetype(DistanzaTab));
}

void AreaTesto::ricalcolaLarghezza() {
    larghezzaMedia_ = std::max(1, fontMetrics().averageCharWidth());
    larghezzaValida_ = true;
    larghezzaMassima_ = 0;
    const Pezzi& p = righe_.pezzi();
    for (int i = 0; i < p.conta(); ++i)
        larghezzaMassima_ = std::max(larghezzaMassima_, stimaLarghezza(p.pezzo(i)));
}

void AreaTesto::aggiornaBarre() {
    QScrollBar* v = verticalScrollBar();
    const int visibili = righeVisibili();
    v->setRange(0, std::max(0, righe_.pezzi().conta() - visibili));
    v->setPageStep(visibili);
    QScrollBar* h = horizontalScrollBar();
    const int larga = viewport()->width() - 2 * Margine;
    h->setRange(0, std::max(0, larghezzaMassima_ + 1 - larga));
    h->setPageStep(std::max(1, larga));
}

void AreaTesto::mostraCursore() {
    QScrollBar* v = verticalScrollBar();
    if (cursore_.riga < v->value())
        v->setValue(cursore_.riga);
    else if (cursore_.riga >= v->value() + righeVisibili())
        v->setValue(cursore_.riga - righeVisibili() + 1);
    const int x = xDi(cursore_);
    if (x + 1 > larghezzaMassima_) {
        larghezzaMassima_ = x + 1;
        aggiornaBarre();
    }
    QScrollBar* h = horizontalScrollBar();
    const int larga = viewport()->width() - 2 * Margine;
    if (x < h->value())
        h->setValue(std::max(0, x - larga / 4));
    else if (x >= h->value() + larga)
        h->setValue(x - larga + larga / 4);
}

QRect AreaTesto::cursorRect() const {
    const int k = cursore_.riga - primaRigaVisibile();
    return QRect(Margine - horizontalScrollBar()->value() + xDi(cursore_),
                 Margine + k * altezzaRiga(), 1, altezzaRiga());
}

// --- Painting ---------------------------------------------------------------------------------

void AreaTesto::paintEvent(QPaintEvent* e) {
    QPainter p(viewport());
    const Pezzi& pezzi = righe_.pezzi();
    const int h = altezzaRiga();
    const int x0 = Margine - horizontalScrollBar()->value();
    const PuntoTesto a = inizioSelezione(), b = fineSelezione();
    const QRect area = e->rect();
    const QColor testo = palette().color(QPalette::Text);
    int piuLarga = 0;
    for (int k = std::max(0, (area.top() - Margine) / h);; ++k) {
        const int riga = primaRigaVisibile() + k;
        const int y = Margine + k * h;
        if (riga >= pezzi.conta() || y > area.bottom()) break;
        const auto layout = disponi(riga);
        const QTextLine linea = layout->lineAt(0);
        piuLarga = std::max(piuLarga, qCeil(linea.naturalTextWidth()));
        QList<QTextLayout::FormatRange> selezione;
        if (a != b && riga >= a.riga && riga <= b.riga) {
            QTextLayout::FormatRange f;
            f.start = riga == a.riga ? a.colonna : 0;
            f.length = (riga == b.riga ? b.colonna : int(pezzi.pezzo(riga).size())) - f.start;
            f.format.setBackground(palette().brush(QPalette::Highlight));
            f.format.setForeground(palette().brush(QPalette::HighlightedText));
            selezione << f;
            // A selected line break shows as a little block after the line.
            if (riga < b.riga)
                p.fillRect(QRectF(x0 + linea.naturalTextWidth(), y,
                                  fontMetrics().horizontalAdvance(QLatin1Char(' ')), h),
                           palette().brush(QPalette::Highlight));
        }
        p.setPen(testo);
        layout->draw(&p, QPointF(x0, y), selezione);
        if (cursoreAcceso_ && riga == cursore_.riga)
            layout->drawCursor(&p, QPointF(x0, y), cursore_.colonna, 1);
    }
    if (piuLarga > larghezzaMassima_) {
        larghezzaMassima_ = piuLarga;
        aggiornaBarre();
    }
}

void AreaTesto::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    if (!larghezzaValida_) {
        ricalcolaLarghezza();
        aggiornaBarre();
    }
}

void AreaTesto::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    aggiornaBarre();
}

void AreaTesto::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        ricalcolaLarghezza();
        aggiornaBarre();
    }
}

void AreaTesto::scrollContentsBy(int, int) { viewport()->update(); }

// --- Changes of the buffer ----------------------------------------------------------------------

void AreaTesto::pezziCambiati(int da, int tolti, int aggiunti) {
    const Pezzi& p = righe_.pezzi();
    const bool tutto = da == 0 && tolti == p.conta() - aggiunti + tolti;
    // A hidden area learns its widest line when it is shown.
    if (!isVisible()) {
        larghezzaValida_ = false;
    } else {
        if (tutto) larghezzaMassima_ = 0;
        for (int r = da; r < da + aggiunti; ++r)
            larghezzaMassima_ = std::max(larghezzaMassima_, stimaLarghezza(p.pezzo(r)));
    }
    if (!modificaPropria_) {
        // The program changed the text under the user's edits: they can no longer be undone.
        const bool cerano = storia_.puoAnnullare() || storia_.puoRipetere();
        storia_.svuota();
        if (cerano) {
            emit undoAvailable(false);
            emit redoAvailable(false);
        }
        const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
        const int primaRiga = primaRigaVisibile();
        auto segui = [&](PuntoTesto& q) {
            if (tutto)
                q = {};
            else if (q.riga >= da + tolti)
                q.riga += aggiunti - tolti;
            else if (q.riga >= da)
                q.riga = std::min(q.riga, std::max(da, da + aggiunti - 1));
            q.riga = std::min(q.riga, p.conta() - 1);
            q.colonna = std::min(q.colonna, int(p.pezzo(q.riga).size()));
        };
        segui(cursore_);
        segui(ancora_);
        aggiornaBarre();
        // Lines added or taken above the view leave the lines in view where they were.
        if (tutto)
            verticalScrollBar()->setValue(0);
        else if (da + tolti <= primaRiga)
            verticalScrollBar()->setValue(primaRiga + aggiunti - tolti);
        if (cursore_ != cursorePrima) emit cursorPositionChanged();
        if ((cursorePrima != ancoraPrima || cursore_ != ancora_) &&
            (cursore_ != cursorePrima || ancora_ != ancoraPrima))
            emit selectionChanged();
    } else {
        aggiornaBarre();
    }
    viewport()->update();
    emit textChanged();
}

// --- Editing ------------------------------------------------------------------------------------

PuntoTesto AreaTesto::applica(PuntoTesto da, PuntoTesto a, const QString& testo) {
    modificaPropria_ = true;
    const PuntoTesto fine = righe_.sostituisciTratto(da, a, testo);
    modificaPropria_ = false;
    return fine;
}

void AreaTesto::sostituisci(PuntoTesto da, PuntoTesto a, const QString& testo,
                            Modifica::Tipo tipo) {
    xDesiderata_ = -1;  // also for a key that had nothing to delete, as in Qt's text areas
    if (da == a && testo.isEmpty()) return;
    const bool potevaAnnullare = storia_.puoAnnullare(), potevaRipetere = storia_.puoRipetere();
    storia_.registra({da, testoTra(da, a), testo, cursore_, ancora_, tipo});
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    cursore_ = ancora_ = applica(da, a, testo);
    xDesiderata_ = -1;
    dopoSpostamento(cursorePrima, ancoraPrima);
    if (!potevaAnnullare) emit undoAvailable(true);
    if (potevaRipetere) emit redoAvailable(false);
}

void AreaTesto::insertPlainText(const QString& testo) {
    storia_.chiudi();
    sostituisci(inizioSelezione(), fineSelezione(), testo, Modifica::Altro);
}

void AreaTesto::cancellaVerso(QTextCursor::MoveOperation op, Modifica::Tipo tipo) {
    if (haSelezione()) {
        sostituisci(inizioSelezione(), fineSelezione(), QString(), tipo);
        return;
    }
    const PuntoTesto verso = spostato(cursore_, op);
    sostituisci(std::min(cursore_, verso), std::max(cursore_, verso), QString(), tipo);
}

void AreaTesto::cancellaIndietro() {
    if (haSelezione() || cursore_.colonna == 0) {
        cancellaVerso(QTextCursor::PreviousCharacter, Modifica::CancellaIndietro);
        return;
    }
    // One character back: a surrogate pair together, a combining mark on its own.
    const QStringView riga = righe_.pezzi().pezzo(cursore_.riga);
    int c = cursore_.colonna - 1;
    if (c > 0 && riga[c].isLowSurrogate() && riga[c - 1].isHighSurrogate()) --c;
    sostituisci({cursore_.riga, c}, cursore_, QString(), Modifica::CancellaIndietro);
}

void AreaTesto::undo() {
    if (!storia_.puoAnnullare()) return;
    const Modifica m = storia_.annulla();
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    applica(m.da, fineDi(m.da, m.messo), m.tolto);
    cursore_ = m.cursorePrima;
    ancora_ = m.ancoraPrima;
    xDesiderata_ = -1;
    dopoSpostamento(cursorePrima, ancoraPrima);
    emit redoAvailable(true);
    if (!storia_.puoAnnullare()) emit undoAvailable(false);
}

void AreaTesto::redo() {
    if (!storia_.puoRipetere()) return;
    const Modifica m = storia_.ripeti();
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    cursore_ = ancora_ = applica(m.da, fineDi(m.da, m.tolto), m.messo);
    xDesiderata_ = -1;
    dopoSpostamento(cursorePrima, ancoraPrima);
    emit undoAvailable(true);
    if (!storia_.puoRipetere()) emit redoAvailable(false);
}

void AreaTesto::cut() {
    if (!haSelezione()) return;
    copy();
    storia_.chiudi();
    sostituisci(inizioSelezione(), fineSelezione(), QString(), Modifica::Altro);
}

void AreaTesto::copy() {
    if (haSelezione()) QApplication::clipboard()->setText(testoSelezionato());
}

void AreaTesto::paste() {
    const QString testo = QApplication::clipboard()->text();
    if (!testo.isEmpty()) insertPlainText(testo);
}

void AreaTesto::selectAll() {
    const Pezzi& p = righe_.pezzi();
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    ancora_ = {};
    cursore_ = {p.conta() - 1, int(p.pezzo(p.conta() - 1).size())};
    xDesiderata_ = -1;
    storia_.chiudi();
    dopoSpostamento(cursorePrima, ancoraPrima);
}

void AreaTesto::clear() {
    righe_.Clear();
    storia_.svuota();
}

// --- Moving -------------------------------------------------------------------------------------

PuntoTesto AreaTesto::spostato(PuntoTesto p, QTextCursor::MoveOperation op) const {
    const Pezzi& pezzi = righe_.pezzi();
    const int lunga = int(pezzi.pezzo(p.riga).size());
    const int ultima = pezzi.conta() - 1;
    auto dentro = [&](QTextLayout::CursorMode modo, bool avanti) {
        const auto l = disponi(p.riga);
        return PuntoTesto{p.riga, avanti ? l->nextCursorPosition(p.colonna, modo)
                                         : l->previousCursorPosition(p.colonna, modo)};
    };
    auto verticale = [&](int riga) {
        const int x = xDesiderata_ >= 0 ? xDesiderata_ : xDi(p);
        return PuntoTesto{riga, disponi(riga)->lineAt(0).xToCursor(x)};
    };
    switch (op) {
        case QTextCursor::Left:
        case QTextCursor::PreviousCharacter:
            if (p.colonna > 0) return dentro(QTextLayout::SkipCharacters, false);
            return p.riga > 0 ? PuntoTesto{p.riga - 1, int(pezzi.pezzo(p.riga - 1).size())} : p;
        case QTextCursor::Right:
        case QTextCursor::NextCharacter:
            if (p.colonna < lunga) return dentro(QTextLayout::SkipCharacters, true);
            return p.riga < ultima ? PuntoTesto{p.riga + 1, 0} : p;
        case QTextCursor::WordLeft:
        case QTextCursor::PreviousWord:
            if (p.colonna > 0) return dentro(QTextLayout::SkipWords, false);
            return p.riga > 0 ? PuntoTesto{p.riga - 1, int(pezzi.pezzo(p.riga - 1).size())} : p;
        case QTextCursor::WordRight:
        case QTextCursor::NextWord:
            if (p.colonna < lunga) return dentro(QTextLayout::SkipWords, true);
            return p.riga < ultima ? PuntoTesto{p.riga + 1, 0} : p;
        case QTextCursor::StartOfLine:
        case QTextCursor::StartOfBlock:
        case QTextCursor::StartOfWord:
            return {p.riga, 0};
        case QTextCursor::EndOfLine:
        case QTextCursor::EndOfBlock:
            return {p.riga, lunga};
        case QTextCursor::Up:
        case QTextCursor::PreviousBlock:
            return p.riga > 0 ? verticale(p.riga - 1) : p;
        case QTextCursor::Down:
        case QTextCursor::NextBlock:
            return p.riga < ultima ? verticale(p.riga + 1) : p;
        case QTextCursor::Start:
            return {0, 0};
        case QTextCursor::End:
            return {ultima, int(pezzi.pezzo(ultima).size())};
        default:
            return p;
    }
}

void AreaTesto::muovi(QTextCursor::MoveOperation op, QTextCursor::MoveMode modo, int volte) {
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    const bool verticale = op == QTextCursor::Up || op == QTextCursor::Down;
    if (verticale && xDesiderata_ < 0) xDesiderata_ = xDi(cursore_);
    // Up from the first line or down from the last goes nowhere and keeps the selection.
    if ((op == QTextCursor::Up && cursore_.riga == 0) ||
        (op == QTextCursor::Down && cursore_.riga == righe_.pezzi().conta() - 1))
        return;
    PuntoTesto p = cursore_;
    // Without Shift an arrow over a selection lands on its edge, as in Qt's text areas.
    if (modo == QTextCursor::MoveAnchor && haSelezione() &&
        (op == QTextCursor::Left || op == QTextCursor::Right)) {
        p = op == QTextCursor::Left ? inizioSelezione() : fineSelezione();
    } else {
        for (int k = 0; k < volte; ++k) p = spostato(p, op);
    }
    cursore_ = p;
    if (modo == QTextCursor::MoveAnchor) ancora_ = cursore_;
    if (!verticale) xDesiderata_ = -1;
    storia_.chiudi();
    dopoSpostamento(cursorePrima, ancoraPrima);
}

void AreaTesto::moveCursor(QTextCursor::MoveOperation op, QTextCursor::MoveMode modo) {
    muovi(op, modo);
}

void AreaTesto::impostaCursore(PuntoTesto p, QTextCursor::MoveMode modo) {
    const Pezzi& pezzi = righe_.pezzi();
    p.riga = std::clamp(p.riga, 0, pezzi.conta() - 1);
    p.colonna = std::clamp(p.colonna, 0, int(pezzi.pezzo(p.riga).size()));
    const PuntoTesto cursorePrima = cursore_, ancoraPrima = ancora_;
    cursore_ = p;
    if (modo == QTextCursor::MoveAnchor) ancora_ = p;
    xDesiderata_ = -1;
    storia_.chiudi();
    dopoSpostamento(cursorePrima, ancoraPrima);
}

void AreaTesto::dopoSpostamento(PuntoTesto cursorePrima, PuntoTesto ancoraPrima) {
    mostraCursore();
    avviaLampeggio();
    viewport()->update();
    if (cursore_ != cursorePrima) emit cursorPositionChanged();
    const bool primaSel = cursorePrima != ancoraPrima, oraSel = haSelezione();
    if ((primaSel || oraSel) && (cursore_ != cursorePrima || ancora_ != ancoraPrima))
        emit selectionChanged();
    if (primaSel != oraSel) emit copyAvailable(oraSel);
}
