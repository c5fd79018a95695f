#pragma once
// The trajectory file that `intgrats --traiettorie` writes, mapped and read on demand: the
// vehicles at a time come from one snapshot found through the index, so a jump anywhere in
// the run costs the same. Every offset and count is checked before use; a damaged file fails
// with an Errore carrying a message for the user, never with a read out of bounds.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct RapportoLetto;

// A vehicle in one snapshot.
struct VeicoloIstante {
    uint32_t veicolo;  // serial, in order of first appearance: index of DatiVeicolo
    uint32_t arco;     // the link's index in the file (the report's ARCHI order)
    float x;           // m from the link's start to the front bumper; may be a little outside
    float u;           // m/s
    uint8_t corsia;    // 0 at the kerb
};

// What stays the same for a vehicle all along its trip.
struct DatiVeicolo {
    uint32_t od;        // row of the O-D file, from 0
    uint32_t percorso;  // index for archiDelPercorso
    float tGen;         // s
    uint32_t posto;     // the simulator's slot
    uint8_t classe;     // 1 car, 2 heavy vehicle
};

struct ArcoTraiettorie {
    QString numero;
    float lunghezza;  // m
    int corsie;
};

class LettoreTraiettorie {
  public:
    static constexpr uint32_t Versione = 1;

    // Maps the file; throws Errore when it cannot be opened or is not a whole trajectory file
    // of this version.
    explicit LettoreTraiettorie(const QString& percorso);
    // The same over bytes in memory (tests, fuzzing).
    explicit LettoreTraiettorie(QByteArray byte);
    ~LettoreTraiettorie();

    double passo() const { return passo_; }
    double durata() const { return durata_; }
    int numeroIstantanee() const { return int(indice_.size()); }
    double tempoIstantanea(int k) const { return indice_[size_t(k)].tempo; }
    // The last snapshot at or before t (the first one for t before it); -1 when there is none.
    int istantaneaA(double t) const;
    // How many vehicles snapshot k holds, without reading them.
    uint32_t veicoliNellIstantanea(int k) const;
    // The vehicles of snapshot k; throws Errore when its bytes are damaged (fuori then empty).
    void veicoli(int k, std::vector<VeicoloIstante>& fuori) const;
    void veicoliA(double t, std::vector<VeicoloIstante>& fuori) const;

    const std::vector<ArcoTraiettorie>& archi() const { return archi_; }
    uint32_t numeroVeicoli() const { return numeroVeicoli_; }
    DatiVeicolo veicolo(uint32_t seriale) const;
    std::span<const uint32_t> archiDelPercorso(uint32_t percorso) const;
    uint64_t veicoliSecondi() const { return sommaVeicoli_; }  // over all snapshots
    qint64 byte() const { return dimensione_; }

    // Empty when the file's links are the report's ARCHI table (numbers, lanes, lengths to the
    // report's metre), otherwise what differs, for the user.
    QString differenzaRete(const RapportoLetto& rapporto) const;

  private:
    struct Voce {
        double tempo;
        uint64_t posizione;
        uint32_t veicoli, byte;
    };
    void leggi();
    const uchar* dati_ = nullptr;
    qint64 dimensione_ = 0;
    QByteArray memoria_;
    std::unique_ptr<QFile> file_;
    QString nome_;  // for the messages

    double passo_ = 0, durata_ = 0;
    uint32_t numeroVeicoli_ = 0;
    uint64_t sommaVeicoli_ = 0, posVeicoli_ = 0;
    std::vector<ArcoTraiettorie> archi_;
    std::vector<Voce> indice_;
    std::vector<uint32_t> inizioPercorso_;  // offsets into percorsi_, one more than routes
    std::vector<uint32_t> percorsi_;
};
