#pragma once
// The program's eight windows, created once at start-up in this order and kept until the end.
class TMenuGEN;
class TContenitoreFile;
class TFnodi;
class Tsemafori;
class Tincidenti;
class TRisultati;
class Tnuova;
class Tinformazioni;

struct Finestre {
    TMenuGEN* MenuGEN = nullptr;
    TContenitoreFile* ContenitoreFile = nullptr;
    TFnodi* Fnodi = nullptr;
    Tsemafori* semafori = nullptr;
    Tincidenti* incidenti = nullptr;
    TRisultati* Risultati = nullptr;
    Tnuova* nuova = nullptr;
    Tinformazioni* informazioni = nullptr;
};

// Creates the eight windows without showing any; later calls return the same windows.
Finestre& CreaFinestre();
// The windows made by CreaFinestre, reachable from every window.
Finestre& finestre();
// Destroys them (tests that want a fresh program call this, then CreaFinestre again).
void DistruggiFinestre();
