#include "incident.h"

#include "areatesto.h"
#include "esegui.h"
#include "filedati.h"

Tincidenti::Tincidenti()
    : FinestraSecondaria(QStringLiteral("incidenti"), QStringLiteral("File degli incidenti"),
                         QSize(480, 400)) {
    using namespace Ancora;
    etichetta(QStringLiteral("Numero Incidente"), {8, 6});
    numero = campo(QStringLiteral("numero"), {8, 22, 90, 21});
    etichetta(QStringLiteral("Numero Arco"), {130, 6});
    arco = campo(QStringLiteral("arco"), {130, 22, 90, 21});
    etichetta(QStringLiteral("Corsie bloccate"), {8, 50});
    corsie = campo(QStringLiteral("corsie"), {8, 66, 90, 21});
    etichetta(QStringLiteral("inizio [sec]"), {130, 50});
    inizio = campo(QStringLiteral("inizio"), {130, 66, 90, 21});
    etichetta(QStringLiteral("fine [sec]"), {252, 50});
    fine = campo(QStringLiteral("fine"), {252, 66, 90, 21});
    incidentiTXT = area(QStringLiteral("incidentiTXT"), {8, 96, 464, 258}, Tutti);
    noncisonoincidenti = pulsante(QStringLiteral("noncisonoincidenti"),
                                  QStringLiteral("non ci sono incidenti"), {8, 364, 150, 28},
                                  Sinistra | Sotto);
    genera = pulsante(QStringLiteral("genera"), QStringLiteral("genera dati"),
                      {264, 364, 100, 28}, Destra | Sotto);
    salva = pulsante(QStringLiteral("salva"), QStringLiteral("salva dati"), {372, 364, 100, 28},
                     Destra | Sotto);
    connect(genera, &QPushButton::clicked, this, [this] { Esegui([this] { generaClick(); }); });
    connect(salva, &QPushButton::clicked, this, [this] { Esegui([this] { salvaClick(); }); });
    connect(noncisonoincidenti, &QPushButton::clicked, this,
            [this] { Esegui([this] { noncisonoincidentiClick(); }); });
}

void Tincidenti::generaClick() {
    incidentiTXT->righe().Append(FileDati::rigaIncidente(
        {numero->text(), arco->text(), corsie->text(), inizio->text(), fine->text()}));
}

void Tincidenti::salvaClick() {
    FileDati::scriviIntestazione(incidentiTXT->righe(), FileDati::TitoloIncidenti,
                                 FileDati::intestazioneIncidenti);
    incidentiTXT->righe().SaveToFile(FileDati::Incidenti);
    accept();
}

void Tincidenti::noncisonoincidentiClick() {
    FileDati::scriviIntestazione(incidentiTXT->righe(), FileDati::TitoloIncidenti,
                                 [](qint32) { return FileDati::NessunIncidente; });
    incidentiTXT->righe().SaveToFile(FileDati::Incidenti);
    accept();
}
