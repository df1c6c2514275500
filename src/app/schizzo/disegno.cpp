// The sketch's drawing: its facts fitted into the picture, north up, at a device pixel ratio.
#include "app/schizzo/schizzo.h"

#include "app/parole.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace schizzo {

namespace {

// A bounding box narrower than this, in metres, is widened to it, so that a line of one
// place still draws at a sensible scale.
constexpr double kEstensioneMinima = 20;

// Where the facts go in the picture: one scale for both axes, centred, north up.
struct Adattamento {
    double k = 1; // logical pixels per metre
    double cx = 0, cy = 0;
    double larghezza = 0, altezza = 0, margine = 0;

    // Scaled before they are subtracted, so that places absurdly far apart stay numbers.
    QPointF operator()(Punto p) const
    {
        return {larghezza / 2 + (p.x * k - cx * k), altezza / 2 - (p.y * k - cy * k)};
    }
};

Adattamento adatta(const Fatti &fatti, qreal scala)
{
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    const auto include = [&](Punto p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const std::vector<Punto> *linea :
         {&fatti.prima, &fatti.sostituito, &fatti.dopo, &fatti.gpx})
        std::for_each(linea->begin(), linea->end(), include);
    if (fatti.escluso)
        include(*fatti.escluso);
    for (const Nota &n : fatti.note)
        include(n.punto);
    for (const Giunzione &g : fatti.giunzioni) {
        include(g.strada);
        include(g.gpx);
    }
    Adattamento a;
    a.larghezza = std::round(kLarghezza * scala);
    a.altezza = std::round(kAltezza * scala);
    a.margine = kMargine * scala;
    if (!(x0 <= x1))
        return a;
    a.cx = x0 / 2 + x1 / 2;
    a.cy = y0 / 2 + y1 / 2;
    const double bw = std::max(2 * (x1 / 2 - x0 / 2), kEstensioneMinima);
    const double bh = std::max(2 * (y1 / 2 - y0 / 2), kEstensioneMinima);
    a.k = std::min((a.larghezza - 2 * a.margine) / bw, (a.altezza - 2 * a.margine) / bh);
    return a;
}

// The scale bar's length: a round length of at most a quarter of the picture's width.
double lunghezzaScala(const Adattamento &a)
{
    return lunghezzaTonda(a.larghezza / 4 / a.k);
}

// Douglas-Peucker: the points of `linea` kept so that none left out lies farther than
// kTolleranza logical pixels from the line kept; the ends always stay. Drawing costs by the
// point, and a straight road of thousands of points is two.
constexpr double kTolleranza = 0.25;

QPolygonF semplificata(const QPolygonF &linea)
{
    const qsizetype n = linea.size();
    if (n <= 2)
        return linea;
    std::vector<bool> tenuto(static_cast<std::size_t>(n), false);
    tenuto.front() = tenuto.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> da_fare{{0, n - 1}};
    while (!da_fare.empty()) {
        const auto [primo, ultimo] = da_fare.back();
        da_fare.pop_back();
        const QPointF a = linea[primo];
        const QPointF d = linea[ultimo] - a;
        const double lunghezza = std::sqrt(QPointF::dotProduct(d, d));
        double lontano = -1;
        qsizetype dove = -1;
        for (qsizetype i = primo + 1; i < ultimo; ++i) {
            const QPointF v = linea[i] - a;
            // The distance from the chord, or from its first end when the chord is a point.
            const double distanza = lunghezza > 0
                                        ? std::abs(d.x() * v.y() - d.y() * v.x()) / lunghezza
                                        : std::sqrt(QPointF::dotProduct(v, v));
            if (distanza > lontano) {
                lontano = distanza;
                dove = i;
            }
        }
        if (dove < 0 || lontano <= kTolleranza)
            continue;
        tenuto[static_cast<std::size_t>(dove)] = true;
        da_fare.push_back({primo, dove});
        da_fare.push_back({dove, ultimo});
    }
    QPolygonF risultato;
    for (qsizetype i = 0; i < n; ++i) {
        if (tenuto[static_cast<std::size_t>(i)])
            risultato << linea[i];
    }
    return risultato;
}

// A line in the picture's pixels, as few points as show it.
QPolygonF poligonale(const std::vector<Punto> &punti, const Adattamento &a)
{
    QPolygonF linea;
    linea.reserve(static_cast<qsizetype>(punti.size()));
    for (const Punto &p : punti)
        linea << a(p);
    return semplificata(linea);
}

// Strokes `linea` with the painter's pen in pieces of kPezzo segments: the rasteriser's cost
// grows faster than the points of one path, and pieces of a few dozen segments cost the
// least. A dashed pen carries its pattern on from one piece to the next.
constexpr qsizetype kPezzo = 32;

void traccia(QPainter &p, const QPolygonF &linea)
{
    QPen penna = p.pen();
    const double larghezza = penna.widthF();
    double percorso = 0;
    for (qsizetype i = 0; i + 1 < linea.size(); i += kPezzo) {
        const qsizetype punti = std::min(kPezzo + 1, linea.size() - i);
        if (penna.style() != Qt::SolidLine) {
            penna.setDashOffset(percorso / larghezza);
            p.setPen(penna);
        }
        p.drawPolyline(linea.constData() + i, static_cast<int>(punti));
        for (qsizetype j = i + 1; j < i + punti; ++j)
            percorso += QLineF(linea[j - 1], linea[j]).length();
    }
}

// A text with a white halo, so that it reads over the lines: the text drawn in white a pixel
// off in eight directions, then in its colour. Drawn as text, its glyphs come from the
// painter's cache.
void testoConAlone(QPainter &p, QPointF dove, const QString &testo, QRgb colore)
{
    p.setPen(QColor(kColoreSfondo));
    for (const QPointF scarto : {QPointF(-1, -1), QPointF(0, -1), QPointF(1, -1), QPointF(-1, 0),
                                 QPointF(1, 0), QPointF(-1, 1), QPointF(0, 1), QPointF(1, 1)})
        p.drawText(dove + scarto, testo);
    p.setPen(QColor(colore));
    p.drawText(dove, testo);
}

// A text's place beside a point, kept inside the picture.
QPointF accanto(QPainter &p, QPointF punto, const QString &testo, const Adattamento &a)
{
    const QRectF r = p.fontMetrics().boundingRect(testo);
    const double x = std::clamp(punto.x() + 7, 2.0, a.larghezza - r.width() - 2);
    const double y = std::clamp(punto.y() - 6, r.height(), a.altezza - 4);
    return {x, y};
}

} // namespace

double lunghezzaTonda(double massimo)
{
    if (!(massimo >= 1))
        return 1;
    // Nothing on Earth is farther apart than half its circumference.
    massimo = std::min(massimo, 1e7);
    const double potenza = std::pow(10.0, std::floor(std::log10(massimo)));
    for (const double fattore : {5.0, 2.0, 1.0}) {
        if (fattore * potenza <= massimo)
            return fattore * potenza;
    }
    return potenza;
}

QString testoScala(double metri)
{
    if (metri < 1000)
        return parole::numero(static_cast<std::int64_t>(std::llround(metri))) +
               QStringLiteral(" m");
    return parole::numero(static_cast<std::int64_t>(std::llround(metri / 1000))) +
           QStringLiteral(" km");
}

double metriDellaScala(const Fatti &fatti, qreal scala)
{
    return lunghezzaScala(adatta(fatti, scala));
}

QImage disegna(const Fatti &fatti, qreal dpr, qreal scala)
{
    const Adattamento a = adatta(fatti, scala);
    QImage immagine(QSize(static_cast<int>(std::lround(a.larghezza * dpr)),
                          static_cast<int>(std::lround(a.altezza * dpr))),
                    QImage::Format_ARGB32_Premultiplied);
    immagine.setDevicePixelRatio(dpr);
    immagine.fill(QColor(kColoreSfondo));
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scala;

    // The road kept, solid; the stretch replaced, thin and dashed; the GPX track over both.
    const QPen strada(QColor(kColoreStrada), 3 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(strada);
    traccia(p, poligonale(fatti.prima, a));
    traccia(p, poligonale(fatti.dopo, a));
    QPen tratteggio(QColor(kColoreSostituito), 2 * s, Qt::CustomDashLine, Qt::FlatCap);
    tratteggio.setDashPattern({3, 2.5});
    p.setPen(tratteggio);
    traccia(p, poligonale(fatti.sostituito, a));
    p.setPen(QPen(QColor(kColoreGpx), 3.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    traccia(p, poligonale(fatti.gpx, a));
    if (fatti.escluso) {
        // The first GPX point, left out: a hollow ring.
        p.setPen(QPen(QColor(kColoreGpx), 2 * s));
        p.setBrush(QColor(kColoreSfondo));
        p.drawEllipse(a(*fatti.escluso), 5 * s, 5 * s);
    }

    QFont carattere = p.font();
    carattere.setPixelSize(static_cast<int>(std::lround(12 * s)));
    carattere.setBold(true);
    p.setFont(carattere);

    // Each far junction: a segment with a bar across each end, and its length.
    for (const Giunzione &g : fatti.giunzioni) {
        const QPointF da = a(g.strada);
        const QPointF a_ = a(g.gpx);
        const QLineF segmento(da, a_);
        p.setPen(QPen(QColor(kColoreGiunzione), 2.5 * s, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(segmento);
        if (segmento.length() > 0) {
            QLineF normale = segmento.normalVector();
            normale.setLength(6 * s);
            const QPointF d = normale.p2() - normale.p1();
            p.drawLine(da - d, da + d);
            p.drawLine(a_ - d, a_ + d);
        }
        const QString testo = parole::testoDistanza(g.metri);
        testoConAlone(p, accanto(p, segmento.center(), testo, a), testo, kColoreGiunzione);
    }

    // The notes: a dark dot with a white rim, labelled with the note's number.
    for (const Nota &n : fatti.note) {
        p.setPen(QPen(QColor(kColoreSfondo), 1.5 * s));
        p.setBrush(QColor(kColoreNota));
        p.drawEllipse(a(n.punto), 5 * s, 5 * s);
    }
    for (const Nota &n : fatti.note)
        testoConAlone(p, accanto(p, a(n.punto), n.numero, a), n.numero, kColoreNota);

    // The scale bar at the bottom left, in the margin, with its length.
    const double metri = lunghezzaScala(a);
    const double y = a.altezza - a.margine / 2;
    const QPointF inizio(a.margine, y);
    const QPointF fine(a.margine + metri * a.k, y);
    // Its ticks stand inside its ends: from edge to edge it is as long as its label says.
    const double spessore = 2 * s;
    p.setPen(QPen(QColor(kColoreScala), spessore, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(inizio, fine);
    const QPointF dentro(spessore / 2, 0);
    const QPointF su(0, 5 * s);
    p.drawLine(inizio + dentro, inizio + dentro - su);
    p.drawLine(fine - dentro, fine - dentro - su);
    carattere.setBold(false);
    carattere.setPixelSize(static_cast<int>(std::lround(11 * s)));
    p.setFont(carattere);
    testoConAlone(p, fine + QPointF(6 * s, 4 * s), testoScala(metri), kColoreScala);
    return immagine;
}

} // namespace schizzo
