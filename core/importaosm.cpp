#include "importaosm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <osmium/geom/haversine.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/sparse_mem_array.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#include <queue>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "documentorete.h"
#include "elencorighe.h"
#include "errore.h"
#include "filedati.h"
#include "numeri.h"

namespace ImportaOsm {
namespace {

constexpr double RaggioTerra = 6371008.8;  // m, the mean radius (IUGG)
constexpr double Grado = M_PI / 180.0;
constexpr double DistanzaIncrocio = 15;       // m: points of one junction
constexpr double TrattoCorto = 20;            // m: a road this short joins the nodes at its ends
constexpr double DiametroIncrocio = 40;       // m: no junction grows wider than this
constexpr double DistanzaSemaforo = 25;       // m: a signal node belongs to a junction this near
constexpr double LunghezzaMassima = 1e6;      // m: the simulator's longest arc
constexpr double PassoIncrociUrbano = 150;    // m: junctions this close mean a town
constexpr double LatoDisegno = 4000;          // px: the default drawing's longer side
constexpr double Margine = 50;                // px around the roads
constexpr int LatoMassimo = 20000;            // px: larger pictures do not fit in memory
constexpr int Ciclo = 90, TempoFraVerdi = 5;  // s
constexpr int Durata = 3600;                  // s: the run and the generated demand
constexpr int CoppieMassime = 20;  // origins and destinations of the generated demand, each

// ---- Classes of road and their defaults --------------------------------------------------

enum class Velocita { Autostrada, Superstrada, Extraurbana, Urbana, Rampa };

struct Classe {
    const char* nome;
    Tipo tipo;
    int corsie;    // per direction, when no tag says
    int capacita;  // veh/h per lane
    Velocita velocita;
};

// Capacity per lane: the Highway Capacity Manual's base values (2,000 to 2,400 pc/h/ln on
// freeways, 1,900 pc/h/ln saturation flow at signals), lowered for the classes whose frontage,
// parking and side streets take their share (README, "Importa OSM").
const Classe Classi[] = {
    {"motorway", Tipo::Autostrada, 2, 2000, Velocita::Autostrada},
    {"trunk", Tipo::Superstrada, 2, 1800, Velocita::Superstrada},
    {"primary", Tipo::Primaria, 1, 1600, Velocita::Extraurbana},
    {"secondary", Tipo::Secondaria, 1, 1400, Velocita::Extraurbana},
    {"tertiary", Tipo::Terziaria, 1, 1200, Velocita::Extraurbana},
    {"unclassified", Tipo::Locale, 1, 1000, Velocita::Extraurbana},
    {"residential", Tipo::Locale, 1, 800, Velocita::Urbana},
    {"living_street", Tipo::Locale, 1, 400, Velocita::Urbana},
    {"service", Tipo::Servizio, 1, 600, Velocita::Urbana},
    {"motorway_link", Tipo::Rampa, 1, 1800, Velocita::Rampa},
    {"trunk_link", Tipo::Rampa, 1, 1600, Velocita::Rampa},
    {"primary_link", Tipo::Rampa, 1, 1400, Velocita::Rampa},
    {"secondary_link", Tipo::Rampa, 1, 1200, Velocita::Rampa},
    {"tertiary_link", Tipo::Rampa, 1, 1000, Velocita::Rampa},
};
constexpr int ServiceIndice = 8, LivingStreetIndice = 7;

// Default speeds by country, km/h: motorway, trunk, outside towns, in towns, slip roads.
struct Paese {
    const char* codice;
    int v[5];
};
const Paese Paesi[] = {
    {"IT", {130, 110, 90, 50, 60}},  {"CH", {120, 100, 80, 50, 60}},
    {"LI", {120, 100, 80, 50, 60}},  {"AT", {130, 100, 100, 50, 60}},
    {"DE", {130, 100, 100, 50, 60}}, {"FR", {130, 110, 80, 50, 60}},
    {"US", {105, 89, 89, 40, 56}},   // 65, 55, 55, 25 and 35 mph
    {"GB", {113, 113, 97, 48, 64}},  // 70, 70, 60, 30 and 40 mph
};

const Paese* paese(const std::string& codice) {
    for (const Paese& p : Paesi)
        if (codice == p.codice) return &p;
    return nullptr;
}

// Where no tag names a country, the extract's centre does: rough boxes, smaller ones first.
struct Riquadro {
    const char* codice;
    double lon0, lat0, lon1, lat1;
};
const Riquadro Riquadri[] = {
    {"LI", 9.47, 47.04, 9.64, 47.28},  {"CH", 5.95, 45.82, 10.49, 47.81},
    {"AT", 9.53, 46.37, 17.16, 49.02}, {"IT", 6.6, 35.5, 18.6, 47.1},
    {"DE", 5.9, 47.27, 15.04, 55.06},  {"FR", -5.2, 42.3, 8.3, 51.1},
    {"GB", -8.2, 49.9, 1.8, 60.9},     {"US", -125.0, 24.5, -66.9, 49.4},
};

constexpr int VelocitaPasso = 10, VelocitaResidenziale = 20, VelocitaServizio = 30;

// ---- What the reading keeps --------------------------------------------------------------

struct PuntoVia {
    osmium::object_id_type id;
    osmium::Location posizione;  // undefined when the extract lacks the node
};

struct Via {
    int classe;
    int corsieAvanti, corsieIndietro;                        // 0: no travel that way
    std::string velocita, velocitaAvanti, velocitaIndietro;  // maxspeed tags as read
    std::vector<PuntoVia> punti;
};

struct Contorno {
    Tipo tipo;
    bool chiusa;
    std::vector<osmium::Location> punti;
};

bool no(const char* v) {
    return v && (std::strcmp(v, "no") == 0 || std::strcmp(v, "private") == 0);
}

int primoIntero(const char* v) {
    if (!v) return 0;
    int n = 0;
    bool cifre = false;
    for (; *v && *v != ';'; ++v) {
        if (*v >= '0' && *v <= '9') {
            cifre = true;
            n = n * 10 + (*v - '0');
            if (n > 100) return 100;
        } else if (cifre) {
            break;
        } else if (*v != ' ') {
            return 0;
        }
    }
    return n;
}

class Lettore : public osmium::handler::Handler {
  public:
    Lettore(const Opzioni& o, Riepilogo& r) : opzioni_(o), riepilogo_(r) {}

    std::vector<Via> vie;
    std::vector<Contorno> contorni;
    std::vector<osmium::Location> semafori;
    std::unordered_map<std::string, int> codiciPaese;
    double lon0 = 1e9, lon1 = -1e9, lat0 = 1e9, lat1 = -1e9;  // of the kept roads

    void node(const osmium::Node& n) {
        const char* h = n.tags()["highway"];
        if (h && std::strcmp(h, "traffic_signals") == 0 && n.location().valid())
            semafori.push_back(n.location());
    }

    void way(const osmium::Way& w) {
        const osmium::TagList& t = w.tags();
        const char* h = t["highway"];
        if (!h) {
            const char* natural = t["natural"];
            const char* waterway = t["waterway"];
            if ((natural && std::strcmp(natural, "water") == 0) || waterway)
                contorno(w, Tipo::Acqua, !waterway || std::strcmp(waterway, "riverbank") == 0);
            return;
        }
        ++riepilogo_.vieLette;
        const QString motivo = scarta(t, h);
        if (!motivo.isEmpty()) {
            ++riepilogo_.scartate[motivo];
            contorno(w, Tipo::AltraStrada, false);
            return;
        }
        int k = 0;
        while (std::strcmp(Classi[k].nome, h) != 0) ++k;
        Via v;
        v.classe = k;
        leggiVersiECorsie(t, k, v);
        for (const char* chiave : {"maxspeed", "maxspeed:type", "source:maxspeed", "zone:maxspeed"})
            if (const char* val = t[chiave]) contaPaese(val);
        if (const char* s = t["maxspeed"]) v.velocita = s;
        if (const char* s = t["maxspeed:forward"]) v.velocitaAvanti = s;
        if (const char* s = t["maxspeed:backward"]) v.velocitaIndietro = s;
        for (const osmium::NodeRef& r : w.nodes()) {
            v.punti.push_back({r.ref(), r.location()});
            if (r.location().valid()) {
                lon0 = std::min(lon0, r.location().lon());
                lon1 = std::max(lon1, r.location().lon());
                lat0 = std::min(lat0, r.location().lat());
                lat1 = std::max(lat1, r.location().lat());
            }
        }
        if (v.punti.size() < 2) {
            ++riepilogo_.scartate[QStringLiteral("meno di due nodi")];
            return;
        }
        ++riepilogo_.vieTenute;
        vie.push_back(std::move(v));
    }

    void relation(const osmium::Relation& r) {
        const char* tipo = r.tags()["type"];
        if (tipo &&
            (std::strcmp(tipo, "restriction") == 0 || std::strncmp(tipo, "restriction:", 12) == 0))
            ++riepilogo_.svolteVietate;
    }

  private:
    QString scarta(const osmium::TagList& t, const char* h) {
        bool nota = false;
        for (int k = 0; k < int(std::size(Classi)); ++k)
            if (std::strcmp(Classi[k].nome, h) == 0) nota = true;
        if (!nota) return QStringLiteral("highway=%1").arg(QString::fromUtf8(h));
        if (std::strcmp(h, "service") == 0 && !opzioni_.servizio)
            return QStringLiteral("highway=service (strade di servizio non richieste)");
        if (const char* a = t["area"]; a && std::strcmp(a, "yes") == 0)
            return QStringLiteral("area");
        // The most particular of the three tags decides: motor_vehicle=yes opens access=no.
        const char* accesso = t["motorcar"];
        if (!accesso) accesso = t["motor_vehicle"];
        if (!accesso) accesso = t["access"];
        if (no(accesso)) return QStringLiteral("chiusa ai veicoli a motore");
        return {};
    }

    void leggiVersiECorsie(const osmium::TagList& t, int k, Via& v) {
        int verso = 0;  // 1 forward only, -1 backward only, 0 both
        const char* ow = t["oneway"];
        const char* junction = t["junction"];
        if (ow && (!std::strcmp(ow, "yes") || !std::strcmp(ow, "true") || !std::strcmp(ow, "1")))
            verso = 1;
        else if (ow && (!std::strcmp(ow, "-1") || !std::strcmp(ow, "reverse")))
            verso = -1;
        else if (ow &&
                 (!std::strcmp(ow, "no") || !std::strcmp(ow, "false") || !std::strcmp(ow, "0")))
            verso = 0;
        else if ((junction &&
                  (!std::strcmp(junction, "roundabout") || !std::strcmp(junction, "circular"))) ||
                 k == 0 || std::strcmp(Classi[k].nome, "motorway_link") == 0)
            verso = 1;

        const int tutte = std::min(primoIntero(t["lanes"]), 16);
        int avanti = std::min(primoIntero(t["lanes:forward"]), 16);
        int indietro = std::min(primoIntero(t["lanes:backward"]), 16);
        if (verso != 0) {
            // On a one-way road every lane runs the one way.
            const int n = verso == 1 ? (avanti ? avanti : tutte) : (indietro ? indietro : tutte);
            avanti = verso == 1 ? std::max(n ? n : Classi[k].corsie, 1) : 0;
            indietro = verso == -1 ? std::max(n ? n : Classi[k].corsie, 1) : 0;
        } else {
            if (!avanti && !indietro && tutte) {
                avanti = (tutte + 1) / 2;
                indietro = tutte / 2;
            } else if (!avanti && tutte > indietro) {
                avanti = tutte - indietro;
            } else if (!indietro && tutte > avanti) {
                indietro = tutte - avanti;
            }
            const int base = tutte || avanti || indietro ? 1 : Classi[k].corsie;
            avanti = std::max(avanti, base);
            indietro = std::max(indietro, base);
        }
        v.corsieAvanti = avanti;
        v.corsieIndietro = indietro;
    }

    void contaPaese(const char* val) {
        // "IT:urban", "CH:rural", "DE:motorway"
        const char* due = std::strchr(val, ':');
        if (due && due - val == 2 && std::isupper(static_cast<unsigned char>(val[0])) &&
            std::isupper(static_cast<unsigned char>(val[1])))
            ++codiciPaese[std::string(val, 2)];
        else if (std::strstr(val, "mph"))
            ++codiciPaese["US"];
    }

    void contorno(const osmium::Way& w, Tipo tipo, bool chiusa) {
        Contorno c{tipo, chiusa && w.is_closed(), {}};
        for (const osmium::NodeRef& r : w.nodes())
            if (r.location().valid()) c.punti.push_back(r.location());
        if (c.punti.size() >= 2) contorni.push_back(std::move(c));
    }

    const Opzioni& opzioni_;
    Riepilogo& riepilogo_;
};

// ---- maxspeed ----------------------------------------------------------------------------

// km/h of a maxspeed value, or 0 when it names no speed (then the class default holds).
int leggiVelocita(const std::string& s, const Paese& pp, Velocita classe) {
    if (s.empty()) return 0;
    std::string v = s.substr(0, s.find(';'));
    while (!v.empty() && v.back() == ' ') v.pop_back();
    if (v == "none") return 130;
    if (v == "walk") return VelocitaPasso;
    if (v.size() > 3 && v[2] == ':') {
        const Paese* p = paese(v.substr(0, 2));
        if (!p) p = &pp;
        const std::string tipo = v.substr(3);
        if (tipo == "urban") return p->v[int(Velocita::Urbana)];
        if (tipo == "rural") return p->v[int(Velocita::Extraurbana)];
        if (tipo == "motorway") return p->v[int(Velocita::Autostrada)];
        if (tipo == "trunk" || tipo == "expressway") return p->v[int(Velocita::Superstrada)];
        if (tipo == "living_street") return VelocitaResidenziale;
        if (tipo == "walk") return VelocitaPasso;
        if (tipo == "zone30" || tipo == "zone:30") return 30;
        return p->v[int(classe)];
    }
    char* fine = nullptr;
    const double n = std::strtod(v.c_str(), &fine);
    if (fine == v.c_str() || !(n > 0)) return 0;
    std::string unita(fine);
    unita.erase(0, unita.find_first_not_of(' '));
    double kmh = n;
    if (unita == "mph")
        kmh = n * 1.609344;
    else if (unita == "knots")
        kmh = n * 1.852;
    else if (!unita.empty() && unita != "km/h" && unita != "kmh")
        return 0;
    return std::clamp(int(std::lround(kmh)), 5, 300);
}

// ---- The road graph ----------------------------------------------------------------------

struct Punto {
    double x, y;  // m, east and north of the extract's centre
};

struct Attributi {
    int classe;
    int corsieAB, corsieBA;
    int velocitaAB, velocitaBA;
    Attributi rovescio() const { return {classe, corsieBA, corsieAB, velocitaBA, velocitaAB}; }
    bool operator==(const Attributi&) const = default;
};

struct Tratto {
    int a, b;
    double lunghezza;  // m, along the way
    std::vector<Punto> forma;
    Attributi att;
    bool vivo = true;
};

struct Nodo {
    Punto p;
    bool confine = false;  // a road leaves the extract here
    osmium::object_id_type primoId = 0;
    std::vector<int> tratti;
};

class Proiezione {
  public:
    Proiezione(double lon0, double lat0) : lon0_(lon0), lat0_(lat0), c_(std::cos(lat0 * Grado)) {}
    Punto operator()(osmium::Location l) const {
        return {(l.lon() - lon0_) * Grado * RaggioTerra * c_,
                (l.lat() - lat0_) * Grado * RaggioTerra};
    }

  private:
    double lon0_, lat0_, c_;
};

double distanza(Punto a, Punto b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Unione {
    std::vector<int> padre;
    explicit Unione(int n) : padre(n) { std::iota(padre.begin(), padre.end(), 0); }
    int radice(int i) {
        while (padre[i] != i) i = padre[i] = padre[padre[i]];
        return i;
    }
};

// A grid of points for the neighbours within a distance.
class Griglia {
  public:
    Griglia(double lato) : lato_(lato) {}
    void aggiungi(int i, Punto p) { celle_[chiave(cella(p.x), cella(p.y))].push_back(i); }
    template <class F>
    void vicini(Punto p, F fai) const {
        const long long cx = cella(p.x), cy = cella(p.y);
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = celle_.find(chiave(cx + dx, cy + dy));
                if (it != celle_.end())
                    for (int j : it->second) fai(j);
            }
    }

  private:
    long long cella(double v) const { return static_cast<long long>(std::floor(v / lato_)); }
    static long long chiave(long long x, long long y) { return x * 4000037LL + y; }
    double lato_;
    std::unordered_map<long long, std::vector<int>> celle_;
};

class Grafo {
  public:
    std::vector<Nodo> nodi;
    std::vector<Tratto> tratti;

    void costruisci(const std::vector<Via>& vie, const Proiezione& proietta,
                    const std::vector<Attributi>& attributi, Riepilogo& riepilogo) {
        std::unordered_map<osmium::object_id_type, int> usi;
        for (const Via& v : vie)
            for (const PuntoVia& p : v.punti)
                if (p.posizione.valid()) ++usi[p.id];
        std::unordered_map<osmium::object_id_type, int> indice;
        auto nodo = [&](const PuntoVia& p) {
            auto [it, nuovo] = indice.try_emplace(p.id, int(nodi.size()));
            if (nuovo) nodi.push_back({proietta(p.posizione), false, p.id, {}});
            return it->second;
        };
        for (size_t k = 0; k < vie.size(); ++k) {
            const Via& v = vie[k];
            const size_t n = v.punti.size();
            size_t i = 0;
            while (i < n) {
                // A run of points the extract has; its ends next to missing nodes leave it.
                while (i < n && !v.punti[i].posizione.valid()) {
                    ++riepilogo.nodiMancanti;
                    ++i;
                }
                size_t fine = i;
                while (fine < n && v.punti[fine].posizione.valid()) ++fine;
                if (fine - i >= 2) tratta(v, i, fine, attributi[k], proietta, usi, nodo);
                if (fine - i >= 1) {
                    if (i > 0) nodi[nodo(v.punti[i])].confine = true;
                    if (fine < n) nodi[nodo(v.punti[fine - 1])].confine = true;
                }
                i = fine;
            }
        }
    }

    // Points of one junction within DistanzaIncrocio become one node, at their centre.
    void unisciIncroci() {
        struct Coppia {
            double d;
            int a, b;
        };
        std::vector<Coppia> coppie;
        for (const Tratto& t : tratti)
            if (t.vivo && t.a != t.b && t.lunghezza < TrattoCorto)
                coppie.push_back({t.lunghezza, t.a, t.b});
        Griglia griglia(DistanzaIncrocio);
        for (int i = 0; i < int(nodi.size()); ++i)
            if (nodi[i].tratti.size() >= 3) griglia.aggiungi(i, nodi[i].p);
        for (int i = 0; i < int(nodi.size()); ++i) {
            if (nodi[i].tratti.size() < 3) continue;
            griglia.vicini(nodi[i].p, [&](int j) {
                const double d = distanza(nodi[i].p, nodi[j].p);
                if (j > i && d < DistanzaIncrocio) coppie.push_back({d, i, j});
            });
        }
        std::sort(coppie.begin(), coppie.end(), [](const Coppia& x, const Coppia& y) {
            return std::tie(x.d, x.a, x.b) < std::tie(y.d, y.a, y.b);
        });
        Unione u(int(nodi.size()));
        std::vector<double> x0(nodi.size()), y0(nodi.size()), x1(nodi.size()), y1(nodi.size());
        for (size_t i = 0; i < nodi.size(); ++i) {
            x0[i] = x1[i] = nodi[i].p.x;
            y0[i] = y1[i] = nodi[i].p.y;
        }
        for (const Coppia& c : coppie) {
            const int ra = u.radice(c.a), rb = u.radice(c.b);
            if (ra == rb) continue;
            const double ax = std::min(x0[ra], x0[rb]), bx = std::max(x1[ra], x1[rb]);
            const double ay = std::min(y0[ra], y0[rb]), by = std::max(y1[ra], y1[rb]);
            if (std::hypot(bx - ax, by - ay) > DiametroIncrocio) continue;
            u.padre[rb] = ra;
            x0[ra] = ax, x1[ra] = bx, y0[ra] = ay, y1[ra] = by;
        }
        std::vector<double> sx(nodi.size()), sy(nodi.size());
        std::vector<int> membri(nodi.size());
        for (int i = 0; i < int(nodi.size()); ++i) {
            const int r = u.radice(i);
            sx[r] += nodi[i].p.x;
            sy[r] += nodi[i].p.y;
            ++membri[r];
            if (nodi[i].confine) nodi[r].confine = true;
            nodi[r].primoId = std::min(nodi[r].primoId, nodi[i].primoId);
        }
        for (int i = 0; i < int(nodi.size()); ++i)
            if (membri[i] > 1) nodi[i].p = {sx[i] / membri[i], sy[i] / membri[i]};
        for (Nodo& n : nodi) n.tratti.clear();
        const size_t quanti = tratti.size();
        for (size_t k = 0; k < quanti; ++k) {
            Tratto& t = tratti[k];
            if (!t.vivo) continue;
            t.a = u.radice(t.a);
            t.b = u.radice(t.b);
            if (t.a == t.b) {
                // Inside one junction: gone; a loop that leaves it and comes back is halved.
                t.vivo = false;
                if (t.lunghezza >= 2 * DiametroIncrocio && t.forma.size() >= 3) dividi(k);
            }
        }
        for (size_t k = 0; k < tratti.size(); ++k)
            if (tratti[k].vivo) aggancia(int(k));
        // The ends of an arc into a joined junction move to its centre.
        for (Tratto& t : tratti) {
            if (!t.vivo) continue;
            t.forma.front() = nodi[t.a].p;
            t.forma.back() = nodi[t.b].p;
        }
    }

    // A point where two stretches of one kind of road meet, and nothing else, is no node.
    void sciogliPuntiDiPassaggio() {
        std::vector<int> coda;
        for (int i = 0; i < int(nodi.size()); ++i) coda.push_back(i);
        while (!coda.empty()) {
            const int n = coda.back();
            coda.pop_back();
            Nodo& nd = nodi[n];
            if (nd.confine || nd.tratti.size() != 2) continue;
            const int s1 = nd.tratti[0], s2 = nd.tratti[1];
            if (s1 == s2) continue;
            Tratto a = orientato(s1, n, false), b = orientato(s2, n, true);
            if (a.a == n || b.b == n || a.a == b.b || !(a.att == b.att)) continue;
            Tratto nuovo{a.a, b.b, a.lunghezza + b.lunghezza, a.forma, a.att, true};
            nuovo.forma.insert(nuovo.forma.end(), b.forma.begin() + 1, b.forma.end());
            tratti[s1].vivo = tratti[s2].vivo = false;
            nd.tratti.clear();
            const int k = int(tratti.size());
            tratti.push_back(std::move(nuovo));
            std::replace(nodi[a.a].tratti.begin(), nodi[a.a].tratti.end(), s1, k);
            std::replace(nodi[b.b].tratti.begin(), nodi[b.b].tratti.end(), s2, k);
        }
    }

  private:
    template <class F>
    void tratta(const Via& v, size_t da, size_t a, const Attributi& att, const Proiezione& proietta,
                const std::unordered_map<osmium::object_id_type, int>& usi, F nodo) {
        Tratto t{nodo(v.punti[da]), -1, 0, {proietta(v.punti[da].posizione)}, att, true};
        for (size_t i = da + 1; i < a; ++i) {
            const PuntoVia& p = v.punti[i];
            t.lunghezza += osmium::geom::haversine::distance(v.punti[i - 1].posizione, p.posizione);
            t.forma.push_back(proietta(p.posizione));
            if (i + 1 == a || usi.at(p.id) >= 2) {
                t.b = nodo(p);
                const int k = int(tratti.size());
                tratti.push_back(t);
                if (t.a == t.b) {
                    tratti[k].vivo = false;
                    // A closed way met only at its own ends: halved at its middle point.
                    const size_t inizio = i - (t.forma.size() - 1);
                    if (t.forma.size() >= 3) {
                        dividi(k, [&](size_t m) { return nodo(v.punti[inizio + m]); });
                        aggancia(int(tratti.size()) - 2);
                        aggancia(int(tratti.size()) - 1);
                    }
                } else {
                    aggancia(k);
                }
                t = Tratto{t.b, -1, 0, {t.forma.back()}, att, true};
            }
        }
    }

    // Halves a loop at its middle shape point, which becomes a node of its own; the caller
    // hooks the two halves to their nodes.
    void dividi(size_t k) {
        dividi(k, [&](size_t m) {
            nodi.push_back({tratti[k].forma[m], false, 0, {}});
            return int(nodi.size()) - 1;
        });
    }
    template <class F>
    void dividi(size_t k, F nodoDi) {
        const Tratto t = tratti[k];
        const size_t m = t.forma.size() / 2;
        const int mezzo = nodoDi(m);
        double l1 = 0;
        for (size_t i = 1; i <= m; ++i) l1 += distanza(t.forma[i - 1], t.forma[i]);
        double tot = 0;
        for (size_t i = 1; i < t.forma.size(); ++i) tot += distanza(t.forma[i - 1], t.forma[i]);
        const double q = tot > 0 ? l1 / tot : 0.5;
        Tratto p{t.a,   mezzo, t.lunghezza * q, {t.forma.begin(), t.forma.begin() + m + 1},
                 t.att, true};
        Tratto s{mezzo, t.b, t.lunghezza * (1 - q), {t.forma.begin() + m, t.forma.end()},
                 t.att, true};
        tratti.push_back(std::move(p));
        tratti.push_back(std::move(s));
    }

    void aggancia(int k) {
        nodi[tratti[k].a].tratti.push_back(k);
        nodi[tratti[k].b].tratti.push_back(k);
    }

    // Tratto k seen as arriving at n (verso n) or as leaving it.
    Tratto orientato(int k, int n, bool parte) const {
        Tratto t = tratti[k];
        const bool daRovesciare = parte ? t.a != n : t.b != n;
        if (daRovesciare) {
            std::swap(t.a, t.b);
            std::reverse(t.forma.begin(), t.forma.end());
            t.att = t.att.rovescio();
        }
        return t;
    }
};

// ---- Writing -------------------------------------------------------------------------------

QString km(double metri) { return QString::number(metri / 1000.0, 'f', 3); }

QString testoFlusso(double v) {
    QString s = QString::number(v, 'f', 1);
    if (s.endsWith(QStringLiteral(".0"))) s.chop(2);
    return s;
}

struct Arco {
    int da, a;  // node indices in the output order
    double lunghezza;
    int velocita, corsie, capacita;
    int semaforo = 0, fase = 0;
    Punto verso;  // the last stretch's direction, for the signal's phases
};

QString messaggioOsmium(const QString& nome, const std::exception& e) {
    const QString dettaglio = QString::fromUtf8(e.what());
    QString cosa;
    if (const auto* x = dynamic_cast<const osmium::xml_error*>(&e); x && x->line > 0)
        cosa = QStringLiteral("XML non valido alla riga %1, colonna %2 (%3)")
                   .arg(x->line)
                   .arg(x->column)
                   .arg(QString::fromStdString(x->error_string));
    else if (dynamic_cast<const osmium::xml_error*>(&e) ||
             dynamic_cast<const osmium::format_version_error*>(&e))
        cosa = QStringLiteral("XML non valido (%1)").arg(dettaglio);
    else if (dynamic_cast<const osmium::pbf_error*>(&e))
        cosa = QStringLiteral("dati PBF danneggiati o troncati (%1)").arg(dettaglio);
    else if (dynamic_cast<const osmium::bzip2_error*>(&e) ||
             dynamic_cast<const osmium::gzip_error*>(&e))
        cosa = QStringLiteral("compressione danneggiata o file troncato (%1)").arg(dettaglio);
    else if (dynamic_cast<const osmium::unsupported_file_format_error*>(&e))
        cosa = QStringLiteral("formato non riconosciuto (%1)").arg(dettaglio);
    else
        cosa = QStringLiteral("file illeggibile (%1)").arg(dettaglio);
    return QStringLiteral("Estratto OpenStreetMap \"%1\": %2").arg(nome, cosa);
}

Errore errore(const QString& nome, const QString& cosa) {
    return Errore(QStringLiteral("Estratto OpenStreetMap \"%1\": %2").arg(nome, cosa));
}

Risultato elabora(osmium::io::File file, const QString& nome, const QString& titolo,
                  const Opzioni& opzioni, const Avanzamento& avanza) {
    if (!(opzioni.metriPerPixel >= 0) || !std::isfinite(opzioni.metriPerPixel))
        throw Errore(
            QStringLiteral("Scala non valida: %1 metri per pixel").arg(opzioni.metriPerPixel));
    if (!(opzioni.domanda >= 0) || opzioni.domanda > 1e6)
        throw Errore(QStringLiteral("Domanda non valida: %1 veicoli/h").arg(opzioni.domanda));
    auto chiedi = [&](int p) {
        if (avanza && !avanza(p)) throw ImportazioneAnnullata{};
    };
    Risultato ris;
    Riepilogo& rp = ris.riepilogo;
    using Indice =
        osmium::index::map::SparseMemArray<osmium::unsigned_object_id_type, osmium::Location>;
    Indice positivi, negativi;
    osmium::handler::NodeLocationsForWays<Indice, Indice> posizioni(positivi, negativi);
    posizioni.ignore_errors();
    Lettore lettore(opzioni, rp);
    try {
        osmium::io::Reader reader(file);
        const double dimensione = double(std::max<size_t>(reader.file_size(), 1));
        while (osmium::memory::Buffer b = reader.read()) {
            osmium::apply(b, posizioni, lettore);
            chiedi(int(70.0 * std::min(1.0, double(reader.offset()) / dimensione)));
        }
        reader.close();
    } catch (const ImportazioneAnnullata&) {
        throw;
    } catch (const std::exception& e) {
        throw Errore(messaggioOsmium(nome, e));
    }
    if (lettore.vie.empty())
        throw errore(nome,
                     rp.vieLette
                         ? QStringLiteral("nessuna strada per veicoli a motore fra le %1 vie lette")
                               .arg(rp.vieLette)
                         : QStringLiteral("nessuna strada (nessuna via con il tag highway)"));

    // The country whose defaults hold: the one the speed tags name most, else Italy.
    const Paese* pp = &Paesi[0];
    int voti = 0;
    for (const auto& [codice, n] : lettore.codiciPaese)
        if (const Paese* p = paese(codice); p && (n > voti || (n == voti && codice < pp->codice))) {
            pp = p;
            voti = n;
        }
    rp.paese = QString::fromLatin1(pp->codice);
    if (voti == 0) {
        // No tag names a country: the first whose box holds the extract's centre.
        const double lonC = (lettore.lon0 + lettore.lon1) / 2,
                     latC = (lettore.lat0 + lettore.lat1) / 2;
        for (const Riquadro& q : Riquadri)
            if (lonC >= q.lon0 && lonC <= q.lon1 && latC >= q.lat0 && latC <= q.lat1) {
                pp = paese(q.codice);
                break;
            }
        rp.paese = QString::fromLatin1(pp->codice) + QStringLiteral(" (dalla posizione)");
    }

    // A road outside towns by class but met by other roads (or ending) every PassoIncrociUrbano
    // metres or less on average runs through a town: its default speed is the town's.
    std::unordered_map<osmium::object_id_type, int> usi;
    for (const Via& v : lettore.vie)
        for (const PuntoVia& p : v.punti)
            if (p.posizione.valid()) ++usi[p.id];
    auto urbana = [&](const Via& v) {
        double metri = 0;
        int incroci = 0;
        for (size_t i = 0; i < v.punti.size(); ++i) {
            const PuntoVia& p = v.punti[i];
            if (!p.posizione.valid()) continue;
            if (usi[p.id] >= 2 || i == 0 || i + 1 == v.punti.size()) ++incroci;
            if (i > 0 && v.punti[i - 1].posizione.valid())
                metri += osmium::geom::haversine::distance(v.punti[i - 1].posizione, p.posizione);
        }
        return incroci >= 2 && metri / (incroci - 1) < PassoIncrociUrbano;
    };
    std::vector<Attributi> attributi;
    attributi.reserve(lettore.vie.size());
    for (const Via& v : lettore.vie) {
        const Classe& c = Classi[v.classe];
        int base = pp->v[int(c.velocita)];
        if (c.velocita == Velocita::Extraurbana && urbana(v)) base = pp->v[int(Velocita::Urbana)];
        if (v.classe == LivingStreetIndice) base = VelocitaResidenziale;
        if (v.classe == ServiceIndice) base = VelocitaServizio;
        const int comune = leggiVelocita(v.velocita, *pp, c.velocita);
        auto verso = [&](const std::string& s) {
            const int x = leggiVelocita(s, *pp, c.velocita);
            return x ? x : comune ? comune : base;
        };
        attributi.push_back({v.classe, v.corsieAvanti, v.corsieIndietro,
                             v.corsieAvanti ? verso(v.velocitaAvanti) : 0,
                             v.corsieIndietro ? verso(v.velocitaIndietro) : 0});
    }

    // The local projection around the centre of the kept roads.
    const double lon0 = lettore.lon0, lon1 = lettore.lon1, lat0 = lettore.lat0, lat1 = lettore.lat1;
    if (lon0 > lon1)
        throw errore(nome, QStringLiteral("le strade non hanno nodi con una posizione"));
    const Proiezione proietta((lon0 + lon1) / 2, (lat0 + lat1) / 2);
    chiedi(75);

    Grafo g;
    g.costruisci(lettore.vie, proietta, attributi, rp);
    g.unisciIncroci();
    g.sciogliPuntiDiPassaggio();
    // Beyond what an arc may be (a node misplaced by thousands of km): the road is left out.
    for (int k = 0; k < int(g.tratti.size()); ++k) {
        Tratto& t = g.tratti[k];
        if (!t.vivo || t.lunghezza <= LunghezzaMassima) continue;
        t.vivo = false;
        for (int n : {t.a, t.b}) std::erase(g.nodi[n].tratti, k);
        ++rp.scartate[QStringLiteral("tratto più lungo di 1000 km")];
    }
    chiedi(85);

    // Nodes in the order of their first OSM node, so that a run on the same extract gives the
    // same numbers.
    std::vector<int> ordine;
    for (int i = 0; i < int(g.nodi.size()); ++i)
        if (!g.nodi[i].tratti.empty()) ordine.push_back(i);
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](int a, int b) { return g.nodi[a].primoId < g.nodi[b].primoId; });
    if (ordine.empty()) throw errore(nome, QStringLiteral("nessuna strada percorribile rimasta"));
    std::vector<int> numero(g.nodi.size(), -1);
    for (int k = 0; k < int(ordine.size()); ++k) numero[ordine[k]] = k;

    std::vector<Arco> archi;
    for (const Tratto& t : g.tratti) {
        if (!t.vivo) continue;
        rp.kmStrada += t.lunghezza / 1000;
        const Classe& c = Classi[t.att.classe];
        const size_t n = t.forma.size();
        // With vc = vf/2 and kj = e·c/vc, a capacity above 25·vf would pack stopped cars closer
        // than 7.4 m: a slow street cannot carry a fast road's capacity.
        auto capacita = [&](int v) { return std::min(c.capacita, 25 * v); };
        if (t.att.corsieAB)
            archi.push_back(
                {numero[t.a],
                 numero[t.b],
                 t.lunghezza,
                 t.att.velocitaAB,
                 t.att.corsieAB,
                 capacita(t.att.velocitaAB),
                 0,
                 0,
                 {t.forma[n - 1].x - t.forma[n - 2].x, t.forma[n - 1].y - t.forma[n - 2].y}});
        if (t.att.corsieBA)
            archi.push_back({numero[t.b],
                             numero[t.a],
                             t.lunghezza,
                             t.att.velocitaBA,
                             t.att.corsieBA,
                             capacita(t.att.velocitaBA),
                             0,
                             0,
                             {t.forma[0].x - t.forma[1].x, t.forma[0].y - t.forma[1].y}});
    }
    const int nn = int(ordine.size());
    std::vector<std::vector<int>> entranti(nn), uscenti(nn);
    for (int k = 0; k < int(archi.size()); ++k) {
        uscenti[archi[k].da].push_back(k);
        entranti[archi[k].a].push_back(k);
    }
    auto punto = [&](int k) { return g.nodi[ordine[k]].p; };

    // Signals: each signal node joins the nearest junction (three roads or more) within reach.
    {
        Griglia griglia(DistanzaSemaforo);
        for (int k = 0; k < nn; ++k)
            if (g.nodi[ordine[k]].tratti.size() >= 3) griglia.aggiungi(k, punto(k));
        std::vector<char> conSemaforo(nn, 0);
        for (const osmium::Location& l : lettore.semafori) {
            const Punto p = proietta(l);
            int migliore = -1;
            double dm = DistanzaSemaforo;
            griglia.vicini(p, [&](int k) {
                const double d = distanza(p, punto(k));
                if (d <= dm) dm = d, migliore = k;
            });
            if (migliore >= 0) conSemaforo[migliore] = 1;
        }
        int numeroSemaforo = 0;
        std::vector<QString> righe;
        for (int k = 0; k < nn; ++k) {
            if (!conSemaforo[k] || entranti[k].size() < 2) continue;
            // The main road's axis is the approach of largest capacity; its phase takes the
            // approaches within 45° of that axis, the other phase the rest.
            int principale = entranti[k][0];
            auto peso = [&](int a) { return archi[a].corsie * archi[a].capacita; };
            for (int a : entranti[k])
                if (peso(a) > peso(principale)) principale = a;
            const double asse = std::atan2(archi[principale].verso.y, archi[principale].verso.x);
            double c1 = 0, c2 = 0;
            std::vector<int> fase(entranti[k].size());
            for (size_t i = 0; i < entranti[k].size(); ++i) {
                const Arco& a = archi[entranti[k][i]];
                double d = std::fmod(std::abs(std::atan2(a.verso.y, a.verso.x) - asse), M_PI);
                d = std::min(d, M_PI - d);
                fase[i] = d <= M_PI / 4 ? 1 : 2;
                (fase[i] == 1 ? c1 : c2) += peso(entranti[k][i]);
            }
            if (c2 == 0) continue;  // every approach on one axis: no second phase to give
            ++numeroSemaforo;
            for (size_t i = 0; i < entranti[k].size(); ++i) {
                archi[entranti[k][i]].semaforo = numeroSemaforo;
                archi[entranti[k][i]].fase = fase[i];
            }
            const int verdi = Ciclo - 2 * TempoFraVerdi;
            const int g1 = std::clamp(int(std::lround(verdi * c1 / (c1 + c2))), 15, verdi - 15);
            righe.push_back(QStringList{QString::number(numeroSemaforo), QString::number(Ciclo),
                                        QStringLiteral("0"), QString::number(g1),
                                        QString::number(verdi - g1)}
                                .join(u'\t'));
        }
        rp.semafori = numeroSemaforo;
        ElencoRighe s;
        FileDati::reimposta(s, FileDati::TitoloSemafori);
        if (righe.empty()) {
            s.setStrings(1, FileDati::NessunSemaforo);
        } else {
            s.setStrings(1, QStringLiteral("%1\t0\t0").arg(righe.size()));
            for (const QString& r : righe) s.Append(r);
        }
        ris.semafori = s.comeByte();
    }

    // Node types: where a road leaves the extract or ends, vehicles come and go.
    std::vector<QString> tipi(nn);
    std::vector<char> origine(nn, 0), destinazione(nn, 0);
    for (int k = 0; k < nn; ++k) {
        std::unordered_set<int> vicini;
        for (int a : uscenti[k]) vicini.insert(archi[a].a);
        for (int a : entranti[k]) vicini.insert(archi[a].da);
        const bool estremo = g.nodi[ordine[k]].confine || vicini.size() <= 1;
        origine[k] = estremo && !uscenti[k].empty();
        destinazione[k] = estremo && !entranti[k].empty();
        tipi[k] = origine[k] && destinazione[k] ? QStringLiteral("1 orig. / dest.")
                  : origine[k]                  ? QStringLiteral("3 origine")
                  : destinazione[k]             ? QStringLiteral("2 destinazione")
                                                : QStringLiteral("4 intermedio");
    }

    // The drawing's scale and size.
    double x0 = 1e18, x1 = -1e18, y0 = 1e18, y1 = -1e18;
    for (int k = 0; k < nn; ++k) {
        x0 = std::min(x0, punto(k).x), x1 = std::max(x1, punto(k).x);
        y0 = std::min(y0, punto(k).y), y1 = std::max(y1, punto(k).y);
    }
    for (const Tratto& t : g.tratti)
        if (t.vivo)
            for (const Punto& p : t.forma) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
    const double lato = std::max({x1 - x0, y1 - y0, 1.0});
    const double mpp =
        opzioni.metriPerPixel > 0 ? opzioni.metriPerPixel : lato / (LatoDisegno - 2 * Margine);
    const double larghezza = (x1 - x0) / mpp + 2 * Margine, altezza = (y1 - y0) / mpp + 2 * Margine;
    if (larghezza > LatoMassimo || altezza > LatoMassimo)
        throw Errore(
            QStringLiteral("Scala di %1 metri per pixel troppo fine per \"%2\": il disegno "
                           "sarebbe di %3 × %4 pixel (al massimo %5 per lato)")
                .arg(mpp)
                .arg(nome)
                .arg(std::ceil(larghezza))
                .arg(std::ceil(altezza))
                .arg(LatoMassimo));
    ris.metriPerPixel = mpp;
    ris.dimensione = QSize(int(std::lround(larghezza)), int(std::lround(altezza)));
    auto pixel = [&](Punto p) {
        return QPointF((p.x - x0) / mpp + Margine, (y1 - p.y) / mpp + Margine);
    };

    // The documents and files, through the buffers and row makers the windows use.
    ElencoRighe testoRete;
    DocumentoRete doc(testoRete);
    doc.aggiungiBanner();
    doc.aggiungiRigheSimulazione({}, {}, QString::number(Durata));
    ElencoRighe nodiTXT;
    FileDati::reimposta(nodiTXT, FileDati::TitoloNodi);
    for (int k = 0; k < nn; ++k) {
        const QString n = QString::number(k + 1);
        const QPointF px = pixel(punto(k));
        doc.aggiungiNodo(n, qint32(std::lround(px.x())), qint32(std::lround(px.y())));
        nodiTXT.Append(FileDati::rigaNodo({n, km(punto(k).x), km(punto(k).y), tipi[k]}));
    }
    FileDati::scriviIntestazione(nodiTXT, FileDati::TitoloNodi, FileDati::intestazioneNodi);
    chiedi(90);

    ElencoRighe archiTXT;
    FileDati::reimposta(archiTXT, FileDati::TitoloArchi);
    for (int k = 0; k < int(archi.size()); ++k) {
        const Arco& a = archi[k];
        const QString da = QString::number(a.da + 1), verso = QString::number(a.a + 1);
        doc.aggiungiArco(k + 1, da, verso);
        const QString v = QString::number(a.velocita), c = QString::number(a.capacita);
        const FileDati::CampiArco campi{da,
                                        verso,
                                        km(std::max(a.lunghezza, 1.0)),
                                        v,
                                        c,
                                        QString::number(a.corsie),
                                        QString::number(a.semaforo),
                                        QString::number(a.fase),
                                        QStringLiteral("0"),
                                        QStringLiteral("00000"),
                                        QStringLiteral("11111")};
        archiTXT.Append(FileDati::rigaArco(k + 1, campi, FileDati::calcolaDerivati(v, c)));
        rp.kmArchi += a.lunghezza / 1000;
    }
    FileDati::scriviIntestazione(archiTXT, FileDati::TitoloArchi, FileDati::intestazioneArchi);
    rp.nodi = nn;
    rp.archi = qint64(archi.size());

    // The first demand: a gravity rule on the capacities of the roads at each end, among the
    // largest origins and destinations, between pairs that a path joins.
    ElencoRighe flussiTXT;
    FileDati::reimposta(flussiTXT, FileDati::TitoloFlussi);
    if (opzioni.domanda > 0) {
        auto peso = [&](const std::vector<int>& lista) {
            double s = 0;
            for (int a : lista) s += archi[a].corsie * archi[a].capacita;
            return s;
        };
        auto scegli = [&](const std::vector<char>& ammessi,
                          const std::vector<std::vector<int>>& a) {
            std::vector<int> l;
            for (int k = 0; k < nn; ++k)
                if (ammessi[k]) l.push_back(k);
            std::stable_sort(l.begin(), l.end(),
                             [&](int x, int y) { return peso(a[x]) > peso(a[y]); });
            if (l.size() > size_t(CoppieMassime)) l.resize(CoppieMassime);
            std::sort(l.begin(), l.end());
            return l;
        };
        const std::vector<int> origini = scegli(origine, uscenti);
        const std::vector<int> destinazioni = scegli(destinazione, entranti);
        struct Coppia {
            int o, d;
            double w;
        };
        std::vector<Coppia> coppie;
        double totale = 0;
        std::vector<int> visto(nn, -1);
        for (int o : origini) {
            std::queue<int> q;
            q.push(o);
            visto[o] = o;
            while (!q.empty()) {
                const int n = q.front();
                q.pop();
                for (int a : uscenti[n])
                    if (visto[archi[a].a] != o) {
                        visto[archi[a].a] = o;
                        q.push(archi[a].a);
                    }
            }
            for (int d : destinazioni) {
                if (d == o || visto[d] != o) continue;
                const double km = std::max(distanza(punto(o), punto(d)) / 1000, 0.5);
                const double w = peso(uscenti[o]) * peso(entranti[d]) / km;
                coppie.push_back({o, d, w});
                totale += w;
            }
        }
        int numeroFlusso = 0;
        for (const Coppia& c : coppie) {
            const double f = std::round(opzioni.domanda * c.w / totale * 10) / 10;
            if (f <= 0) continue;
            ++numeroFlusso;
            const QString o = QString::number(c.o + 1), d = QString::number(c.d + 1);
            doc.aggiungiPercorso(numeroFlusso, o, d, testoFlusso(f));
            flussiTXT.Append(FileDati::rigaFlusso(
                numeroFlusso,
                {o, d, testoFlusso(f), QStringLiteral("0"), QString::number(Durata)}));
        }
        rp.flussi = numeroFlusso;
    }
    FileDati::scriviIntestazione(flussiTXT, FileDati::TitoloFlussi, FileDati::intestazioneFlussi);

    ElencoRighe incidentiTXT;
    FileDati::reimposta(incidentiTXT, FileDati::TitoloIncidenti);
    incidentiTXT.setStrings(1, FileDati::NessunIncidente);

    ElencoRighe masterTXT;
    const QStringList master = FileDati::righeMaster(titolo, QString::number(Durata),
                                                     QStringLiteral("120"), QStringLiteral("1"));
    for (const QString& r : master) masterTXT.Append(r);

    ris.master = masterTXT.comeByte();
    ris.nodi = nodiTXT.comeByte();
    ris.archi = archiTXT.comeByte();
    ris.flussi = flussiTXT.comeByte();
    ris.incidenti = incidentiTXT.comeByte();
    ris.rete = testoRete.comeByte();
    chiedi(95);

    // The background: the kept roads as they run, then what else the extract holds.
    for (const Tratto& t : g.tratti) {
        if (!t.vivo) continue;
        Linea l{Classi[t.att.classe].tipo, false, {}};
        l.punti.reserve(t.forma.size());
        for (const Punto& p : t.forma) l.punti.push_back(pixel(p));
        ris.linee.push_back(std::move(l));
    }
    for (const Contorno& c : lettore.contorni) {
        Linea l{c.tipo, c.chiusa, {}};
        l.punti.reserve(c.punti.size());
        for (const osmium::Location& p : c.punti) l.punti.push_back(pixel(proietta(p)));
        ris.linee.push_back(std::move(l));
    }
    // Fainter lines first, so that the roads lie over them.
    std::stable_sort(ris.linee.begin(), ris.linee.end(),
                     [](const Linea& a, const Linea& b) { return int(a.tipo) > int(b.tipo); });
    chiedi(100);
    return ris;
}

}  // namespace

QString nomeEstratto(const QString& percorso) {
    QString n = QFileInfo(percorso).fileName();
    for (const char* e : {".bz2", ".gz", ".pbf", ".osm", ".xml"})
        if (n.endsWith(QLatin1String(e), Qt::CaseInsensitive) && n.size() > int(std::strlen(e)))
            n.chop(int(std::strlen(e)));
    return n;
}

Risultato importa(const QString& estratto, const Opzioni& opzioni, const Avanzamento& avanza) {
    const QFileInfo info(estratto);
    const QString nome = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists()) throw errore(nome, QStringLiteral("il file non esiste"));
    if (info.isDir()) throw errore(nome, QStringLiteral("è una cartella"));
    if (!info.isReadable()) throw errore(nome, QStringLiteral("il file non si può leggere"));
    if (info.size() == 0) throw errore(nome, QStringLiteral("il file è vuoto"));
    const QString minuscolo = info.fileName().toLower();
    static const char* estensioni[] = {".osm", ".osm.bz2", ".osm.gz", ".osm.pbf", ".pbf"};
    if (std::none_of(std::begin(estensioni), std::end(estensioni),
                     [&](const char* e) { return minuscolo.endsWith(QLatin1String(e)); }))
        throw errore(nome, QStringLiteral("estensione sconosciuta: servono .osm, .osm.bz2, .osm.gz "
                                          "o .osm.pbf"));
    return elabora(osmium::io::File(QFile::encodeName(info.absoluteFilePath()).toStdString()), nome,
                   nomeEstratto(estratto), opzioni, avanza);
}

Risultato importaDati(const QByteArray& dati, const QString& formato, const QString& nome,
                      const Opzioni& opzioni, const Avanzamento& avanza) {
    if (dati.isEmpty()) throw errore(nome, QStringLiteral("il file è vuoto"));
    return elabora(osmium::io::File(dati.constData(), size_t(dati.size()), formato.toStdString()),
                   nome, nomeEstratto(nome), opzioni, avanza);
}

std::vector<FileUscita> fileDi(const Risultato& r, const QString& nomeRete) {
    return {{FileDati::Master, r.master},
            {FileDati::Nodi, r.nodi},
            {FileDati::Archi, r.archi},
            {FileDati::MatriceOD, r.flussi},
            {FileDati::Semafori, r.semafori},
            {FileDati::Incidenti, r.incidenti},
            {nomeRete + QStringLiteral(".drs"), r.rete}};
}

void scriviFile(const QString& cartella, const std::vector<FileUscita>& file) {
    const QDir dir(cartella);
    const QString mostrata = QDir::toNativeSeparators(dir.absolutePath());
    auto guasto = [&](const QString& cosa) {
        return Errore(
            QStringLiteral("Impossibile scrivere nella cartella \"%1\": %2").arg(mostrata, cosa));
    };
    if (!dir.exists()) throw guasto(QStringLiteral("la cartella non esiste"));
    // What rename() cannot replace is found before anything is written.
    for (const FileUscita& f : file) {
        const QFileInfo info(dir.filePath(f.nome));
        if (info.isDir()) throw guasto(QStringLiteral("\"%1\" è una cartella").arg(f.nome));
        if (info.exists() && !info.isWritable())
            throw guasto(QStringLiteral("\"%1\" è di sola lettura").arg(f.nome));
    }
    std::vector<QString> temporanei;
    auto pulisci = [&] {
        for (const QString& t : temporanei) QFile::remove(t);
    };
    const QString prefisso =
        QStringLiteral(".morvelin-osm-%1-").arg(QCoreApplication::applicationPid());
    for (const FileUscita& f : file) {
        const QString t = dir.filePath(prefisso + f.nome);
        QFile q(t);
        if (!q.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            pulisci();
            throw guasto(q.errorString());
        }
        temporanei.push_back(t);
        if (q.write(f.byte) != f.byte.size() || !q.flush()) {
            const QString motivo = q.errorString();
            q.close();
            pulisci();
            throw guasto(motivo);
        }
        q.close();
    }
    // rename() replaces an existing file in one step.
    for (size_t i = 0; i < file.size(); ++i) {
        const QByteArray da = QFile::encodeName(temporanei[i]);
        const QByteArray a = QFile::encodeName(dir.filePath(file[i].nome));
        if (std::rename(da.constData(), a.constData()) != 0) {
            const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
            for (size_t j = i; j < temporanei.size(); ++j) QFile::remove(temporanei[j]);
            throw guasto(QStringLiteral("%1: %2").arg(file[i].nome, motivo));
        }
    }
}

QStringList testoRiepilogo(const Riepilogo& r) {
    QStringList t;
    t << QStringLiteral("vie con highway lette: %1, tenute: %2").arg(r.vieLette).arg(r.vieTenute);
    t << QStringLiteral("nodi: %1").arg(r.nodi);
    t << QStringLiteral("archi: %1").arg(r.archi);
    t << QStringLiteral("km di strada: %1 (archi: %2 km)")
             .arg(r.kmStrada, 0, 'f', 1)
             .arg(r.kmArchi, 0, 'f', 1);
    t << QStringLiteral("semafori: %1").arg(r.semafori);
    t << QStringLiteral(
             "svolte vietate non applicate: %1 (il simulatore non le può ancora "
             "esprimere)")
             .arg(r.svolteVietate);
    if (r.nodiMancanti)
        t << QStringLiteral(
                 "riferimenti a nodi assenti dall'estratto: %1 (la strada esce "
                 "dall'estratto)")
                 .arg(r.nodiMancanti);
    t << QStringLiteral("flussi O-D generati: %1").arg(r.flussi);
    t << QStringLiteral("velocità predefinite del paese: %1").arg(r.paese);
    if (!r.scartate.isEmpty()) {
        t << QStringLiteral("vie scartate:");
        std::vector<std::pair<qint64, QString>> v;
        for (auto it = r.scartate.begin(); it != r.scartate.end(); ++it)
            v.push_back({-it.value(), it.key()});
        std::sort(v.begin(), v.end());
        for (const auto& [n, motivo] : v) t << QStringLiteral("  %1: %2").arg(motivo).arg(-n);
    }
    return t;
}

}  // namespace ImportaOsm
