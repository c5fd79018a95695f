#include "aspetto.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

void registraSostitutiCaratteri() {
    static bool fatto = false;
    if (fatto) return;
    fatto = true;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Sans Serif")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                               {QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Calligraphy"),
                               {QStringLiteral("URW Chancery L"), QStringLiteral("Z003"),
                                QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Calibri"),
                               {QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")});
}

QFont carattere(const QString& famiglia, int pixel, bool grassetto, bool corsivo) {
    registraSostitutiCaratteri();
    QFont f(famiglia);
    f.setPixelSize(pixel);
    f.setBold(grassetto);
    f.setItalic(corsivo);
    return f;
}

void coloraSfondo(QWidget* w, const QColor& sfondo) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, sfondo);
    p.setColor(QPalette::Base, sfondo);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void coloraTesto(QWidget* w, const QColor& testo) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, testo);
    p.setColor(QPalette::Text, testo);
    w->setPalette(p);
}

void centraSulloSchermo(QWidget* w) {
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect r = w->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    w->move(r.topLeft());
}
