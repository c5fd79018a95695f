// Keys, mouse, input methods and the context menu of AreaTesto, with the key bindings of the
// platform's own text areas (QKeySequence's standard keys).
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "areatesto.h"

namespace {
// One row of the key table: a standard key, the cursor operation it stands for, and whether the
// anchor follows the cursor or stays to make a selection.
struct Movimento {
    QKeySequence::StandardKey tasto;
    QTextCursor::MoveOperation op;
    QTextCursor::MoveMode modo;
};

// Searched from the top, and the first match wins. Page keys share Down and Up with the line keys,
// so a row alone does not tell how far to go: keyPressEvent finds that out through pagina.
const Movimento Movimenti[] = {
    {QKeySequence::MoveToNextChar, QTextCursor::Right, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousChar, QTextCursor::Left, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextChar, QTextCursor::Right, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousChar, QTextCursor::Left, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextWord, QTextCursor::WordRight, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextWord, QTextCursor::WordRight, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfLine, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor},
    {QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor},
    {QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor},
    {QKeySequence::MoveToNextPage, QTextCursor::Down, QTextCursor::MoveAnchor},
    {QKeySequence::MoveToPreviousPage, QTextCursor::Up, QTextCursor::MoveAnchor},
    {QKeySequence::SelectNextPage, QTextCursor::Down, QTextCursor::KeepAnchor},
    {QKeySequence::SelectPreviousPage, QTextCursor::Up, QTextCursor::KeepAnchor},
};

// Needed beside the table because SelectNextPage and SelectNextLine both come out of it as Down
// with KeepAnchor.
bool pagina(QKeyEvent* e) {
    return e->matches(QKeySequence::MoveToNextPage) ||
           e->matches(QKeySequence::MoveToPreviousPage) ||
           e->matches(QKeySequence::SelectNextPage) || e->matches(QKeySequence::SelectPreviousPage);
}

// Judges by the first character alone. Tab is admitted by name because isPrint rejects control
// characters, which also keeps out the text of Return, Escape and Backspace. The empty check comes
// first, since modifier keys carry no text and at(0) needs one character.
bool testoDaScrivere(const QKeyEvent* e) {
    const QString t = e->text();
    return !t.isEmpty() && (t.at(0).isPrint() || t.at(0) == QLatin1Char('\t'));
}

// Editing keys that gestisceTasto claims besides movements. Each has its own branch in
// keyPressEvent, and the two must be kept in step: a key handled there but absent here can be
// taken by a window shortcut before it arrives.
const QKeySequence::StandardKey Modifiche[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::SelectAll,
    QKeySequence::Delete,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};
}  // namespace

// Writes op and modo only when it returns true. Both callers leave them uninitialised, so they
// must not be read after false.
bool AreaTesto::tastoMovimento(QKeyEvent* e, QTextCursor::MoveOperation& op,
                               QTextCursor::MoveMode& modo) const {
    for (const Movimento& m : Movimenti) {
        if (!e->matches(m.tasto)) continue;
        op = m.op;
        modo = m.modo;
        return true;
    }
    return false;
}

// Tells, without changing anything, whether keyPressEvent would use the key. Its tests for
// Backspace and for typed text repeat the conditions there and have to change together with them.
bool AreaTesto::gestisceTasto(QKeyEvent* e) const {
    QTextCursor::MoveOperation op;
    QTextCursor::MoveMode modo;
    if (tastoMovimento(e, op, modo)) return true;
    for (QKeySequence::StandardKey k : Modifiche)
        if (e->matches(k)) return true;
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) return true;
    return testoDaScrivere(e) && !(e->modifiers() & Qt::ControlModifier);
}

bool AreaTesto::event(QEvent* e) {
    // Keys this area uses are not taken away as shortcuts of the window.
    if (e->type() == QEvent::ShortcutOverride && gestisceTasto(static_cast<QKeyEvent*>(e))) {
        // Accepting the override makes Qt deliver the same key again as an ordinary key press; the
        // edit itself happens then, in keyPressEvent.
        e->accept();
        return true;
    }
    return QAbstractScrollArea::event(e);
}

// With false returned, QWidget passes the Tab press on to keyPressEvent, where testoDaScrivere
// lets it through as text.
bool AreaTesto::focusNextPrevChild(bool) { return false; }  // Tab is typed, not a focus move

// One chain in which the first match wins: commands and movements are tried before the key's text
// is considered as typing. Edits made directly here go through sostituisci.
void AreaTesto::keyPressEvent(QKeyEvent* e) {
    QTextCursor::MoveOperation op;
    QTextCursor::MoveMode modo;
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::Undo)) {
        undo();
    } else if (e->matches(QKeySequence::Redo)) {
        redo();
    } else if (e->matches(QKeySequence::Cut)) {
        cut();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (tastoMovimento(e, op, modo)) {
        // A page is as many single line steps as there are lines in view. If only one line fits,
        // volte is 1 and a page key acts just as a line key, including the rule below for the
        // first and last line.
        const int volte = pagina(e) ? righeVisibili() : 1;
        // Selecting up from the first line, or down from the last, reaches the text's end.
        if (volte == 1 && modo == QTextCursor::KeepAnchor) {
            if (op == QTextCursor::Up && cursore_.riga == 0) op = QTextCursor::Start;
            if (op == QTextCursor::Down && cursore_.riga == righe_.pezzi().conta() - 1)
                op = QTextCursor::End;
        }
        muovi(op, modo, volte);
        if (volte > 1) {
            // A page key moves the view by a page as well as the cursor.
            QScrollBar* v = verticalScrollBar();
            // The bar counts in lines: with 20 lines in view, a value of 100 becomes 120 or 80.
            // QScrollBar keeps the result within its range, so near either end the view moves by
            // less than the cursor was asked to.
            v->setValue(v->value() + (op == QTextCursor::Down ? volte : -volte));
            mostraCursore();
        }
    } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
        cancellaIndietro();
    } else if (e->matches(QKeySequence::Delete)) {
        cancellaVerso(QTextCursor::NextCharacter, Modifica::CancellaAvanti);
    } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
        // Called before the deletion, so it acts on what the history already holds and not on this
        // edit. Plain Delete and typing make no such call.
        storia_.chiudi();
        cancellaVerso(QTextCursor::PreviousWord, Modifica::Altro);
    } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
        storia_.chiudi();
        cancellaVerso(QTextCursor::NextWord, Modifica::Altro);
    } else if (e->matches(QKeySequence::DeleteCompleteLine)) {
        storia_.chiudi();
        const int r = cursore_.riga;
        // The range stops at the line's last column, so the text goes but the line break stays and
        // the number of lines does not change. Any selection is disregarded.
        sostituisci({r, 0}, {r, int(righe_.pezzi().pezzo(r).size())}, QString(), Modifica::Altro);
    } else if (e->matches(QKeySequence::InsertParagraphSeparator) ||
               e->matches(QKeySequence::InsertLineSeparator)) {
        // Every break of a buffer is a CR LF, so a soft break is a line break too.
        storia_.chiudi();
        sostituisci(inizioSelezione(), fineSelezione(), QStringLiteral("\n"), Modifica::Altro);
    } else if (testoDaScrivere(e) && !(e->modifiers() & Qt::ControlModifier)) {
        // Without a selection both ends are the cursor, and the replacement is a plain insertion.
        sostituisci(inizioSelezione(), fineSelezione(), e->text(), Modifica::Battitura);
    } else {
        // An ignored key is offered by Qt to the parent widget, so this branch must return before
        // the accept below.
        e->ignore();
        return;
    }
    e->accept();
}

// An edit is made only for committed text or a requested replacement; an event that brings just
// text still being composed leaves the buffer as it is.
void AreaTesto::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        PuntoTesto da = inizioSelezione(), a = fineSelezione();
        // The replacement offsets count from the cursor and are used only without a selection,
        // which otherwise is itself what gets replaced. In a line of 8 characters with the cursor
        // at 5, start -3 and length 3 give columns 2 to 5. Clamping keeps both ends inside this
        // line, so neighbouring lines are never touched.
        if (e->replacementLength() > 0 && da == a) {
            const int riga = int(righe_.pezzi().pezzo(da.riga).size());
            da.colonna = std::clamp(da.colonna + e->replacementStart(), 0, riga);
            a.colonna = std::clamp(da.colonna + e->replacementLength(), 0, riga);
        }
        sostituisci(da, a, e->commitString(), Modifica::Battitura);
    }
    e->accept();
}

// The input method is shown the cursor's line as the surrounding text, so the positions given are
// columns in that line, not offsets in the whole text.
QVariant AreaTesto::inputMethodQuery(Qt::InputMethodQuery q) const {
    switch (q) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            // cursorRect is in viewport coordinates, while the query is answered for the area
            // itself, hence the shift.
            return cursorRect().translated(viewport()->pos());
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return cursore_.colonna;
        case Qt::ImAnchorPosition:
            return ancora_.riga == cursore_.riga ? ancora_.colonna : cursore_.colonna;
        case Qt::ImSurroundingText:
            return righe_.pezzi().pezzo(cursore_.riga).toString();
        case Qt::ImCurrentSelection:
            return testoSelezionato();
        default:
            return QAbstractScrollArea::inputMethodQuery(q);
    }
}

// --- Mouse
// ----------------------------------------------------------------------------------------

void AreaTesto::selezionaParola(PuntoTesto p) {
    // The finder sees one line only, so a word never runs across a line break.
    const QString riga = righe_.pezzi().pezzo(p.riga).toString();
    QTextBoundaryFinder parole(QTextBoundaryFinder::Word, riga);
    parole.setPosition(p.colonna);
    int inizio = p.colonna, fine = p.colonna;
    // A place already at a word's start must not step back, or the previous item would be taken
    // too. In "uno due", column 4 stays at 4 and the selection is 4 to 7; column 5 first goes back
    // to 4 and gives the same.
    if (!(parole.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        const qsizetype prima = parole.toPreviousBoundary();
        if (prima >= 0) inizio = int(prima);
    }
    // The backward search may have moved the finder, so it is put back on the clicked place before
    // looking forward.
    parole.setPosition(p.colonna);
    const qsizetype dopo = parole.toNextBoundary();
    // At the end of the line there is no next boundary and the result is -1; fine then keeps the
    // clicked column. On an empty line both ends stay at 0 and nothing is selected.
    if (dopo >= 0) fine = int(dopo);
    impostaCursore({p.riga, inizio});
    impostaCursore({p.riga, fine}, QTextCursor::KeepAnchor);
}

void AreaTesto::mousePressEvent(QMouseEvent* e) {
    const PuntoTesto p = puntoA(e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        // The timer runs only for the double-click interval after a double click. The third press
        // has to fall on the same line, but its column is free.
        if (clicTriplo_.isActive() && p.riga == puntoDoppioClic_.riga) {
            // A third click takes the whole line.
            clicTriplo_.stop();
            impostaCursore({p.riga, 0});
            impostaCursore({p.riga, int(righe_.pezzi().pezzo(p.riga).size())},
                           QTextCursor::KeepAnchor);
            // Leaves before trascinando_ is set, so small mouse movements during the third click
            // do not shrink the line's selection.
            return;
        }
        impostaCursore(p, e->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                             : QTextCursor::MoveAnchor);
        trascinando_ = true;
        ultimoMouse_ = e->position().toPoint();
    } else if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        const QString testo = QApplication::clipboard()->text(QClipboard::Selection);
        if (!testo.isEmpty()) {
            // Drops the current selection first; otherwise insertPlainText would replace it
            // instead of only inserting at the clicked place.
            impostaCursore(p);
            insertPlainText(testo);
        }
    }
}

void AreaTesto::mouseMoveEvent(QMouseEvent* e) {
    if (!trascinando_ || !(e->buttons() & Qt::LeftButton)) return;
    // Kept in viewport coordinates, because the scroll timer maps this same point to text again
    // after each scroll step.
    ultimoMouse_ = e->position().toPoint();
    impostaCursore(puntoA(ultimoMouse_), QTextCursor::KeepAnchor);
    // Held beyond the edge, the selection goes on growing as the view scrolls.
    if (viewport()->rect().contains(ultimoMouse_))
        scorrimento_.stop();
    else if (!scorrimento_.isActive())
        scorrimento_.start(50, this);
}

void AreaTesto::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    trascinando_ = false;
    scorrimento_.stop();
    // The selection clipboard, where the platform has one, is filled once on release rather than
    // at every step of the drag.
    if (haSelezione() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(testoSelezionato(), QClipboard::Selection);
}

void AreaTesto::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // Remembered for mousePressEvent, which compares its line to recognise a third click.
    puntoDoppioClic_ = puntoA(e->position().toPoint());
    selezionaParola(puntoDoppioClic_);
    clicTriplo_.start(QApplication::doubleClickInterval(), this);
}

void AreaTesto::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    // Builds an entry that calls a slot without arguments. Enabled states are worked out once, as
    // the menu opens.
    auto voce = [&](const QString& testo, void (AreaTesto::*fai)(), QKeySequence::StandardKey k,
                    bool attiva) {
        QAction* a = menu.addAction(testo, this, fai);
        a->setShortcut(k);
        a->setEnabled(attiva);
    };
    voce(QStringLiteral("&Annulla"), &AreaTesto::undo, QKeySequence::Undo, isUndoAvailable());
    voce(QStringLiteral("&Ripeti"), &AreaTesto::redo, QKeySequence::Redo, isRedoAvailable());
    menu.addSeparator();
    voce(QStringLiteral("&Taglia"), &AreaTesto::cut, QKeySequence::Cut, haSelezione());
    voce(QStringLiteral("&Copia"), &AreaTesto::copy, QKeySequence::Copy, haSelezione());
    voce(QStringLiteral("&Incolla"), &AreaTesto::paste, QKeySequence::Paste,
         !QApplication::clipboard()->text().isEmpty());
    // Built apart from voce because it runs an edit with arguments and shows no shortcut.
    QAction* elimina = menu.addAction(QStringLiteral("&Elimina"), this, [this] {
        storia_.chiudi();
        sostituisci(inizioSelezione(), fineSelezione(), QString(), Modifica::Altro);
    });
    elimina->setEnabled(haSelezione());
    menu.addSeparator();
    // A text of one empty line has nothing to select, while two empty lines still have the break
    // between them.
    voce(QStringLiteral("Seleziona &tutto"), &AreaTesto::selectAll, QKeySequence::SelectAll,
         righe_.pezzi().conta() > 1 || !righe_.pezzi().pezzo(0).isEmpty());
    menu.setObjectName(QStringLiteral("MenuAreaTesto"));
    menu.exec(e->globalPos());
}

// --- Focus and timers
// -----------------------------------------------------------------------------

void AreaTesto::avviaLampeggio() {
    // Serves both focus events: the actual focus decides whether the cursor shows and blinks or is
    // hidden.
    const bool acceso = hasFocus();
    if (acceso != cursoreAcceso_) viewport()->update();
    cursoreAcceso_ = acceso;
    // The flash time covers a full on and off cycle, so 1000 ms toggles every 500. Zero or less
    // means no blinking, and the cursor then stays lit while focused.
    const int periodo = QApplication::cursorFlashTime() / 2;
    if (acceso && periodo > 0)
        lampeggio_.start(periodo, this);
    else
        lampeggio_.stop();
}

void AreaTesto::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    avviaLampeggio();
}

void AreaTesto::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    avviaLampeggio();
}

void AreaTesto::timerEvent(QTimerEvent* e) {
    if (e->timerId() == lampeggio_.timerId()) {
        cursoreAcceso_ = !cursoreAcceso_;
        // Repaints just the cursor's rectangle, one pixel wider on each side, rather than the
        // whole view at each blink.
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
    } else if (e->timerId() == scorrimento_.timerId()) {
        const QRect r = viewport()->rect();
        QScrollBar* v = verticalScrollBar();
        QScrollBar* h = horizontalScrollBar();
        // Each tick scrolls one line vertically and one single step horizontally, independently,
        // so a pointer beyond a corner scrolls both ways.
        if (ultimoMouse_.y() < r.top()) v->setValue(v->value() - 1);
        if (ultimoMouse_.y() > r.bottom()) v->setValue(v->value() + 1);
        if (ultimoMouse_.x() < r.left()) h->setValue(h->value() - h->singleStep());
        if (ultimoMouse_.x() > r.right()) h->setValue(h->value() + h->singleStep());
        // Must follow the scrolling: the pointer has not moved, but the same viewport point now
        // lies over other text, and that is how the selection grows.
        impostaCursore(puntoA(ultimoMouse_), QTextCursor::KeepAnchor);
    } else if (e->timerId() == clicTriplo_.timerId()) {
        // A QBasicTimer repeats until stopped, so the first tick ends the wait for a third click.
        clicTriplo_.stop();
    } else {
        QAbstractScrollArea::timerEvent(e);
    }
}
