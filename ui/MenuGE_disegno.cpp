// The drawing: glyphs, full redraws, the background picture and the saved picture.
#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>

#include "MenuGE.h"
#include "dialoghifile.h"
#include "errore.h"
#include "geometria.h"
#include "superficiedisegno.h"
#include "testofile.h"

namespace {
const QColor Bianco{255, 255, 255}, Nero{0, 0, 0}, Blu{0, 0, 255}, BluMarina{0, 0, 128};
}

void TMenuGEN::PulisciDisegno() {
    // A picture wider than the window (an imported town's) would keep its far parts: a new one.
    if (disegno->haImmagine() && !QRect(QPoint(0, 0), size()).contains(disegno->immagine().rect()))
        disegno->sostituisciImmagine({});
    disegno->impostaPennello(Bianco);
    // The client area's size from the picture's corner: the visible surface lies inside it.
    disegno->riempi(QRect(QPoint(0, 0), size()));
    disegno->impostaSfondo({});
}

void TMenuGEN::DisegnaDiscoNodo(int x, int y) {
    disegno->impostaPennello(Bianco);
    disegno->impostaPenna(Nero);
    disegno->ellisse(Glifi::discoNodo({x, y}));
}

void TMenuGEN::DisegnaEtichettaNodo(int x, int y, const QString& n) {
    disegno->testo(Glifi::angoloEtichetta({x, y}), n);
}

void TMenuGEN::DisegnaNodo(int x, int y, const QString& n) {
    DisegnaDiscoNodo(x, y);
    DisegnaEtichettaNodo(x, y, n);
}

void TMenuGEN::DisegnaArco(int sx, int sy, int ex, int ey) {
    disegno->impostaPenna(Blu);
    disegno->linea({sx, sy}, {ex, ey});
    CalcolaMarcatore(ex, ey, sx, sy, Glifi::DistanzaMarcatore, disegno->marcatore);
    disegno->impostaPennello(BluMarina);
    disegno->ellisse(Glifi::puntoDirezione(disegno->marcatore));
}

void TMenuGEN::DisegnaRete() {
    SuperficieDisegno::Lotto lotto(*disegno);
    documento().perOgniArcoConEstremi(
        [this](QPoint s, QPoint e) { DisegnaArco(s.x(), s.y(), e.x(), e.y()); });
    documento().perOgniNodo([this](const QString& n, QPoint p) { DisegnaNodo(p.x(), p.y(), n); });
}

void TMenuGEN::CaricaSfondoClick() {
    const QString percorso = chiediFile(DialogoSfondo);
    if (percorso.isEmpty()) return;
    static const QStringList formati = {QStringLiteral("bmp"), QStringLiteral("png"),
                                        QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("gif")};
    const QString estensione = QFileInfo(percorso).suffix();
    if (!formati.contains(estensione.toLower()))
        throw Errore(QStringLiteral("Unknown picture file extension (.%1)").arg(estensione));
    const QByteArray byte = TestoFile::leggiByte(percorso);
    QImage img = QImage::fromData(byte, estensione.toLower().toLatin1().constData());
    if (img.isNull()) throw Errore(QStringLiteral("Bitmap image is not valid"));
    // Any map becomes a raster that the network can be drawn on.
    disegno->sostituisciImmagine(img.convertToFormat(QImage::Format_RGB32));
    disegno->impostaSfondo(disegno->immagine());  // shared until the redraw paints on it
    if (documento().testo().Count() > 5) {
        disegno->marcatore = QPoint(0, 0);
        DisegnaRete();
    }
}

void TMenuGEN::SalvaDisegnoClick() {
    const QString percorso = chiediFile(DialogoSalvaDisegno);
    if (percorso.isEmpty() || !disegno->haImmagine()) return;
    static const QStringList scrivibili = {QStringLiteral("png"), QStringLiteral("jpg"),
                                           QStringLiteral("jpeg"), QStringLiteral("bmp")};
    const QString estensione = QFileInfo(percorso).suffix().toLower();
    const QByteArray formato =
        scrivibili.contains(estensione) ? estensione.toLatin1() : QByteArrayLiteral("bmp");
    QByteArray byte;
    {
        QBuffer buffer(&byte);
        buffer.open(QIODevice::WriteOnly);
        disegno->immagine().save(&buffer, formato.constData());
    }
    TestoFile::scriviByte(percorso, byte);
}
