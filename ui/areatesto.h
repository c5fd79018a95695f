#pragma once
// A multi-line text area whose text is an ElencoRighe: both scroll bars, never wrapped. It shows
// the buffer's own lines and lays out only those in view, so a text of hundreds of thousands of
// lines is filled, edited and cleared in the time its changed lines take, and whatever the user
// types is in the buffer at once. Editing is that of a plain text area: typing, selection by keys
// and mouse, clipboard, undo and redo, scrolling, keyboard navigation, a context menu.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextCursor>
#include <memory>

#include "elencorighe.h"
#include "storiamodifiche.h"

class QTextLayout;

class AreaTesto : public QAbstractScrollArea, private OsservatorePezzi {
    Q_OBJECT
    // As Qt's own text areas: accessibility and test tools read and set the whole text here.
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
  public:
    AreaTesto(const QString& nome, QWidget* genitore);
    ~AreaTesto() override;
    ElencoRighe& righe() { return righe_; }
    const ElencoRighe& righe() const { return righe_; }

    // Lines joined by "\n", as QPlainTextEdit gives them; any line break of a text set splits.
    QString toPlainText() const;
    void setPlainText(const QString& testo);

    PuntoTesto cursore() const { return cursore_; }
    PuntoTesto ancora() const { return ancora_; }
    void impostaCursore(PuntoTesto p, QTextCursor::MoveMode modo = QTextCursor::MoveAnchor);
    void moveCursor(QTextCursor::MoveOperation op,
                    QTextCursor::MoveMode modo = QTextCursor::MoveAnchor);
    bool haSelezione() const { return cursore_ != ancora_; }
    QString testoSelezionato() const;
    // As if typed or pasted: replaces the selection and can be undone.
    void insertPlainText(const QString& testo);
    bool isUndoAvailable() const { return storia_.puoAnnullare(); }
    bool isRedoAvailable() const { return storia_.puoRipetere(); }
    int primaRigaVisibile() const;
    QRect cursorRect() const;  // in the viewport

  public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void clear();

  signals:
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();
    void undoAvailable(bool);
    void redoAvailable(bool);
    void copyAvailable(bool);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool focusNextPrevChild(bool avanti) override;

  private:
    void pezziCambiati(int da, int tolti, int aggiunti) override;

    // Geometry: content x of a place, the place under a viewport point, the lines in view.
    std::unique_ptr<QTextLayout> disponi(int riga) const;
    int altezzaRiga() const;
    int righeVisibili() const;
    int xDi(PuntoTesto p) const;
    PuntoTesto puntoA(QPoint viewport) const;
    int stimaLarghezza(QStringView riga) const;
    void ricalcolaLarghezza();
    void aggiornaBarre();
    void mostraCursore();

    // Moving and editing; every edit of the user's goes through sostituisci.
    PuntoTesto spostato(PuntoTesto p, QTextCursor::MoveOperation op) const;
    void muovi(QTextCursor::MoveOperation op, QTextCursor::MoveMode modo, int volte = 1);
    void sostituisci(PuntoTesto da, PuntoTesto a, const QString& testo, Modifica::Tipo tipo);
    PuntoTesto applica(PuntoTesto da, PuntoTesto a, const QString& testo);
    void cancellaVerso(QTextCursor::MoveOperation op, Modifica::Tipo tipo);
    void cancellaIndietro();
    void dopoSpostamento(PuntoTesto cursorePrima, PuntoTesto ancoraPrima);
    QString testoTra(PuntoTesto a, PuntoTesto b) const;
    PuntoTesto inizioSelezione() const { return std::min(cursore_, ancora_); }
    PuntoTesto fineSelezione() const { return std::max(cursore_, ancora_); }
    bool gestisceTasto(QKeyEvent* e) const;
    bool tastoMovimento(QKeyEvent* e, QTextCursor::MoveOperation& op,
                        QTextCursor::MoveMode& modo) const;
    void selezionaParola(PuntoTesto p);
    void avviaLampeggio();

    ElencoRighe righe_;
    StoriaModifiche storia_;
    PuntoTesto cursore_, ancora_;
    int xDesiderata_ = -1;  // kept through a run of Up and Down keys
    bool modificaPropria_ = false;
    bool cursoreAcceso_ = false;
    bool trascinando_ = false;
    QPoint ultimoMouse_;
    QBasicTimer lampeggio_, scorrimento_, clicTriplo_;
    PuntoTesto puntoDoppioClic_;
    int larghezzaMassima_ = 0;  // widest line, estimated where never laid out
    int larghezzaMedia_ = 1;
    bool larghezzaValida_ = true;
};
