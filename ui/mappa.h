#pragma once
// "Mappa dei risultati": the report shown on the network, arcs coloured by a chosen measure,
// interval by interval, with one arc's series as a chart under the map.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QSlider>
#include <QSplitter>
#include <memory>

#include "dialogo.h"
#include "modellomappa.h"

class SuperficieMappa;
class GraficoArco;

class TMappaRisultati : public FinestraSecondaria {
    Q_OBJECT
  public:
    // The report as the results buffer holds it, the network document's and the link buffer's
    // texts, and the main drawing's background picture (null for none).
    TMappaRisultati(const QString& rapporto, const QString& documento, const QString& archi,
                    const QImage& sfondo);
    // The same with the report already read, e.g. straight from the results buffer's lines.
    TMappaRisultati(RapportoLetto rapporto, const QString& documento, const QString& archi,
                    const QImage& sfondo);
    ~TMappaRisultati() override;

    void SalvaImmagineClick();
    const ModelloMappa& modello() const { return *modello_; }

    QComboBox* misura;
    QSlider* intervallo;
    QLabel* testoIntervallo;
    QPushButton* SalvaImmagine;
    QSplitter* divisore;
    SuperficieMappa* mappa;
    GraficoArco* grafico = nullptr;  // under the map from the first click on an arc
    QLabel* note;
    QFileDialog* DialogoSalvaImmagine = nullptr;

  private:
    void cambiaPosizione(int posizione);
    void mostraGrafico(int arco);
    std::unique_ptr<ModelloMappa> modello_;
};
