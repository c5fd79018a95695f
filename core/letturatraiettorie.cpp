#include "letturatraiettorie.h"

#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "errore.h"
#include "letturarapporto.h"

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

static_assert(std::endian::native == std::endian::little, "the file is little-endian");

namespace {

constexpr char Firma[8] = {'I', 'N', 'T', 'G', 'T', 'R', 'A', 'J'};
constexpr uint64_t Intestazione = 96, RecordVeicolo = 20, VoceIndice = 24;
constexpr double UnitaVelocita = 1.0 / 40;
constexpr double Margine = 32;  // m before and after the link that positions span

template <typename T>
T leggiA(const uchar* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Reads within [p, fine); false once past it or on a number longer than 32 bits.
bool varint(const uchar*& p, const uchar* fine, uint32_t& v) {
    v = 0;
    for (int spostamento = 0; spostamento < 35; spostamento += 7) {
        if (p >= fine) return false;
        const uchar b = *p++;
        if (spostamento == 28 && b > 0x0f) return false;
        v |= uint32_t(b & 0x7f) << spostamento;
        if (!(b & 0x80)) return true;
    }
    return false;
}

}  // namespace

LettoreTraiettorie::LettoreTraiettorie(const QString& percorso)
    : file_(std::make_unique<QFile>(percorso)), nome_(QFileInfo(percorso).fileName()) {
    if (!file_->open(QIODevice::ReadOnly))
        throw Errore(QStringLiteral("Impossibile aprire il file delle traiettorie %1: %2")
                         .arg(percorso, file_->errorString()));
    dimensione_ = file_->size();
    if (dimensione_ > 0) {
        dati_ = file_->map(0, dimensione_);
        if (!dati_)
            throw Errore(QStringLiteral("Impossibile leggere il file delle traiettorie %1: %2")
                             .arg(percorso, file_->errorString()));
    }
    leggi();
}

LettoreTraiettorie::LettoreTraiettorie(QByteArray byte)
    : memoria_(std::move(byte)), nome_(QStringLiteral("in memoria")) {
    dati_ = reinterpret_cast<const uchar*>(memoria_.constData());
    dimensione_ = memoria_.size();
    leggi();
}

LettoreTraiettorie::~LettoreTraiettorie() = default;

void LettoreTraiettorie::leggi() {
    auto danneggiato = [this](const QString& cosa) {
        return Errore(
            QStringLiteral("Il file delle traiettorie %1 è danneggiato: %2").arg(nome_, cosa));
    };
    const uint64_t n = uint64_t(dimensione_);
    if (n < 12 || std::memcmp(dati_, Firma, 8) != 0)
        throw Errore(
            QStringLiteral("Il file %1 non è un file delle traiettorie di intgrats").arg(nome_));
    const uint32_t versione = leggiA<uint32_t>(dati_ + 8);
    if (versione != Versione)
        throw Errore(QStringLiteral("Il file delle traiettorie %1 è nella versione %2 del "
                                    "formato, questo programma legge la versione %3")
                         .arg(nome_)
                         .arg(versione)
                         .arg(Versione));
    if (n < Intestazione)
        throw Errore(QStringLiteral("Il file delle traiettorie %1 è troncato: %2 byte, meno "
                                    "della sola intestazione")
                         .arg(nome_)
                         .arg(n));
    const uint64_t lunghezza = leggiA<uint64_t>(dati_ + 80);
    if (lunghezza != n)
        throw Errore(
            lunghezza > n
                ? QStringLiteral("Il file delle traiettorie %1 è troncato: %2 byte dei %3 "
                                 "scritti dal simulatore")
                      .arg(nome_)
                      .arg(n)
                      .arg(lunghezza)
                : QStringLiteral("Il file delle traiettorie %1 ha %2 byte, il simulatore ne "
                                 "ha scritti %3")
                      .arg(nome_)
                      .arg(n)
                      .arg(lunghezza));
    if (leggiA<uint32_t>(dati_ + 12) != Intestazione)
        throw danneggiato(QStringLiteral("intestazione"));
    passo_ = leggiA<double>(dati_ + 16);
    durata_ = leggiA<double>(dati_ + 24);
    const uint32_t numeroArchi = leggiA<uint32_t>(dati_ + 32);
    const uint32_t istantanee = leggiA<uint32_t>(dati_ + 36);
    numeroVeicoli_ = leggiA<uint32_t>(dati_ + 40);
    const uint32_t numeroPercorsi = leggiA<uint32_t>(dati_ + 44);
    const uint64_t posArchi = leggiA<uint64_t>(dati_ + 48),
                   posIndice = leggiA<uint64_t>(dati_ + 56);
    posVeicoli_ = leggiA<uint64_t>(dati_ + 64);
    const uint64_t posPercorsi = leggiA<uint64_t>(dati_ + 72);
    sommaVeicoli_ = leggiA<uint64_t>(dati_ + 88);
    if (!(passo_ > 0) || !std::isfinite(passo_) || !(durata_ >= 0) || !std::isfinite(durata_))
        throw danneggiato(QStringLiteral("passo o durata"));
    // The sections in their order, each within the file and as long as its counts say.
    if (posArchi != Intestazione || posIndice < posArchi || posIndice > n ||
        (n - posIndice) / VoceIndice < istantanee ||
        posVeicoli_ != posIndice + uint64_t(istantanee) * VoceIndice || posVeicoli_ > n ||
        (n - posVeicoli_) / RecordVeicolo < numeroVeicoli_ ||
        posPercorsi != posVeicoli_ + uint64_t(numeroVeicoli_) * RecordVeicolo ||
        (n - posPercorsi) % 4 != 0)
        throw danneggiato(QStringLiteral("sezioni"));

    uint64_t p = posArchi;
    // Each link takes at least 9 bytes: a bound on the count before reserving for it.
    if (numeroArchi > (posIndice - posArchi) / 9) throw danneggiato(QStringLiteral("archi"));
    archi_.reserve(numeroArchi);
    for (uint32_t i = 0; i < numeroArchi; ++i) {
        if (posIndice - p < 4) throw danneggiato(QStringLiteral("archi"));
        const uint32_t lung = leggiA<uint32_t>(dati_ + p);
        p += 4;
        if (posIndice - p < uint64_t(lung) + 5) throw danneggiato(QStringLiteral("archi"));
        ArcoTraiettorie a;
        a.numero = QString::fromUtf8(reinterpret_cast<const char*>(dati_ + p), qsizetype(lung));
        p += lung;
        a.lunghezza = leggiA<float>(dati_ + p);
        a.corsie = dati_[p + 4];
        p += 5;
        if (!(a.lunghezza >= 0) || !std::isfinite(a.lunghezza) || a.corsie < 1 || a.corsie > 16)
            throw danneggiato(QStringLiteral("arco %1").arg(a.numero));
        archi_.push_back(std::move(a));
    }
    const uint64_t inizioIstantanee = p;

    indice_.resize(istantanee);
    double prima = -INFINITY;
    uint64_t dopo = inizioIstantanee;
    for (uint32_t k = 0; k < istantanee; ++k) {
        const uchar* v = dati_ + posIndice + uint64_t(k) * VoceIndice;
        Voce& voce = indice_[k];
        voce.tempo = leggiA<double>(v);
        voce.posizione = leggiA<uint64_t>(v + 8);
        voce.veicoli = leggiA<uint32_t>(v + 16);
        voce.byte = leggiA<uint32_t>(v + 20);
        // In time order, one after the other, each snapshot's bytes within its section; a
        // vehicle takes at least 6 bytes.
        if (!std::isfinite(voce.tempo) || voce.tempo < prima || voce.posizione != dopo ||
            posIndice - voce.posizione < voce.byte || voce.veicoli > voce.byte / 6)
            throw danneggiato(QStringLiteral("indice, istantanea %1").arg(k));
        dopo = voce.posizione + voce.byte;
        prima = voce.tempo;
    }
    if (dopo != posIndice) throw danneggiato(QStringLiteral("istantanee"));

    const uint64_t parole = (n - posPercorsi) / 4;
    if (numeroPercorsi > parole) throw danneggiato(QStringLiteral("percorsi"));
    percorsi_.resize(size_t(parole));
    if (parole) std::memcpy(percorsi_.data(), dati_ + posPercorsi, size_t(parole) * 4);
    inizioPercorso_.reserve(size_t(numeroPercorsi) + 1);
    uint64_t q = 0;
    for (uint32_t r = 0; r < numeroPercorsi; ++r) {
        if (q >= parole || parole - q - 1 < percorsi_[size_t(q)])
            throw danneggiato(QStringLiteral("percorso %1").arg(r));
        inizioPercorso_.push_back(uint32_t(q));
        const uint32_t lung = percorsi_[size_t(q)];
        for (uint32_t j = 1; j <= lung; ++j)
            if (percorsi_[size_t(q + j)] >= numeroArchi)
                throw danneggiato(QStringLiteral("percorso %1").arg(r));
        q += 1 + lung;
    }
    if (q != parole) throw danneggiato(QStringLiteral("percorsi"));
    inizioPercorso_.push_back(uint32_t(q));

    for (uint32_t s = 0; s < numeroVeicoli_; ++s) {
        const DatiVeicolo d = veicolo(s);
        if (d.percorso >= numeroPercorsi || (d.classe != 1 && d.classe != 2))
            throw danneggiato(QStringLiteral("veicolo %1").arg(s));
    }
}

DatiVeicolo LettoreTraiettorie::veicolo(uint32_t seriale) const {
    const uchar* r = dati_ + posVeicoli_ + uint64_t(seriale) * RecordVeicolo;
    return {leggiA<uint32_t>(r), leggiA<uint32_t>(r + 4), leggiA<float>(r + 8),
            leggiA<uint32_t>(r + 12), r[16]};
}

std::span<const uint32_t> LettoreTraiettorie::archiDelPercorso(uint32_t percorso) const {
    if (size_t(percorso) + 1 >= inizioPercorso_.size()) return {};
    const uint32_t q = inizioPercorso_[percorso];
    return {percorsi_.data() + q + 1, percorsi_[q]};
}

int LettoreTraiettorie::istantaneaA(double t) const {
    if (indice_.empty()) return -1;
    const auto dopo = std::upper_bound(indice_.begin(), indice_.end(), t + 1e-6,
                                       [](double t, const Voce& v) { return t < v.tempo; });
    return dopo == indice_.begin() ? 0 : int(dopo - indice_.begin()) - 1;
}

uint32_t LettoreTraiettorie::veicoliNellIstantanea(int k) const {
    return indice_[size_t(k)].veicoli;
}

void LettoreTraiettorie::veicoliA(double t, std::vector<VeicoloIstante>& fuori) const {
    const int k = istantaneaA(t);
    if (k < 0) {
        fuori.clear();
        return;
    }
    veicoli(k, fuori);
}

void LettoreTraiettorie::veicoli(int k, std::vector<VeicoloIstante>& fuori) const {
    fuori.clear();
    const Voce& voce = indice_[size_t(k)];
    const uint32_t quanti = voce.veicoli;
    const uchar* p = dati_ + voce.posizione;
    const uchar* const fine = p + voce.byte;
    fuori.resize(quanti);
    auto danneggiata = [&] {
        fuori.clear();
        return Errore(QStringLiteral("Il file delle traiettorie %1 è danneggiato: istantanea %2")
                          .arg(nome_)
                          .arg(k));
    };
    const uint32_t numeroArchi = uint32_t(archi_.size());
    const size_t numeroPercorsi = inizioPercorso_.empty() ? 0 : inizioPercorso_.size() - 1;
    uint32_t seriale = UINT32_MAX;
    for (uint32_t i = 0; i < quanti; ++i) {
        uint32_t salto, passo, arco;
        if (!varint(p, fine, salto) || salto == 0) throw danneggiata();
        seriale += salto;
        if (seriale >= numeroVeicoli_) throw danneggiata();
        if (!varint(p, fine, passo)) throw danneggiata();
        if (passo == 0) {
            if (!varint(p, fine, arco) || arco >= numeroArchi) throw danneggiata();
        } else {
            const uint32_t percorso =
                leggiA<uint32_t>(dati_ + posVeicoli_ + uint64_t(seriale) * RecordVeicolo + 4);
            if (percorso >= numeroPercorsi) throw danneggiata();
            const uint32_t q = inizioPercorso_[percorso];
            if (passo > percorsi_[q]) throw danneggiata();
            arco = percorsi_[q + passo];
        }
        if (fine - p < 4) throw danneggiata();
        const uint16_t x = leggiA<uint16_t>(p), v = leggiA<uint16_t>(p + 2);
        p += 4;
        VeicoloIstante& f = fuori[i];
        f.veicolo = seriale;
        f.arco = arco;
        f.x = float(x / 65535.0 * (archi_[arco].lunghezza + 2 * Margine) - Margine);
        f.u = float((v & 0xfff) * UnitaVelocita);
        f.corsia = uint8_t(v >> 12);
        if (f.corsia >= archi_[arco].corsie) throw danneggiata();
    }
    if (p != fine) throw danneggiata();
#ifdef Q_OS_UNIX
    // The snapshot is copied out: its pages leave this process's memory (the system keeps them
    // cached), so that a whole run played through does not hold the whole file.
    if (file_) {
        const auto pagina = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t da = (uintptr_t(dati_ + voce.posizione) + pagina - 1) & ~(pagina - 1);
        const uintptr_t a = uintptr_t(fine) & ~(pagina - 1);
        if (a > da) madvise(reinterpret_cast<void*>(da), a - da, MADV_DONTNEED);
    }
#endif
}

QString LettoreTraiettorie::differenzaRete(const RapportoLetto& rapporto) const {
    // The report's ARCHI table comes first in its arcs; arcs only the series names follow.
    size_t nelRapporto = 0;
    while (nelRapporto < rapporto.archi.size() &&
           !(rapporto.archi[nelRapporto].nodoIniziale.isEmpty() &&
             rapporto.archi[nelRapporto].nodoFinale.isEmpty()))
        ++nelRapporto;
    if (nelRapporto != archi_.size())
        return QStringLiteral("le traiettorie hanno %1 archi, il rapporto %2")
            .arg(archi_.size())
            .arg(nelRapporto);
    for (size_t i = 0; i < archi_.size(); ++i) {
        const ArcoTraiettorie& a = archi_[i];
        const ArcoRapporto& r = rapporto.archi[i];
        // The report gives lengths in km to three decimals.
        if (a.numero != r.numero || (r.corsie > 0 && r.corsie != a.corsie) ||
            (std::isfinite(r.lunghezzaKm) &&
             std::abs(r.lunghezzaKm * 1000 - double(a.lunghezza)) > 0.6))
            return QStringLiteral(
                       "l'arco %1 delle traiettorie (%2 m, %3 corsie) non è l'arco "
                       "%4 del rapporto")
                .arg(a.numero)
                .arg(double(a.lunghezza), 0, 'f', 0)
                .arg(a.corsie)
                .arg(r.numero);
    }
    return {};
}
