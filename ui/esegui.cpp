#include "esegui.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "errore.h"

QString testoErrore(const QString& messaggio) {
    if (!messaggio.isEmpty() && messaggio.back().unicode() > u'.') return messaggio + u'.';
    return messaggio;
}

void mostraErrore(const QString& messaggio) {
    QMessageBox box(QMessageBox::Critical, TitoloApplicazione, testoErrore(messaggio),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("BoxErrore"));
    box.exec();
}

bool Esegui(const std::function<void()>& passi) {
    try {
        passi();
        return true;
    } catch (const Errore& e) {
        mostraErrore(e.messaggio());
    } catch (const std::bad_alloc&) {
        mostraErrore(QStringLiteral("Memoria insufficiente"));
    } catch (const std::exception& e) {
        mostraErrore(QString::fromUtf8(e.what()));
    }
    return false;
}
