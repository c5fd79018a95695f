#pragma once
// Where the node records of a document stand: the line of every "---NODO---" marker, and for
// each node number the markers whose next line carries it, in line order. It follows every
// change of the text as the buffer reports it, typed edits included, so that a look-up reads the
// records it needs and never scans the document.
#include <QHash>
#include <QString>
#include <vector>

#include "elencorighe.h"

class IndiceNodi {
  public:
    explicit IndiceNodi(const ElencoRighe& testo) : testo_(testo) {}

    // The marker lines of the records numbered alike, ascending; valid until the text changes.
    class Righe {
      public:
        size_t size() const { return slot_ ? slot_->size() : 0; }
        int operator[](size_t k) const { return (*riga_)[size_t((*slot_)[k])]; }

      private:
        friend class IndiceNodi;
        const std::vector<int>* slot_ = nullptr;
        const std::vector<int>* riga_ = nullptr;
    };

    // Marker lines, ascending: all of them, or those of the records numbered `numero`.
    std::vector<int> marcatori() const;
    Righe marcatoriDi(const QString& numero) const;

    // The pieces [da, da + tolti) became [da, da + aggiunti).
    void cambiate(int da, int tolti, int aggiunti);

  private:
    void azzera() const;
    void costruisci() const;
    void aggiungi(int riga) const;
    int primoDa(int riga) const;  // position in ordine_ of the first marker at or after riga

    const ElencoRighe& testo_;
    // Built on first use after a change too large to follow line by line.
    mutable bool valido_ = false;
    // One slot per marker: its line and the number it was filed under. Slots do not move, so a
    // shift of the lines below an edit touches each line once and no list of numbers.
    mutable std::vector<int> riga_;
    mutable std::vector<QString> numero_;
    mutable std::vector<int> liberi_;
    mutable std::vector<int> ordine_;                     // slots by line
    mutable QHash<QString, std::vector<int>> perNumero_;  // slots by line, per number
};
