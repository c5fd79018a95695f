#pragma once
// What the results map needs of each arc that the report does not carry: free speed, capacity
// and jam density per lane, and the lanes, read from the link buffer's rows by arc number.
#include <QHash>
#include <QString>
#include <QStringView>

struct ParametriArco {
    double velocitaLibera = 0;      // km/h
    double capacita = 0;            // veic/h per lane
    double densitaCongestione = 0;  // veic/km per lane
    int corsie = 0;
};

// Rows as "2. Memorizza Arco" writes them (fields 1, 5, 6, 7 and 10), numbers with "," or "."
// and field 10 with a thousands separator. Lines that are no such row (title, header, a damaged
// row) are passed over. A missing or unreadable field 10 is derived as the row's maker does,
// e·c / (v/2).
QHash<QString, ParametriArco> leggiParametriArchi(QStringView testoArchi);

// Field 10's reading: "2.175", "2,175" and "2 175" are 2175; a text that is not grouped in
// threes is read as a plain number.
bool numeroRaggruppato(QStringView t, double& valore);
