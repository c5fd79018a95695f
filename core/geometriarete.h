#pragma once
// Where the network document puts nodes and arcs, read in one pass over its whole text by the
// document's own record rules (marker lines, fixed offsets, the last node record of a number
// wins). A record that cannot be placed is named in `scartate` instead of stopping the pass.
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

struct ArcoDocumento {
    QString numero, iniziale, finale;
};

struct GeometriaRete {
    QHash<QString, QPoint> nodi;  // node number → drawing pixels
    std::vector<ArcoDocumento> archi;
    QStringList scartate;
};

GeometriaRete leggiGeometria(QStringView testoDocumento);
