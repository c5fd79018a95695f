#include "rete.h"

#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "testo.h"

namespace fs = std::filesystem;

namespace intgrats {

std::string Diagnostica::luogo(const std::string& file, int riga, int campo,
                               const std::string& nomeCampo) {
    std::string s = file;
    if (riga >= 0) s += ", riga " + std::to_string(riga);
    if (campo > 0) {
        s += ", campo " + std::to_string(campo);
        if (!nomeCampo.empty()) s += " (" + nomeCampo + ")";
    }
    return s;
}

void Diagnostica::avviso(const std::string& dove, const std::string& testo) {
    avvisi.push_back(dove + ": " + testo);
}

void Diagnostica::errore(const std::string& dove, const std::string& testo) {
    errori.push_back(dove + ": " + testo);
}

namespace {

std::string numeroTesto(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// One data row with its place, so that every fault names file, line and field.
struct Riga {
    const std::string& file;
    int n;
    std::vector<std::string> campi;
    Diagnostica& diag;
    bool ok = true;

    std::string dove(int campo, const std::string& nome) const {
        return Diagnostica::luogo(file, n, campo, nome);
    }
    void errore(int campo, const std::string& nome, const std::string& testo) {
        diag.errore(dove(campo, nome), testo);
        ok = false;
    }
    const std::string& testo(int campo) const {
        static const std::string vuoto;
        return campo <= static_cast<int>(campi.size()) ? campi[campo - 1] : vuoto;
    }
    // A missing trailing field counts as empty.
    std::optional<double> numero(int campo, const std::string& nome, bool raggruppato = false) {
        const std::string& t = testo(campo);
        if (t.empty()) {
            errore(campo, nome, "campo vuoto");
            return std::nullopt;
        }
        auto v = raggruppato ? leggiNumeroRaggruppato(t) : leggiNumero(t);
        if (!v) errore(campo, nome, "'" + t + "' non è un numero");
        return v;
    }
    std::optional<long long> intero(int campo, const std::string& nome,
                                    std::optional<long long> seVuoto = std::nullopt) {
        const std::string& t = testo(campo);
        if (t.empty()) {
            if (seVuoto) return seVuoto;
            errore(campo, nome, "campo vuoto");
            return std::nullopt;
        }
        if (!leggiNumero(t)) {
            errore(campo, nome, "'" + t + "' non è un numero");
            return std::nullopt;
        }
        auto v = leggiIntero(t);
        if (!v) errore(campo, nome, "'" + t + "' non è un numero intero");
        return v;
    }
    bool almeno(size_t quanti) {
        if (campi.size() >= quanti) return true;
        diag.errore(Diagnostica::luogo(file, n),
                    std::to_string(campi.size()) + " campi, ne servono almeno " +
                        std::to_string(quanti));
        ok = false;
        return false;
    }
};

struct Tabella {
    std::string nome;
    std::vector<std::string> righe;
};

bool apriTabella(const fs::path& cartella, const std::string& nome, Tabella& t,
                 Diagnostica& diag, std::vector<std::string>& letti) {
    t.nome = nome;
    std::string err;
    if (!leggiRighe(cartella / nome, t.righe, err)) {
        diag.errore(nome, "impossibile aprire il file " + (cartella / nome).string() + " (" + err +
                              ")");
        return false;
    }
    letti.push_back(nome);
    return true;
}

// Row lines (from 2), skipping blank ones.
// The node that a field of a link or O-D row names; -1, with an error, for an empty or unknown one.
int indiceNodo(Riga& r, const std::map<std::string, int>& nodi, int campo, const char* nome) {
    const std::string& num = r.testo(campo);
    if (num.empty()) {
        r.errore(campo, nome, "campo vuoto");
        return -1;
    }
    auto it = nodi.find(num);
    if (it == nodi.end()) {
        r.errore(campo, nome, "il nodo " + num + " non è nel file dei nodi");
        return -1;
    }
    return it->second;
}

std::vector<int> righeDati(const Tabella& t) {
    std::vector<int> r;
    for (int i = 2; i < static_cast<int>(t.righe.size()); ++i)
        if (!senzaSpazi(t.righe[i]).empty()) r.push_back(i);
    return r;
}

// The header's first field is the row count the front end computed; a hand edit may have
// left it stale, which is worth a word but not a refusal.
std::optional<long long> controllaIntestazione(const Tabella& t, size_t righe, Diagnostica& diag) {
    std::string dove = Diagnostica::luogo(t.nome, 1, 1, "numero di righe");
    if (t.righe.size() < 2 || senzaSpazi(t.righe[1]).empty()) {
        diag.avviso(Diagnostica::luogo(t.nome, 1), "intestazione vuota, lette " +
                                                       std::to_string(righe) + " righe");
        return std::nullopt;
    }
    auto campi = dividiCampi(t.righe[1]);
    auto n = leggiIntero(campi.empty() ? std::string() : campi[0]);
    if (!n) {
        diag.avviso(dove, "'" + (campi.empty() ? std::string() : campi[0]) +
                              "' non è un numero intero, lette " + std::to_string(righe) +
                              " righe");
        return std::nullopt;
    }
    return n;
}

void confrontaConteggio(const Tabella& t, std::optional<long long> dichiarate, size_t presenti,
                        Diagnostica& diag) {
    if (dichiarate && *dichiarate != static_cast<long long>(presenti))
        diag.avviso(Diagnostica::luogo(t.nome, 1, 1, "numero di righe"),
                    "l'intestazione dichiara " + std::to_string(*dichiarate) +
                        " righe, ce ne sono " + std::to_string(presenti));
}

fs::path cartellaDa(const std::string& riga, const fs::path& base) {
    std::string t(senzaSpazi(riga));
    if (t.empty() || t == "\\" || t == "/" || t == ".") return base;
    for (char& c : t)
        if (c == '\\') c = '/';
    fs::path p(t);
    return p.is_absolute() ? p : base / p;
}

bool nessuno(std::string_view t) { return t.empty() || t == "none"; }

void leggiNodi(const Tabella& t, Rete& rete, Diagnostica& diag, std::map<std::string, int>& indice) {
    auto righe = righeDati(t);
    confrontaConteggio(t, controllaIntestazione(t, righe.size(), diag), righe.size(), diag);
    for (int n : righe) {
        Riga r{t.nome, n, dividiCampi(t.righe[n]), diag};
        if (!r.almeno(4)) continue;
        Nodo nodo;
        nodo.numero = r.testo(1);
        if (nodo.numero.empty()) {
            r.errore(1, "numero del nodo", "campo vuoto");
            continue;
        }
        bool xVuoto = r.testo(2).empty(), yVuoto = r.testo(3).empty();
        if (!xVuoto) {
            if (auto x = r.numero(2, "x")) nodo.xKm = *x;
        }
        if (!yVuoto) {
            if (auto y = r.numero(3, "y")) nodo.yKm = *y;
        }
        nodo.coordinate = !xVuoto && !yVuoto;
        if (r.testo(4).empty()) {
            diag.avviso(r.dove(4, "tipo"), "tipo vuoto, il nodo " + nodo.numero +
                                               " è considerato intermedio");
        } else if (auto tipo = r.intero(4, "tipo")) {
            if (*tipo < 1 || *tipo > 4)
                r.errore(4, "tipo", "il tipo " + std::to_string(*tipo) + " non è tra 1 e 4");
            else
                nodo.tipo = static_cast<int>(*tipo);
        }
        if (!r.ok) continue;
        if (indice.count(nodo.numero)) {
            r.errore(1, "numero del nodo", "il nodo " + nodo.numero + " compare due volte");
            continue;
        }
        indice[nodo.numero] = static_cast<int>(rete.nodi.size());
        rete.nodi.push_back(nodo);
    }
}

void leggiSemafori(const Tabella& t, Rete& rete, Diagnostica& diag,
                   std::map<long long, int>& indice) {
    auto righe = righeDati(t);
    auto dichiarate = controllaIntestazione(t, righe.size(), diag);
    // "non ci sono semafori" writes a zero header and may leave typed rows below it.
    if (dichiarate && *dichiarate == 0) {
        if (!righe.empty())
            diag.avviso(Diagnostica::luogo(t.nome, 1), "l'intestazione dice che non ci sono semafori: " +
                                                           std::to_string(righe.size()) +
                                                           " righe ignorate");
        return;
    }
    confrontaConteggio(t, dichiarate, righe.size(), diag);
    for (int n : righe) {
        // Typed by hand: runs of tabs or blanks are one separator.
        std::vector<std::string> campi;
        for (auto& c : dividiCampi(t.righe[n]))
            if (!c.empty()) campi.push_back(c);
        Riga r{t.nome, n, std::move(campi), diag};
        if (!r.almeno(4)) continue;
        Semaforo s;
        auto numero = r.intero(1, "numero del semaforo");
        auto ciclo = r.numero(2, "ciclo");
        auto sfas = r.numero(3, "sfasamento");
        double somma = 0;
        for (int c = 4; c <= static_cast<int>(r.campi.size()); ++c) {
            auto g = r.numero(c, "verde della fase " + std::to_string(c - 3));
            if (!g) continue;
            if (*g <= 0) r.errore(c, "verde della fase " + std::to_string(c - 3), "deve essere maggiore di 0");
            s.verdi.push_back(*g);
            somma += *g;
        }
        if (!r.ok) continue;
        s.numero = *numero;
        s.ciclo = *ciclo;
        s.sfasamento = *sfas;
        if (s.numero <= 0) {
            r.errore(1, "numero del semaforo", "deve essere maggiore di 0");
            continue;
        }
        if (s.ciclo <= 0) {
            r.errore(2, "ciclo", "deve essere maggiore di 0");
            continue;
        }
        if (somma > s.ciclo + 1e-9) {
            r.errore(2, "ciclo", "il ciclo (" + numeroTesto(s.ciclo) +
                                     " s) è minore della somma dei verdi (" + numeroTesto(somma) +
                                     " s)");
            continue;
        }
        if (indice.count(s.numero)) {
            r.errore(1, "numero del semaforo", "il semaforo " + std::to_string(s.numero) +
                                                   " compare due volte");
            continue;
        }
        indice[s.numero] = static_cast<int>(rete.semafori.size());
        rete.semafori.push_back(std::move(s));
    }
}

void leggiArchi(const Tabella& t, Rete& rete, Diagnostica& diag,
                const std::map<std::string, int>& nodi, const std::map<long long, int>& semafori,
                std::map<std::string, int>& indice) {
    auto righe = righeDati(t);
    confrontaConteggio(t, controllaIntestazione(t, righe.size(), diag), righe.size(), diag);
    for (int n : righe) {
        Riga r{t.nome, n, dividiCampi(t.righe[n]), diag};
        if (!r.almeno(10)) continue;
        Arco a;
        a.riga = n;
        a.numero = r.testo(1);
        if (a.numero.empty()) {
            r.errore(1, "numero dell'arco", "campo vuoto");
            continue;
        }
        a.da = indiceNodo(r, nodi, 2, "nodo iniziale");
        a.a = indiceNodo(r, nodi, 3, "nodo finale");
        std::optional<double> lung;
        if (!r.testo(4).empty()) lung = r.numero(4, "lunghezza");
        auto vf = r.numero(5, "velocità libera");
        auto cap = r.numero(6, "capacità");
        auto corsie = r.intero(7, "corsie");
        auto vc = r.numero(9, "velocità a capacità", true);
        auto kj = r.numero(10, "densità di congestione", true);
        auto sem = r.intero(16, "semaforo", 0);
        auto f1 = r.intero(17, "prima fase", 0);
        auto f2 = r.intero(18, "seconda fase", 0);
        if (!r.ok) continue;

        if (a.da == a.a) r.errore(3, "nodo finale", "l'arco inizia e finisce nello stesso nodo");
        if (*vf <= 0) r.errore(5, "velocità libera", "deve essere maggiore di 0");
        if (*cap <= 0) r.errore(6, "capacità", "deve essere maggiore di 0");
        if (*corsie < 1 || *corsie > 16) r.errore(7, "corsie", "deve essere tra 1 e 16");
        if (*vc <= 0) r.errore(9, "velocità a capacità", "deve essere maggiore di 0");
        else if (*vf > 0 && *vc >= *vf)
            r.errore(9, "velocità a capacità", "deve essere minore della velocità libera");
        if (*kj <= 0) r.errore(10, "densità di congestione", "deve essere maggiore di 0");
        if (lung && *lung <= 0) r.errore(4, "lunghezza", "deve essere maggiore di 0");
        if (!r.ok) continue;

        a.vfKmh = *vf;
        a.capacitaOra = *cap;
        a.corsie = static_cast<int>(*corsie);
        a.vcKmh = *vc;
        a.kjKm = *kj;
        if (lung) {
            a.lunghezzaKm = *lung;
        } else {
            const Nodo &p = rete.nodi[a.da], &q = rete.nodi[a.a];
            if (!p.coordinate || !q.coordinate) {
                r.errore(4, "lunghezza", "campo vuoto e coordinate dei nodi mancanti");
                continue;
            }
            a.lunghezzaKm = std::hypot(q.xKm - p.xKm, q.yKm - p.yKm);
            if (a.lunghezzaKm <= 0) {
                r.errore(4, "lunghezza", "campo vuoto e nodi nello stesso punto");
                continue;
            }
            diag.avviso(r.dove(4, "lunghezza"),
                        "campo vuoto, presa la distanza tra i nodi: " + numeroTesto(a.lunghezzaKm) +
                            " km");
        }

        // Van Aerde: spacing must grow with speed everywhere on [0, vf), which holds exactly
        // when it grows at standstill: c2/vf^2 + c3 > 0.
        double kvc2 = a.kjKm * a.vcKmh * a.vcKmh;
        double c2 = a.vfKmh * (a.vfKmh - a.vcKmh) * (a.vfKmh - a.vcKmh) / kvc2;
        double c3 = 1.0 / a.capacitaOra - a.vfKmh / kvc2;
        double pendenza = c2 / (a.vfKmh * a.vfKmh) + c3;
        if (pendenza <= 0) {
            r.errore(10, "densità di congestione",
                     "arco " + a.numero +
                         ": parametri non validi per il modello di Van Aerde, la distanza tra i "
                         "veicoli non cresce con la velocità (c2/vf² + c3 = " +
                         numeroTesto(pendenza) + " h)");
            continue;
        }
        if (1000.0 / a.kjKm < 6.5)
            diag.avviso(r.dove(10, "densità di congestione"),
                        "arco " + a.numero + ": distanza a veicoli fermi di " +
                            numeroTesto(std::round(10000.0 / a.kjKm) / 10) +
                            " m, minore di 6.5 m");

        a.semaforo = -1;
        if (*sem != 0) {
            auto it = semafori.find(*sem);
            if (it == semafori.end()) {
                r.errore(16, "semaforo", "il semaforo " + std::to_string(*sem) +
                                             " non è nel file dei semafori");
                continue;
            }
            a.semaforo = it->second;
            int fasi = static_cast<int>(rete.semafori[a.semaforo].verdi.size());
            for (auto [campo, f] : {std::pair{17, *f1}, std::pair{18, *f2}})
                if (f < 0 || f > fasi)
                    r.errore(campo, campo == 17 ? "prima fase" : "seconda fase",
                             "il semaforo " + std::to_string(*sem) + " ha " +
                                 std::to_string(fasi) + " fasi");
            if (*f1 == 0 && *f2 == 0)
                r.errore(17, "prima fase", "arco con semaforo ma senza fasi di verde");
            if (!r.ok) continue;
            a.fase1 = static_cast<int>(*f1);
            a.fase2 = static_cast<int>(*f2);
        } else if (*f1 != 0 || *f2 != 0) {
            diag.avviso(r.dove(17, "prima fase"), "arco " + a.numero +
                                                      " senza semaforo: fasi ignorate");
        }
        const std::string& proibiti = r.testo(19);
        for (size_t k = 0; k < proibiti.size() && k < 32; ++k)
            if (proibiti[k] == '1') a.proibiti |= 1u << k;
        a.sorvegliato = !r.testo(20).empty() && r.testo(20)[0] == '1';

        if (indice.count(a.numero)) {
            r.errore(1, "numero dell'arco", "l'arco " + a.numero + " compare due volte");
            continue;
        }
        indice[a.numero] = static_cast<int>(rete.archi.size());
        rete.archi.push_back(a);
    }
}

void leggiOD(const Tabella& t, Rete& rete, Diagnostica& diag,
             const std::map<std::string, int>& nodi) {
    auto righe = righeDati(t);
    confrontaConteggio(t, controllaIntestazione(t, righe.size(), diag), righe.size(), diag);
    for (int n : righe) {
        Riga r{t.nome, n, dividiCampi(t.righe[n]), diag};
        if (!r.almeno(7)) continue;
        RigaOD o;
        o.riga = n;
        o.numero = r.testo(1);
        o.origine = indiceNodo(r, nodi, 2, "origine");
        o.destinazione = indiceNodo(r, nodi, 3, "destinazione");
        auto flusso = r.numero(4, "flusso");
        auto classe = r.intero(5, "classe di veicolo", 1);
        auto inizio = r.numero(6, "istante iniziale");
        auto fine = r.numero(7, "istante finale");
        if (!r.ok) continue;
        if (*flusso < 0) r.errore(4, "flusso", "deve essere maggiore o uguale a 0");
        if (*fine < *inizio) r.errore(7, "istante finale", "precede l'istante iniziale");
        if (*classe < 1 || *classe > kClassi)
            r.errore(5, "classe di veicolo", "la classe " + std::to_string(*classe) +
                                                 " non esiste: 1 auto, 2 mezzo pesante");
        if (!r.ok) continue;
        o.flusso = *flusso;
        o.classe = static_cast<int>(*classe);
        o.inizio = *inizio;
        o.fine = *fine;
        const Nodo& no = rete.nodi[o.origine];
        const Nodo& nd = rete.nodi[o.destinazione];
        if (no.tipo == 2 || no.tipo == 4)
            diag.avviso(r.dove(2, "origine"), "il nodo " + no.numero + " non è di tipo origine");
        if (nd.tipo == 3 || nd.tipo == 4)
            diag.avviso(r.dove(3, "destinazione"),
                        "il nodo " + nd.numero + " non è di tipo destinazione");
        rete.od.push_back(o);
    }
}

void leggiIncidenti(const Tabella& t, Rete& rete, Diagnostica& diag,
                    const std::map<std::string, int>& archi) {
    auto righe = righeDati(t);
    auto dichiarate = controllaIntestazione(t, righe.size(), diag);
    // "non ci sono incidenti" writes "0" and keeps the rows already generated.
    if (dichiarate && *dichiarate == 0) {
        if (!righe.empty())
            diag.avviso(Diagnostica::luogo(t.nome, 1), "l'intestazione dice che non ci sono incidenti: " +
                                                           std::to_string(righe.size()) +
                                                           " righe ignorate");
        return;
    }
    confrontaConteggio(t, dichiarate, righe.size(), diag);
    for (int n : righe) {
        Riga r{t.nome, n, dividiCampi(t.righe[n]), diag};
        if (!r.almeno(5)) continue;
        Incidente inc;
        inc.numero = r.testo(1);
        const std::string& arco = r.testo(2);
        if (arco.empty()) {
            r.errore(2, "arco", "campo vuoto");
        } else if (auto it = archi.find(arco); it == archi.end()) {
            r.errore(2, "arco", "l'arco " + arco + " non è nel file degli archi");
        } else {
            inc.arco = it->second;
        }
        auto corsie = r.intero(3, "corsie bloccate");
        auto inizio = r.numero(4, "inizio");
        auto fine = r.numero(5, "fine");
        if (!r.ok) continue;
        if (*corsie < 0) r.errore(3, "corsie bloccate", "deve essere maggiore o uguale a 0");
        if (*fine <= *inizio) r.errore(5, "fine", "non segue l'inizio");
        if (!r.ok) continue;
        if (*corsie == 0) {
            diag.avviso(r.dove(3, "corsie bloccate"), "nessuna corsia bloccata: incidente ignorato");
            continue;
        }
        inc.corsie = static_cast<int>(*corsie);
        if (inc.corsie > rete.archi[inc.arco].corsie) {
            diag.avviso(r.dove(3, "corsie bloccate"),
                        "l'arco " + arco + " ha " + std::to_string(rete.archi[inc.arco].corsie) +
                            " corsie: sono bloccate tutte");
            inc.corsie = rete.archi[inc.arco].corsie;
        }
        inc.inizio = *inizio;
        inc.fine = *fine;
        rete.incidenti.push_back(inc);
    }
}

}  // namespace

void leggiRete(const fs::path& master, Rete& rete, Diagnostica& diag) {
    const std::string nomeMaster = master.filename().string();
    fs::path base = master.parent_path();
    if (base.empty()) base = ".";
    rete.rapporto = base / rete.nomeRapporto;

    std::vector<std::string> righe;
    std::string err;
    if (!leggiRighe(master, righe, err)) {
        diag.errore(nomeMaster, "impossibile aprire il file " + master.string() + " (" + err + ")");
        return;
    }
    rete.fileLetti.push_back(nomeMaster);
    auto riga = [&](int i) { return i < static_cast<int>(righe.size()) ? righe[i] : std::string(); };

    // The report line first: every later fault must still reach the report.
    fs::path cartOut = cartellaDa(riga(3), base);
    if (righe.size() > 13) {
        std::string nome(senzaSpazi(righe[13]));
        if (nome == "none") {
            rete.rapporto.clear();
            rete.nomeRapporto = "none";
        } else if (!nome.empty()) {
            rete.nomeRapporto = nome;
            rete.rapporto = cartOut / nome;
        } else {
            rete.rapporto = cartOut / rete.nomeRapporto;
        }
    } else {
        rete.rapporto = cartOut / rete.nomeRapporto;
        diag.avviso(Diagnostica::luogo(nomeMaster, 13), "manca il nome del rapporto, scritto in " +
                                                            rete.nomeRapporto);
    }

    if (righe.size() < 9) {
        diag.errore(Diagnostica::luogo(nomeMaster, static_cast<int>(righe.size())),
                    "il file ha " + std::to_string(righe.size()) +
                        " righe, ne servono almeno 9 (titolo, parametri, cartelle e cinque file)");
        return;
    }
    rete.titolo = riga(0);

    Riga parametri{nomeMaster, 1, dividiCampi(riga(1)), diag};
    if (parametri.almeno(2)) {
        auto durata = parametri.numero(1, "durata");
        auto intervallo = parametri.numero(2, "intervallo");
        auto seme = parametri.intero(3, "seme", 0);
        auto scelta = parametri.intero(4, "scelta del percorso", 1);
        if (durata && *durata <= 0) parametri.errore(1, "durata", "deve essere maggiore di 0");
        if (intervallo && *intervallo <= 0)
            parametri.errore(2, "intervallo", "deve essere maggiore di 0");
        if (seme && *seme < 0) parametri.errore(3, "seme", "deve essere maggiore o uguale a 0");
        if (scelta && *scelta != 0 && *scelta != 1)
            parametri.errore(4, "scelta del percorso", "deve essere 0 o 1");
        if (parametri.ok) {
            rete.durata = *durata;
            rete.intervallo = *intervallo;
            rete.seme = static_cast<std::uint64_t>(*seme);
            rete.scelta = static_cast<int>(*scelta);
            if (rete.durata > 30 * 86400.0)
                parametri.errore(1, "durata", "oltre 30 giorni");
        }
    }

    fs::path cartIn = cartellaDa(riga(2), base);
    auto nomeFile = [&](int i) { return std::string(senzaSpazi(riga(i))); };
    std::string fNodi = nomeFile(4), fArchi = nomeFile(5), fSem = nomeFile(6), fOD = nomeFile(7),
                fInc = nomeFile(8);
    rete.fileOD = fOD;
    for (auto [i, nome] : {std::pair{4, &fNodi}, std::pair{5, &fArchi}, std::pair{7, &fOD}})
        if (nessuno(*nome)) diag.errore(Diagnostica::luogo(nomeMaster, i), "manca il nome del file");

    Tabella tNodi, tArchi, tSem, tOD, tInc;
    bool okNodi = !nessuno(fNodi) && apriTabella(cartIn, fNodi, tNodi, diag, rete.fileLetti);
    bool okArchi = !nessuno(fArchi) && apriTabella(cartIn, fArchi, tArchi, diag, rete.fileLetti);
    bool okSem = !nessuno(fSem) && apriTabella(cartIn, fSem, tSem, diag, rete.fileLetti);
    bool okOD = !nessuno(fOD) && apriTabella(cartIn, fOD, tOD, diag, rete.fileLetti);
    bool okInc = !nessuno(fInc) && apriTabella(cartIn, fInc, tInc, diag, rete.fileLetti);

    // Each table is read as far as its references allow, so one run lists as many faults as it can.
    std::map<std::string, int> iNodi, iArchi;
    std::map<long long, int> iSem;
    if (okNodi) leggiNodi(tNodi, rete, diag, iNodi);
    if (okSem) leggiSemafori(tSem, rete, diag, iSem);
    if (okArchi && okNodi) leggiArchi(tArchi, rete, diag, iNodi, iSem, iArchi);
    if (okOD && okNodi) leggiOD(tOD, rete, diag, iNodi);
    if (okInc && okArchi) leggiIncidenti(tInc, rete, diag, iArchi);
}

}  // namespace intgrats
