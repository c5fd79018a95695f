#include "semafor.h"

#include "areatesto.h"
#include "esegui.h"
#include "filedati.h"

Tsemafori::Tsemafori()
    : FinestraSecondaria(QStringLiteral("semafori"), QStringLiteral("File dei semafori"),
                         QSize(420, 360)) {
    using namespace Ancora;
    semaforiTXT = area(QStringLiteral("semaforiTXT"), {8, 8, 404, 304}, Tutti);
    noncisonosemafori = pulsante(QStringLiteral("noncisonosemafori"),
                                 QStringLiteral("non ci sono semafori"), {8, 322, 150, 28},
                                 Sinistra | Sotto);
    salva = pulsante(QStringLiteral("salva"), QStringLiteral("salva dati"), {312, 322, 100, 28},
                     Destra | Sotto);
    connect(noncisonosemafori, &QPushButton::clicked, this,
            [this] { Esegui([this] { noncisonosemaforiClick(); }); });
    connect(salva, &QPushButton::clicked, this, [this] { Esegui([this] { salvaClick(); }); });
}

void Tsemafori::noncisonosemaforiClick() {
    FileDati::scriviIntestazione(semaforiTXT->righe(), FileDati::TitoloSemafori,
                                 [](qint32) { return FileDati::NessunSemaforo; });
    semaforiTXT->righe().SaveToFile(FileDati::Semafori);
    accept();
}

void Tsemafori::salvaClick() {
    semaforiTXT->righe().SaveToFile(FileDati::Semafori);
    accept();
}
