// genera_esempi [FOLDER]: writes the example networks into FOLDER (the source tree's esempi/
// when none is given). The examples are only ever made this way, so they stay in step with the
// program's own writers.
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>

#include "errore.h"
#include "esempio.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Number texts must not depend on the machine that makes the examples.
    QLocale::setDefault(QLocale::c());
    const QDir dove(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(CARTELLA_ESEMPI));
    try {
        for (const Esempio& e : esempiMorvelin()) {
            scriviEsempio(e, dove);
            std::printf("%s\n", qPrintable(dove.filePath(e.cartella)));
        }
    } catch (const Errore& e) {
        std::fprintf(stderr, "genera_esempi: %s\n", e.what());
        return 1;
    }
    return 0;
}
