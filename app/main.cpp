// Start-up: the title, the eight windows, the about dialog alone, then the maximised main window.
#include <QApplication>
#include <QIcon>

#include "MenuGE.h"
#include "aspetto.h"
#include "esegui.h"
#include "finestre.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(TitoloApplicazione);
    // The installed menu entry and icon: desktops match the windows to them by these.
    QGuiApplication::setDesktopFileName(QStringLiteral("morvelin"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("morvelin")));
    registraSostitutiCaratteri();
    Finestre& f = CreaFinestre();
    f.MenuGEN->FormShow();
    f.MenuGEN->showMaximized();
    const int esito = app.exec();
    DistruggiFinestre();
    return esito;
}
