#include "traiettorie.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "testo.h"

namespace intgrats {

static_assert(std::endian::native == std::endian::little, "the file is little-endian");

namespace {

constexpr size_t kBuffer = 1 << 20;

uint8_t* varint(uint8_t* p, uint32_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

template <typename T>
void metti(std::vector<uint8_t>& b, T v) {
    uint8_t byte[sizeof(T)];
    std::memcpy(byte, &v, sizeof(T));
    b.insert(b.end(), byte, byte + sizeof(T));
}

}  // namespace

ScrittoreTraiettorie::ScrittoreTraiettorie(const std::filesystem::path& percorso, const Rete& rete,
                                           double passo)
    : percorso_(percorso),
      passo_(passo),
      durata_(rete.durata),
      numeroArchi_(static_cast<uint32_t>(rete.archi.size())) {
    // Beside the final name, as the report: a failed run leaves no half file under that name.
    std::filesystem::path cartella = percorso.parent_path();
    if (cartella.empty()) cartella = ".";
    temporaneo_ = (cartella / ("." + percorso.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temporaneo_.data());
    if (fd_ < 0) {
        errore_ = motivoSistema(errno);
        temporaneo_.clear();
        return;
    }
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    if (::fchmod(fd_, 0666 & ~maschera) != 0) {
        fallito(errno);
        return;
    }

    buffer_.reserve(kBuffer + 4096);
    // The header is written again, filled in, once the tables' places are known.
    buffer_.resize(traiettorie::kIntestazione, 0);
    lunghezze_.reserve(rete.archi.size());
    for (const Arco& a : rete.archi) {
        metti(buffer_, static_cast<uint32_t>(a.numero.size()));
        buffer_.insert(buffer_.end(), a.numero.begin(), a.numero.end());
        const float lunghezza = static_cast<float>(a.lunghezzaKm * 1000);
        lunghezze_.push_back(lunghezza);
        metti(buffer_, lunghezza);
        metti(buffer_, static_cast<uint8_t>(a.corsie));
        if (buffer_.size() >= kBuffer) svuota();
    }
    indice_.reserve(static_cast<size_t>(durata_ / passo_) + 2);
}

ScrittoreTraiettorie::~ScrittoreTraiettorie() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporaneo_.empty()) ::unlink(temporaneo_.c_str());
}

void ScrittoreTraiettorie::fallito(int numeroErrore) {
    if (errore_.empty()) errore_ = motivoSistema(numeroErrore);
}

void ScrittoreTraiettorie::svuota() {
    for (size_t scritti = 0; scritti < buffer_.size() && errore_.empty();) {
        ssize_t n = ::write(fd_, buffer_.data() + scritti, buffer_.size() - scritti);
        if (n < 0) {
            if (errno == EINTR) continue;
            fallito(errno);
            break;
        }
        scritti += static_cast<size_t>(n);
    }
    posizione_ += buffer_.size();
    buffer_.clear();
}

void ScrittoreTraiettorie::scrivi(const void* dati, size_t n) {
    const auto* p = static_cast<const uint8_t*>(dati);
    buffer_.insert(buffer_.end(), p, p + n);
    if (buffer_.size() >= kBuffer) svuota();
}

uint32_t ScrittoreTraiettorie::percorsoFile(const Simulazione& sim, uint32_t percorso) {
    if (percorso >= percorsoDaSim_.size()) percorsoDaSim_.resize(percorso + 1, 0);
    uint32_t& f = percorsoDaSim_[percorso];
    if (f == 0) {
        const auto& archi = sim.archiDelPercorso(percorso);
        percorsi_.push_back(static_cast<uint32_t>(archi.size()));
        percorsi_.insert(percorsi_.end(), archi.begin(), archi.end());
        f = ++numeroPercorsi_;
    }
    return f - 1;
}

void ScrittoreTraiettorie::istantanea(const Simulazione& sim) {
    if (!errore_.empty()) return;
    sim.osserva(visti_);
    const size_t n = visti_.size();

    // Each vehicle's serial and its place on its route, found from where it was last time.
    std::vector<Stato>& stati = stati_;
    stati.resize(n);
    uint32_t minimo = UINT32_MAX, massimo = 0;
    for (size_t i = 0; i < n; ++i) {
        const VeicoloVisto& v = visti_[i];
        if (v.id >= posti_.size()) posti_.resize(v.id + 1);
        Posto& p = posti_[v.id];
        if (p.tGen != v.tGen) {
            p.tGen = v.tGen;
            p.seriale = static_cast<uint32_t>(veicoli_.size());
            p.percorso = percorsoFile(sim, v.percorso);
            p.passo = 0;
            veicoli_.push_back({v.od, p.percorso, v.tGen, v.id, v.classe});
        }
        // The route table: a count at the route's offset, then its links.
        const auto& archi = sim.archiDelPercorso(v.percorso);
        uint32_t k = p.passo;
        while (k < archi.size() && archi[k] != v.arco) ++k;
        if (k == archi.size()) {
            k = 0;
            while (k < archi.size() && archi[k] != v.arco) ++k;
        }
        if (k < archi.size()) p.passo = k;
        stati[i] = {p.seriale, k < archi.size() ? k + 1 : 0};
        minimo = std::min(minimo, p.seriale);
        massimo = std::max(massimo, p.seriale);
    }

    // In serial order, so that a serial costs a byte as a step from the previous one. The
    // vehicles in the network are a dense run of serials, so one pass over the span orders them.
    ordine_.clear();
    if (n > 0 && static_cast<uint64_t>(massimo - minimo) <= 4 * static_cast<uint64_t>(n) + 64) {
        cassetti_.assign(massimo - minimo + 1, -1);
        for (size_t i = 0; i < n; ++i)
            cassetti_[stati[i].seriale - minimo] = static_cast<int32_t>(i);
        for (int32_t i : cassetti_)
            if (i >= 0) ordine_.push_back(static_cast<uint64_t>(i));
    } else {
        for (size_t i = 0; i < n; ++i)
            ordine_.push_back((static_cast<uint64_t>(stati[i].seriale) << 32) | i);
        std::sort(ordine_.begin(), ordine_.end());
        for (uint64_t& o : ordine_) o &= 0xffffffffu;
    }

    // Straight into the output buffer: at most 15 bytes of numbers and 4 of position and speed.
    const size_t inizio = buffer_.size();
    buffer_.resize(inizio + 19 * n);
    uint8_t* p = buffer_.data() + inizio;
    uint32_t precedente = UINT32_MAX;  // so that the first step is the serial + 1
    for (uint64_t o : ordine_) {
        const VeicoloVisto& v = visti_[o];
        const Stato& s = stati_[o];
        p = varint(p, s.seriale - precedente);
        precedente = s.seriale;
        p = varint(p, s.passo);
        if (s.passo == 0) p = varint(p, v.arco);
        const double frazione = std::clamp(
            (v.x + traiettorie::kMargine) / (lunghezze_[v.arco] + 2 * traiettorie::kMargine), 0.0,
            1.0);
        const auto x = static_cast<uint16_t>(std::lround(frazione * 65535));
        const long u = std::lround(std::max(0.0f, v.u) / traiettorie::kVelocitaUnita);
        const auto velocita = static_cast<uint16_t>(
            std::min<long>(u, traiettorie::kVelocitaMassima) | (std::min<int>(v.corsia, 15) << 12));
        std::memcpy(p, &x, 2);
        std::memcpy(p + 2, &velocita, 2);
        p += 4;
    }
    const auto byte = static_cast<uint32_t>(p - (buffer_.data() + inizio));
    buffer_.resize(inizio + byte);
    // Counts in the index, so that a reader checks the whole file without touching a snapshot.
    indice_.push_back({sim.tempo(), posizione_ + inizio, static_cast<uint32_t>(n), byte});
    if (buffer_.size() >= kBuffer) svuota();
    sommaVeicoli_ += n;
}

bool ScrittoreTraiettorie::chiudi() {
    if (fd_ < 0) return false;
    const uint64_t posIndice = posizione_ + buffer_.size();
    for (const Voce& v : indice_) {
        scrivi(&v.tempo, 8);
        scrivi(&v.posizione, 8);
        scrivi(&v.veicoli, 4);
        scrivi(&v.byte, 4);
    }
    const uint64_t posVeicoli = posizione_ + buffer_.size();
    for (const Veicolo& v : veicoli_) {
        uint8_t r[traiettorie::kVeicolo] = {};
        std::memcpy(r, &v.od, 4);
        std::memcpy(r + 4, &v.percorso, 4);
        std::memcpy(r + 8, &v.tGen, 4);
        std::memcpy(r + 12, &v.posto, 4);
        r[16] = v.classe;
        scrivi(r, sizeof r);
    }
    const uint64_t posPercorsi = posizione_ + buffer_.size();
    scrivi(percorsi_.data(), percorsi_.size() * sizeof(uint32_t));
    svuota();
    const uint64_t lunghezzaFile = posizione_;

    std::vector<uint8_t> h;
    h.insert(h.end(), traiettorie::kFirma, traiettorie::kFirma + 8);
    metti(h, traiettorie::kVersione);
    metti(h, traiettorie::kIntestazione);
    metti(h, passo_);
    metti(h, durata_);
    metti(h, numeroArchi_);
    metti(h, static_cast<uint32_t>(indice_.size()));
    metti(h, static_cast<uint32_t>(veicoli_.size()));
    metti(h, numeroPercorsi_);
    metti(h, static_cast<uint64_t>(traiettorie::kIntestazione));
    metti(h, posIndice);
    metti(h, posVeicoli);
    metti(h, posPercorsi);
    metti(h, lunghezzaFile);
    metti(h, sommaVeicoli_);
    if (errore_.empty() && ::pwrite(fd_, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size()))
        fallito(errno ? errno : EIO);
    if (errore_.empty() && ::fsync(fd_) != 0) fallito(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fallito(errno);
    if (errore_.empty() && ::rename(temporaneo_.c_str(), percorso_.c_str()) != 0) fallito(errno);
    if (!errore_.empty()) return false;
    temporaneo_.clear();
    return true;
}

}  // namespace intgrats
