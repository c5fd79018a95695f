#include "dialogo.h"

#include "areatesto.h"
#include "aspetto.h"

FinestraSecondaria::FinestraSecondaria(const QString& nome, const QString& titolo,
                                       QSize progetto, Qt::WindowFlags extra)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowSystemMenuHint | extra) {
    setObjectName(nome);
    setWindowTitle(titolo);
    setModal(true);
    coloraSfondo(this, Colori::SfondoFinestre);
    coloraTesto(this, Colori::Azzurro);
    setFont(carattere(QStringLiteral("Tahoma"), 11));
    ancore_ = new Ancore(this, progetto);
}

int FinestraSecondaria::mostraModale() {
    centraSulloSchermo(this);
    return exec();
}

QLabel* FinestraSecondaria::etichetta(const QString& testo, QPoint pos, int lati) {
    auto* l = new QLabel(testo, this);
    l->adjustSize();
    ancore_->aggiungi(l, QRect(pos, l->sizeHint()), lati);
    return l;
}

QLineEdit* FinestraSecondaria::campo(const QString& nome, const QRect& r, const QString& iniziale,
                                     int lati) {
    auto* e = new QLineEdit(iniziale, this);
    e->setObjectName(nome);
    coloraTesto(e, Qt::black);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, Qt::white);
    e->setPalette(p);
    ancore_->aggiungi(e, r, lati);
    return e;
}

QPushButton* FinestraSecondaria::pulsante(const QString& nome, const QString& testo,
                                          const QRect& r, int lati) {
    auto* b = new QPushButton(testo, this);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    coloraTesto(b, Qt::black);
    ancore_->aggiungi(b, r, lati);
    return b;
}

AreaTesto* FinestraSecondaria::area(const QString& nome, const QRect& r, int lati) {
    auto* a = new AreaTesto(nome, this);
    QPalette p = a->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    a->setPalette(p);
    ancore_->aggiungi(a, r, lati);
    return a;
}
