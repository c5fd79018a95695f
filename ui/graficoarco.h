#pragma once
// One arc's series over the run: flow, speed, density and queue against the time of day, each
// on its own axis, with the interval that the map shows marked.
#include <QChartView>
#include <vector>

class ModelloMappa;
class QLineSeries;
class QValueAxis;

class GraficoArco : public QChartView {
    Q_OBJECT
  public:
    explicit GraficoArco(QWidget* genitore);
    void mostra(const ModelloMappa& modello, int arco);
    void segnaPosizione(const ModelloMappa& modello, int posizione);
    int arco() const { return arco_; }

    // The first stretch of each series as shown, for the tests: flow, speed, density, queue.
    QLineSeries* serie(int i) const { return serie_[i]; }

  private:
    QLineSeries* serie_[4];                     // the first stretch of each, named in the legend
    std::vector<QLineSeries*> altriTratti_[4];  // the stretches after a gap
    QValueAxis* assi_[4];
    QValueAxis* tempo_;
    QLineSeries* segno_;
    int arco_ = -1;
};
