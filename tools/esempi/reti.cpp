// The three example networks, as typed into the windows.
#include "esempio.h"

namespace {
const QString OrigDest = QStringLiteral("1 orig. / dest.");
const QString Destinazione = QStringLiteral("2 destinazione");
const QString Origine = QStringLiteral("3 origine");
const QString Intermedio = QStringLiteral("4 intermedio");

// An arc as stored with "2. Memorizza Arco": the fields this network sets, the initial texts
// of the others.
struct Strada {
    QString lunghezza, velocita, capacita, corsie;
};

FileDati::CampiArco arco(const QString& da, const QString& a, const Strada& s,
                         const QString& semaforo = QStringLiteral("0"),
                         const QString& primaFase = QStringLiteral("0"),
                         const QString& secondaFase = QStringLiteral("0")) {
    return {da,
            a,
            s.lunghezza,
            s.velocita,
            s.capacita,
            s.corsie,
            semaforo,
            primaFase,
            secondaFase,
            QStringLiteral("00000"),
            QStringLiteral("11111")};
}

FileDati::CampiFlusso flusso(const QString& da, const QString& a, const QString& veicoliOra,
                             const QString& inizio = QStringLiteral("0"),
                             const QString& fine = QStringLiteral("3600")) {
    return {da, a, veicoliOra, inizio, fine};
}

// Four arms of 500 m around a two-phase signal: north-south in phase 1, west-east in phase 2.
// Only straight-on flows, so each approach is a plain queue at a signal.
Esempio incrocio() {
    Esempio e;
    e.cartella = QStringLiteral("incrocio_semaforico");
    e.rete = QStringLiteral("incrocio_semaforico.drs");
    e.titolo = QStringLiteral("incrocio semaforico isolato");
    e.durata = QStringLiteral("3600");
    e.frequenza = QStringLiteral("300");
    e.scelta = QStringLiteral("1");
    e.pixelPerKm = 400;
    e.nodi = {{"1", "0.5", "1.0", OrigDest},
              {"2", "0.0", "0.5", OrigDest},
              {"3", "0.5", "0.5", Intermedio},
              {"4", "1.0", "0.5", OrigDest},
              {"5", "0.5", "0.0", OrigDest}};
    const Strada braccio{"0.5", "50", "1200", "1"};
    const QString s = QStringLiteral("1");
    e.archi = {arco("1", "3", braccio, s, "1"), arco("5", "3", braccio, s, "1"),
               arco("2", "3", braccio, s, "2"), arco("4", "3", braccio, s, "2"),
               arco("3", "1", braccio),         arco("3", "5", braccio),
               arco("3", "2", braccio),         arco("3", "4", braccio)};
    e.flussi = {flusso("1", "5", "400"), flusso("5", "1", "300"), flusso("2", "4", "300"),
                flusso("4", "2", "200")};
    // Cycle 60 s, offset 0, two greens of 27 s: 3 s between greens.
    e.intestazioneSemafori = QStringLiteral("1\t0\t0");
    e.semafori = {QStringLiteral("1\t60\t0\t27\t27")};
    return e;
}

// A two-lane carriageway from west to east: a side road joins it from the south at a junction
// without a signal (a right turn), and an on-ramp a kilometre further on (straight on, a merge).
// Both give way to the main road, in the gaps of its random arrivals (seed 0, as the windows
// write it). The ramp's demand rises above what the gaps let through for a quarter of an hour,
// and its queue clears before the end.
Esempio stradaPrincipale() {
    Esempio e;
    e.cartella = QStringLiteral("strada_principale");
    e.rete = QStringLiteral("strada_principale.drs");
    e.titolo = QStringLiteral("strada principale con immissioni");
    e.durata = QStringLiteral("3600");
    e.frequenza = QStringLiteral("300");
    e.scelta = QStringLiteral("1");
    e.pixelPerKm = 150;
    e.nodi = {{"1", "0.0", "0.5", Origine},    {"2", "1.0", "0.5", Intermedio},
              {"3", "2.0", "0.5", Intermedio}, {"4", "3.0", "0.5", Destinazione},
              {"5", "1.0", "0.0", Origine},    {"6", "1.6", "0.2", Origine}};
    const Strada principale{"1.0", "90", "1800", "2"};
    e.archi = {arco("1", "2", principale), arco("2", "3", principale), arco("3", "4", principale),
               arco("5", "2", {"0.5", "50", "1000", "1"}),
               arco("6", "3", {"0.5", "60", "1400", "1"})};
    e.flussi = {flusso("1", "4", "700"), flusso("5", "4", "120"), flusso("6", "4", "100"),
                flusso("6", "4", "800", "600", "1500")};
    return e;
}

// A 3 x 3 grid, 800 m between nodes. From 7 (south-west) to 3 (north-east) the south-east
// route is the faster; the north-west route is the way round when an incident closes arc 3.
Esempio griglia() {
    Esempio e;
    e.cartella = QStringLiteral("griglia_incidente");
    e.rete = QStringLiteral("griglia_incidente.drs");
    e.titolo = QStringLiteral("griglia con due percorsi e un incidente");
    e.durata = QStringLiteral("3600");
    e.frequenza = QStringLiteral("300");
    e.scelta = QStringLiteral("1");
    e.pixelPerKm = 250;
    e.nodi = {{"1", "0.0", "1.6", Intermedio}, {"2", "0.8", "1.6", Intermedio},
              {"3", "1.6", "1.6", OrigDest},   {"4", "0.0", "0.8", Intermedio},
              {"5", "0.8", "0.8", Intermedio}, {"6", "1.6", "0.8", Intermedio},
              {"7", "0.0", "0.0", OrigDest},   {"8", "0.8", "0.0", Intermedio},
              {"9", "1.6", "0.0", Intermedio}};
    const Strada sudEst{"0.8", "60", "1400", "1"};
    const Strada nordOvest{"0.8", "40", "900", "1"};
    const Strada interna{"0.8", "30", "700", "1"};
    e.archi = {// 1-4: south-east route towards 3; 5-8: north-west route towards 3.
               arco("7", "8", sudEst), arco("8", "9", sudEst), arco("9", "6", sudEst),
               arco("6", "3", sudEst), arco("7", "4", nordOvest), arco("4", "1", nordOvest),
               arco("1", "2", nordOvest), arco("2", "3", nordOvest),
               // 9-16: the same streets back towards 7.
               arco("3", "6", sudEst), arco("6", "9", sudEst), arco("9", "8", sudEst),
               arco("8", "7", sudEst), arco("3", "2", nordOvest), arco("2", "1", nordOvest),
               arco("1", "4", nordOvest), arco("4", "7", nordOvest),
               // 17-24: the slower inner streets through 5.
               arco("4", "5", interna), arco("5", "6", interna), arco("6", "5", interna),
               arco("5", "4", interna), arco("8", "5", interna), arco("5", "2", interna),
               arco("2", "5", interna), arco("5", "8", interna)};
    e.flussi = {flusso("7", "3", "700"), flusso("3", "7", "400")};
    // Arc 3 (9 -> 6) closed from minute 15 to minute 30.
    e.incidenti = {{"1", "3", "1", "900", "1800"}};
    return e;
}
}  // namespace

QList<Esempio> esempiMorvelin() { return {incrocio(), stradaPrincipale(), griglia()}; }
