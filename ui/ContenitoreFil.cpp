#include "ContenitoreFil.h"

#include "areatesto.h"
#include "aspetto.h"

TContenitoreFile::TContenitoreFile()
    : FinestraSecondaria(QStringLiteral("ContenitoreFile"), QStringLiteral("File di Integration"),
                         QSize(769, 534)) {
    using namespace Ancora;
    coloraTesto(etichetta(QStringLiteral("File degli ARCHI"), {8, 3}), Colori::Azzurro);
    ArchiTXT = area(QStringLiteral("ArchiTXT"), {8, 22, 753, 240}, Sinistra | Sopra | Destra);
    coloraSfondo(ArchiTXT, Colori::SfondoFinestre);
    coloraTesto(ArchiTXT, Colori::Ciano);
    coloraTesto(etichetta(QStringLiteral("File dei FLUSSI"), {8, 268}), Colori::Lime);
    matriceODTXT = area(QStringLiteral("matriceODTXT"), {8, 286, 753, 240},
                        Sinistra | Destra | Sotto);
    coloraSfondo(matriceODTXT, Colori::VerdeScuro);
    coloraTesto(matriceODTXT, Colori::Lime);
    ArchiTXT->setFont(carattere(QStringLiteral("Tahoma"), 11));
    matriceODTXT->setFont(carattere(QStringLiteral("Tahoma"), 11));
}
