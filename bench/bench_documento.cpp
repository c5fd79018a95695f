// The redraw's arc pass on a city-sized network document: the indexed pass against the plain
// one-scan-per-arc look-up (timed on a sample of arcs and scaled up), and a look-up for one
// stored arc through the index kept by the document. --breve for a small city.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

#include "documentorete.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool breve = app.arguments().contains(QStringLiteral("--breve"));
    const int nodi = breve ? 2000 : 20000;
    const int archi = 2 * nodi;
    const int campione = breve ? 50 : 100;

    ElencoRighe testo;
    DocumentoRete doc(testo);
    QElapsedTimer t;
    t.start();
    doc.aggiungiBanner();
    doc.aggiungiRigheSimulazione({}, {}, QStringLiteral("3600"));
    QRandomGenerator caso(7);
    for (int n = 1; n <= nodi; ++n)
        doc.aggiungiNodo(QString::number(n), caso.bounded(2000), caso.bounded(2000));
    for (int a = 1; a <= archi; ++a)
        doc.aggiungiArco(a, QString::number(caso.bounded(1, nodi + 1)),
                         QString::number(caso.bounded(1, nodi + 1)));
    std::printf("documento: %d nodi, %d archi, %d righe, costruito in %lld ms\n", nodi, archi,
                testo.Count(), qint64(t.elapsed()));

    t.restart();
    qint64 somma = 0;
    doc.perOgniArcoConEstremi([&](QPoint a, QPoint b) { somma += a.x() + b.y(); });
    const qint64 indicizzato = t.elapsed();
    std::printf("passo indicizzato: %lld ms per %d archi (controllo %lld)\n", indicizzato, archi,
                somma);

    t.restart();
    QPoint inizio, fine;
    for (int k = 0; k < 1000; ++k)
        doc.cercaEstremi(QString::number(k % nodi + 1), QString::number((k * 7) % nodi + 1), inizio,
                         fine);
    std::printf("ricerca indicizzata dei due estremi: %.4f ms per arco\n",
                double(t.nsecsElapsed()) / 1e6 / 1000);

    // The plain look-up: every line of the document read for each arc.
    t.restart();
    int fatti = 0;
    doc.perOgniArco([&](const QString& da, const QString& a) {
        if (fatti++ >= campione) return;
        const int n = testo.Count();
        for (int i = 0; i < n; ++i) {
            if (testo.Strings(i) != Marcatori::Nodo) continue;
            const QString numero = testo.Strings(i + 1);
            if (numero == da)
                inizio = QPoint(testo.Strings(i + 3).toInt(), testo.Strings(i + 5).toInt());
            if (numero == a)
                fine = QPoint(testo.Strings(i + 3).toInt(), testo.Strings(i + 5).toInt());
        }
    });
    const double perArco = double(t.elapsed()) / campione;
    std::printf("una scansione per arco: %.2f ms per arco, stimati %.0f ms per %d archi\n", perArco,
                perArco * archi, archi);
    return 0;
}
