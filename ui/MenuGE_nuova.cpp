// "Nuova Rete": back to the start of the road with an empty network.
#include <QDir>
#include <QFileInfo>

#include "ContenitoreFil.h"
#include "MenuGE.h"
#include "areatesto.h"
#include "dialoghifile.h"
#include "filedati.h"
#include "finestre.h"
#include "incident.h"
#include "nod.h"
#include "nuov.h"
#include "semafor.h"

namespace {
// The folder of the confirmed name becomes the working folder, so the new files land there.
void cambiaCartellaDiLavoro(const QString& scelto) {
    const QFileInfo info(scelto);
    QDir::setCurrent(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}
}  // namespace

void TMenuGEN::NuovaReteClick() {
    const QString scelto = chiediFile(CartellaDiDestinazione);
    if (!scelto.isEmpty()) cambiaCartellaDiLavoro(scelto);
    modoClick_ = ModoClick::PosizionamentoNodi;
    MemorizzaArco->setEnabled(true);
    rimuoviAreeNodi();
    datirete->righe().Clear();
    documento().aggiungiBanner();
    PulisciDisegno();
    NumNodi = 0;
    NumArchi = 0;
    NumPercorsi = 0;
    Finestre& f = finestre();
    f.nuova->masterTXT->righe().Clear();
    f.nuova->mostraModale();
    FileDati::reimposta(f.Fnodi->nodiTXT->righe(), FileDati::TitoloNodi);
    FileDati::reimposta(f.ContenitoreFile->ArchiTXT->righe(), FileDati::TitoloArchi);
    FileDati::reimposta(f.semafori->semaforiTXT->righe(), FileDati::TitoloSemafori);
    FileDati::reimposta(f.incidenti->incidentiTXT->righe(), FileDati::TitoloIncidenti);
    FileDati::reimposta(f.ContenitoreFile->matriceODTXT->righe(), FileDati::TitoloFlussi);
}
