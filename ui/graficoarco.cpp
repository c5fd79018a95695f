#include "graficoarco.h"

#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>

#include "aspetto.h"
#include "modellomappa.h"

namespace {

struct Grandezza {
    const char* nome;
    const char* unita;  // the axis title: short, the colour says which series it measures
    QColor colore;
    Qt::Alignment lato;
    float ValoriArco::*campo;
};

const Grandezza Grandezze[4] = {
    {"flusso (veic/h)", "veic/h", QColor(0, 90, 200), Qt::AlignLeft, &ValoriArco::flusso},
    {"velocità (km/h)", "km/h", QColor(0, 150, 60), Qt::AlignRight, &ValoriArco::velocita},
    {"densità (veic/km)", "veic/km", QColor(230, 120, 0), Qt::AlignLeft, &ValoriArco::densita},
    {"coda massima (veicoli)", "veicoli", QColor(200, 0, 40), Qt::AlignRight, &ValoriArco::coda},
};

}  // namespace

GraficoArco::GraficoArco(QWidget* genitore) : QChartView(genitore) {
    setObjectName(QStringLiteral("graficoArco"));
    setRenderHint(QPainter::Antialiasing);
    auto* grafico = new QChart;
    grafico->setFont(carattere(QStringLiteral("Tahoma"), 11));
    grafico->setTitleFont(carattere(QStringLiteral("Tahoma"), 12, true));
    grafico->legend()->setAlignment(Qt::AlignTop);
    grafico->legend()->setFont(carattere(QStringLiteral("Tahoma"), 11));
    grafico->setMargins(QMargins(4, 2, 4, 2));
    tempo_ = new QValueAxis;
    tempo_->setTitleText(QStringLiteral("tempo dall'inizio (min)"));
    tempo_->setLabelFormat(QStringLiteral("%.0f"));
    grafico->addAxis(tempo_, Qt::AlignBottom);
    for (int i = 0; i < 4; ++i) {
        serie_[i] = new QLineSeries;
        serie_[i]->setName(QString::fromUtf8(Grandezze[i].nome));
        serie_[i]->setPen(QPen(Grandezze[i].colore, 2));
        grafico->addSeries(serie_[i]);
        assi_[i] = new QValueAxis;
        assi_[i]->setTitleText(QString::fromUtf8(Grandezze[i].unita));
        assi_[i]->setLinePenColor(Grandezze[i].colore);
        assi_[i]->setLabelsColor(Grandezze[i].colore);
        assi_[i]->setTitleBrush(Grandezze[i].colore);
        assi_[i]->setLabelFormat(QStringLiteral("%.0f"));
        assi_[i]->setGridLineVisible(i == 0);
        grafico->addAxis(assi_[i], Grandezze[i].lato);
        serie_[i]->attachAxis(tempo_);
        serie_[i]->attachAxis(assi_[i]);
    }
    segno_ = new QLineSeries;
    segno_->setName(QStringLiteral("intervallo sulla mappa"));
    segno_->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    grafico->addSeries(segno_);
    segno_->attachAxis(tempo_);
    segno_->attachAxis(assi_[0]);
    setChart(grafico);
}

void GraficoArco::mostra(const ModelloMappa& modello, int arco) {
    arco_ = arco;
    const ArcoMappa& a = modello.archi()[size_t(arco)];
    const auto& intervalli = modello.rapporto().intervalli;
    double fine = 1;
    for (int i = 0; i < 4; ++i) {
        for (QLineSeries* s : altriTratti_[i]) {
            chart()->removeSeries(s);
            delete s;
        }
        altriTratti_[i].clear();
        // An interval without a value breaks the line rather than bridging it.
        QList<QList<QPointF>> tratti(1);
        double massimo = 0;
        for (int k = 0; k < int(intervalli.size()); ++k) {
            const float v = modello.valori(arco, k + 1).*Grandezze[i].campo;
            if (std::isnan(v)) {
                if (!tratti.last().isEmpty()) tratti.append(QList<QPointF>());
                continue;
            }
            // Each value holds over its whole interval.
            tratti.last() << QPointF(intervalli[size_t(k)].inizio / 60, v)
                          << QPointF(intervalli[size_t(k)].fine / 60, v);
            massimo = std::max(massimo, double(v));
        }
        serie_[i]->replace(tratti.first());
        for (qsizetype t = 1; t < tratti.size(); ++t) {
            if (tratti[t].isEmpty()) continue;
            auto* altro = new QLineSeries;
            altro->setPen(serie_[i]->pen());
            altro->replace(tratti[t]);
            chart()->addSeries(altro);
            altro->attachAxis(tempo_);
            altro->attachAxis(assi_[i]);
            for (QLegendMarker* m : chart()->legend()->markers(altro)) m->setVisible(false);
            altriTratti_[i].push_back(altro);
        }
        assi_[i]->setRange(0, massimo > 0 ? massimo * 1.1 : 1);
        assi_[i]->applyNiceNumbers();
    }
    if (!intervalli.empty()) fine = intervalli.back().fine / 60;
    tempo_->setRange(intervalli.empty() ? 0 : intervalli.front().inizio / 60, fine);
    QString titolo = QStringLiteral("Arco %1: da %2 a %3").arg(a.numero, a.iniziale, a.finale);
    if (a.rapporto < 0)
        titolo += QStringLiteral(" (non compare nel rapporto)");
    else if (!modello.rapporto().haSerie(a.rapporto))
        titolo += QStringLiteral(" (nessuna serie per intervallo)");
    chart()->setTitle(titolo);
}

void GraficoArco::segnaPosizione(const ModelloMappa& modello, int posizione) {
    if (modello.tuttaLaSimulazione(posizione) ||
        posizione > int(modello.rapporto().intervalli.size())) {
        segno_->clear();
        return;
    }
    const auto& iv = modello.rapporto().intervalli[size_t(posizione - 1)];
    const double x = (iv.inizio + iv.fine) / 2 / 60;
    segno_->replace({QPointF(x, 0), QPointF(x, assi_[0]->max())});
}
