// The sketch's drawing: its facts fitted into the picture, north up, at a device pixel ratio.
#include "app/schizzo/schizzo.h"

#include "parole/parole.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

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
    double s = 1;          // the pens' scale
    double ox = 0, oy = 0; // where its area starts in the picture (an inset's place)

    // Scaled before they are subtracted, so that places absurdly far apart stay numbers.
    QPointF operator()(Punto p) const
    {
        return {ox + larghezza / 2 + (p.x * k - cx * k), oy + altezza / 2 - (p.y * k - cy * k)};
    }
    QRectF area() const { return {ox, oy, larghezza, altezza}; }
};

Adattamento adatta(const Fatti &fatti, qreal scala, double altezza)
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
    a.altezza = std::round(altezza > 0 ? altezza : kAltezza * scala);
    a.margine = kMargine * scala;
    a.s = scala;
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

// The length of a line in the picture, in logical pixels.
double lunghezza(const QPolygonF &linea)
{
    double totale = 0;
    for (qsizetype i = 1; i < linea.size(); ++i)
        totale += QLineF(linea[i - 1], linea[i]).length();
    return totale;
}

// The part of the segment from `a` to `b` inside `r` (Liang-Barsky), its ends exactly `a` and
// `b` where they lie inside; none when it misses `r`.
std::optional<QLineF> dentro(QPointF a, QPointF b, const QRectF &r)
{
    double t0 = 0, t1 = 1;
    const QPointF d = b - a;
    const double passo[] = {-d.x(), d.x(), -d.y(), d.y()};
    const double spazio[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(),
                             r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (passo[i] == 0) {
            if (spazio[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = spazio[i] / passo[i];
        if (passo[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return std::nullopt;
    }
    return QLineF(t0 > 0 ? a + t0 * d : a, t1 < 1 ? a + t1 * d : b);
}

// Strokes `linea` with the painter's pen in pieces of kPezzo segments, within `area`: the
// rasteriser's cost grows faster than the points of one path, and pieces of a few dozen
// segments cost the least; what lies outside `area` (a magnified inset's surroundings) is cut
// off before it is stroked, as a dashed pen would otherwise dash it all. A dashed pen carries
// its pattern on from one piece to the next.
constexpr qsizetype kPezzo = 32;

void traccia(QPainter &p, const QPolygonF &linea, const QRectF &area)
{
    QPen penna = p.pen();
    const double larghezza = penna.widthF();
    double percorso = 0; // along the line, to the start of the segment
    double inizio = 0;   // along the line, to the start of the piece
    QPolygonF pezzo;
    const auto chiudi = [&] {
        if (pezzo.size() >= 2) {
            if (penna.style() != Qt::SolidLine) {
                penna.setDashOffset(inizio / larghezza);
                p.setPen(penna);
            }
            p.drawPolyline(pezzo);
        }
        pezzo.clear();
    };
    for (qsizetype i = 1; i < linea.size(); ++i) {
        const QLineF tratto(linea[i - 1], linea[i]);
        if (const std::optional<QLineF> parte = dentro(tratto.p1(), tratto.p2(), area)) {
            if (pezzo.isEmpty() || pezzo.back() != parte->p1() || pezzo.size() > kPezzo) {
                const bool segue = !pezzo.isEmpty() && pezzo.back() == parte->p1();
                const QPointF da = segue ? pezzo.back() : parte->p1();
                const double gia = segue ? inizio + lunghezza(pezzo)
                                         : percorso + QLineF(tratto.p1(), parte->p1()).length();
                chiudi();
                inizio = gia;
                pezzo << da;
            }
            pezzo << parte->p2();
        } else {
            chiudi();
        }
        percorso += tratto.length();
    }
    chiudi();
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

// A line shorter than this, in logical pixels at scale 1, gets no arrowheads.
constexpr double kFrecciaMinima = 40;

// One arrowhead, its point at `punta` towards `avanti` (a unit vector): 20 pixels across and
// 18 long, more than three times the widest line's width inside its rim, filled in `colore` with a
// white rim, so that it stands out of its line in colour and on a grey copy alike. The road's and
// the GPX track's are the same shape, so that a reversed track's point plainly against the road's.
void freccia(QPainter &p, QPointF punta, QPointF avanti, double s, QRgb colore)
{
    const QPointF lato(-avanti.y(), avanti.x());
    const QPointF punte[] = {punta + 9 * s * avanti, punta - 9 * s * avanti + 10 * s * lato,
                             punta - 5 * s * avanti, punta - 9 * s * avanti - 10 * s * lato};
    p.setPen(QPen(QColor(kColoreSfondo), 1.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(colore));
    p.drawPolygon(punte, 4);
}

// The point at `frazione` of `linea`'s length and the unit vector of its way there; none on a
// line of no length.
std::optional<std::pair<QPointF, QPointF>> lungo(const QPolygonF &linea, double frazione)
{
    double resto = frazione * lunghezza(linea);
    for (qsizetype i = 1; i < linea.size(); ++i) {
        const QLineF tratto(linea[i - 1], linea[i]);
        if (resto > tratto.length() || tratto.length() <= 0) {
            resto -= tratto.length();
            continue;
        }
        return std::pair{tratto.pointAt(resto / tratto.length()),
                         (tratto.p2() - tratto.p1()) / tratto.length()};
    }
    return std::nullopt;
}

// Arrowheads along `linea` in the direction of its points, at the given fractions of its
// length; a line too short for them gets none.
void frecce(QPainter &p, const QPolygonF &linea, std::initializer_list<double> dove, double s,
            QRgb colore)
{
    if (lunghezza(linea) < kFrecciaMinima * s)
        return;
    for (const double frazione : dove) {
        if (const auto qui = lungo(linea, frazione))
            freccia(p, qui->first, qui->second, s, colore);
    }
}

// The road's arrowhead on `linea`: at its middle, or at the nearest of a few places beside it
// that no cross of `croci` covers.
void frecciaStrada(QPainter &p, const QPolygonF &linea, const std::vector<QPointF> &croci, double s)
{
    if (lunghezza(linea) < kFrecciaMinima * s)
        return;
    for (const double frazione : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8}) {
        const auto qui = lungo(linea, frazione);
        if (qui && std::none_of(croci.begin(), croci.end(), [&](QPointF c) {
                return QLineF(c, qui->first).length() < 14 * s;
            })) {
            freccia(p, qui->first, qui->second, s, kColoreStrada);
            return;
        }
    }
}

// An end of the stretch drawn again, magnified, in an inset: where marks that need telling
// apart (the notes' dots, the numbered notes removed, the GPX point left out) lie closer in the
// map than a label's height, around one of the notes. The inset is kRiquadro of the map's
// size; its scale separates the closest two by three labels' heights, as far as its area
// holds every mark around that note.
constexpr double kRiquadro = 0.4;

struct Ingrandimento {
    Adattamento a;      // the inset's own fit, placed at the map's corner chosen for it
    QRectF zona;        // the area it shows, in the map's pixels
    QStringList numeri; // the numbers of the notes in it
};

// The room a label needs between two marks, in logical pixels at scale 1.
constexpr double kSpazioEtichetta = 1.4 * kCarattereDiRiferimento;

std::optional<Ingrandimento> ingrandimento(const Fatti &fatti, const Adattamento &a)
{
    struct Segno {
        Punto punto;
        QString numero;
    };
    std::vector<Segno> segni;
    for (const Nota &n : fatti.note)
        segni.push_back({n.punto, n.numero});
    for (const Nota &n : fatti.rimosse) {
        if (!n.numero.isEmpty())
            segni.push_back({n.punto, n.numero});
    }
    if (fatti.escluso)
        segni.push_back({*fatti.escluso, QString()});
    const double spazio = kSpazioEtichetta * a.s;
    // The note whose neighbourhood holds the closest two marks that the map cannot tell apart.
    double vicini = INFINITY;
    std::vector<Punto> attorno;
    for (const Nota &centro : fatti.note) {
        std::vector<std::size_t> dentro;
        for (std::size_t i = 0; i < segni.size(); ++i) {
            if (QLineF(a(segni[i].punto), a(centro.punto)).length() < 3 * spazio)
                dentro.push_back(i);
        }
        double minimo = INFINITY;
        for (std::size_t i = 0; i < dentro.size(); ++i) {
            for (std::size_t j = i + 1; j < dentro.size(); ++j) {
                const Punto u = segni[dentro[i]].punto, v = segni[dentro[j]].punto;
                const double metri = std::hypot(u.x - v.x, u.y - v.y);
                if (metri > 0.5 && metri * a.k < spazio)
                    minimo = std::min(minimo, metri);
            }
        }
        if (minimo < vicini) {
            vicini = minimo;
            attorno.clear();
            for (const std::size_t i : dentro)
                attorno.push_back(segni[i].punto);
        }
    }
    if (!std::isfinite(vicini))
        return std::nullopt;
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    for (const Punto &p : attorno) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    Ingrandimento r;
    r.a.s = a.s;
    r.a.larghezza = std::round(a.larghezza * kRiquadro);
    r.a.altezza = std::round(a.altezza * kRiquadro);
    r.a.margine = spazio;
    r.a.cx = x0 / 2 + x1 / 2;
    r.a.cy = y0 / 2 + y1 / 2;
    r.a.k =
        std::min({(r.a.larghezza - 2 * r.a.margine) / std::max(x1 - x0, 1e-9),
                  (r.a.altezza - 2 * r.a.margine) / std::max(y1 - y0, 1e-9), 3 * spazio / vicini});
    if (!(r.a.k >= 2 * a.k))
        return std::nullopt;
    const QPointF centro = a(Punto{r.a.cx, r.a.cy});
    const QSizeF lato(std::max(r.a.larghezza * a.k / r.a.k, 10 * a.s),
                      std::max(r.a.altezza * a.k / r.a.k, 10 * a.s));
    r.zona = QRectF(centro - QPointF(lato.width(), lato.height()) / 2, lato);
    for (const Segno &segno : segni) {
        const QPointF q = r.a(segno.punto);
        if (!segno.numero.isEmpty() && QRectF(0, 0, r.a.larghezza, r.a.altezza).contains(q) &&
            !r.numeri.contains(segno.numero))
            r.numeri << segno.numero;
    }
    return r;
}

// What the legend names, in its order, each only when the picture draws it.
enum class Voce {
    Nota,
    Rimossa,
    Strada,
    Sostituito,
    Gpx,
    Freccia,
    Giunzione,
    Escluso,
    Capo,
    Riquadro
};

struct VoceLegenda {
    Voce voce;
    QString testo;
};

// Whether a line of `punti` is long enough in the picture for its arrowheads.
bool conFrecce(const std::vector<Punto> &punti, const Adattamento &a)
{
    double totale = 0;
    for (std::size_t i = 1; i < punti.size(); ++i)
        totale += QLineF(a(punti[i - 1]), a(punti[i])).length();
    return totale >= kFrecciaMinima * a.s;
}

// The line whose end the bar at the road's start (or end) crosses: the road kept before the
// stretch (after it), or the stretch when it reaches that end itself; the GPX track at an
// extension's end.
const std::vector<Punto> &capoDi(const Fatti &fatti, bool inizio)
{
    if (fatti.operazione == Operazione::Prolungamento)
        return inizio ? fatti.prima : fatti.gpx;
    const std::vector<Punto> &strada = inizio ? fatti.prima : fatti.dopo;
    return strada.size() >= 2 ? strada : fatti.sostituito;
}

std::vector<VoceLegenda> vociLegenda(const Fatti &fatti, const Adattamento &a)
{
    std::vector<VoceLegenda> voci;
    if (!fatti.note.empty())
        voci.push_back({Voce::Nota, QStringLiteral("nota e il suo numero")});
    if (!fatti.rimosse.empty())
        voci.push_back({Voce::Rimossa, QStringLiteral("nota rimossa")});
    if (fatti.prima.size() >= 2 || fatti.dopo.size() >= 2)
        voci.push_back({Voce::Strada, QStringLiteral("strada")});
    if (fatti.sostituito.size() >= 2)
        voci.push_back({Voce::Sostituito, QStringLiteral("tratto sostituito")});
    voci.push_back({Voce::Gpx, QStringLiteral("traccia GPX")});
    if (conFrecce(fatti.prima, a) || conFrecce(fatti.sostituito, a) || conFrecce(fatti.dopo, a) ||
        conFrecce(fatti.gpx, a))
        voci.push_back({Voce::Freccia, QStringLiteral("senso di marcia")});
    if (!fatti.giunzioni.empty())
        voci.push_back({Voce::Giunzione, QStringLiteral("giunzione oltre 50 m")});
    if (fatti.escluso)
        voci.push_back({Voce::Escluso, QStringLiteral("punto GPX escluso")});
    const bool inizio = fatti.inizio_strada && capoDi(fatti, true).size() >= 2;
    const bool fine = fatti.fine_strada && capoDi(fatti, false).size() >= 2;
    if (inizio || fine)
        voci.push_back({Voce::Capo, inizio && fine ? QStringLiteral("inizio e fine della strada")
                                    : inizio       ? QStringLiteral("inizio della strada")
                                                   : QStringLiteral("fine della strada")});
    if (ingrandimento(fatti, a))
        voci.push_back({Voce::Riquadro, QStringLiteral("ingrandimento")});
    return voci;
}

// The pens of the lines, shared by the map and the legend: the GPX line the widest, the road
// solid, the stretch replaced dashed, the junctions dotted, so that they differ in grey too.
QPen pennaStrada(double s)
{
    return QPen(QColor(kColoreStrada), 2.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
QPen pennaSostituito(double s)
{
    QPen penna(QColor(kColoreSostituito), 2 * s, Qt::CustomDashLine, Qt::FlatCap);
    penna.setDashPattern({3, 2.5});
    return penna;
}
QPen pennaGpx(double s)
{
    return QPen(QColor(kColoreGpx), 5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
// A junction's line: dots 2.5 pixels wide, 4 apart, both ends among them, filled as one path;
// the toolkit's dotted pens stroke each dot as a curve of its own, which costs far more. Only
// the dots within `area`, when given, are made, on the whole line's grid: a junction of tens of
// kilometres that runs out of a magnified inset would otherwise cost a dot for every 4 pixels
// of its magnified length.
void punteggiata(QPainter &p, QLineF linea, double s, const std::optional<QRectF> &area = {})
{
    const int punti = std::max(1, static_cast<int>(linea.length() / (4 * s)));
    int primo = 0;
    int ultimo = punti;
    if (area && linea.length() > 0) {
        const std::optional<QLineF> parte = dentro(linea.p1(), linea.p2(), *area);
        if (!parte)
            return;
        const double t0 = QLineF(linea.p1(), parte->p1()).length() / linea.length();
        const double t1 = QLineF(linea.p1(), parte->p2()).length() / linea.length();
        primo = std::max(0, static_cast<int>(std::floor(t0 * punti)));
        ultimo = std::min(punti, static_cast<int>(std::ceil(t1 * punti)));
    }
    // On a white halo, so that it shows over the lines it crosses, in grey too.
    for (const auto &[colore, lato] :
         {std::pair{kColoreSfondo, 4.5 * s}, {kColoreGiunzione, 2.5 * s}}) {
        QPainterPath percorso;
        for (int i = primo; i <= ultimo; ++i) {
            const QPointF c = linea.pointAt(static_cast<double>(i) / punti);
            percorso.addRect(QRectF(c.x() - lato / 2, c.y() - lato / 2, lato, lato));
        }
        p.fillPath(percorso, QColor(colore));
    }
}
QPen pennaEscluso(double s)
{
    return QPen(QColor(kColoreGpx), 2 * s);
}

// The inset's frame, and the rectangle of the area it shows.
QPen pennaRiquadro(double s)
{
    return QPen(QColor(kColoreNota), 1.5 * s, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// The legend's font: the labels' a little smaller, no smaller than 8 pixels.
QFont carattereLegenda(const QFont &carattere)
{
    QFont f = carattere;
    f.setPixelSize(
        std::max(8, static_cast<int>(std::lround(QFontInfo(carattere).pixelSize() * 0.85))));
    f.setBold(false);
    return f;
}

// The legend's entries laid out in rows across `larghezza`: each a sample of its line and its
// name; the place of each entry's sample, and the strip's height.
struct Disposizione {
    std::vector<QRectF> campioni;
    double altezza = 0;
};

Disposizione disponi(const std::vector<VoceLegenda> &voci, double larghezza, const QFont &f)
{
    const QFontMetricsF m(f);
    const double campione = 2 * m.height();
    const double spazio = m.height();
    const double riga = m.height() * 1.3;
    Disposizione d;
    double x = spazio / 2, y = spazio / 4;
    for (const VoceLegenda &v : voci) {
        const double w = campione + spazio / 3 + m.horizontalAdvance(v.testo);
        if (x > spazio / 2 && x + w > larghezza - spazio / 2) {
            x = spazio / 2;
            y += riga;
        }
        d.campioni.push_back(QRectF(x, y, campione, riga));
        x += w + spazio;
    }
    d.altezza = y + riga + spazio / 4;
    return d;
}

// The pixels drawn (not the background) under `r`, in device pixels.
long inchiostro(const QImage &immagine, QRectF r)
{
    const qreal dpr = immagine.devicePixelRatio();
    const int x0 = std::max(0, static_cast<int>(r.left() * dpr));
    const int x1 = std::min(immagine.width(), static_cast<int>(std::ceil(r.right() * dpr)));
    const int y0 = std::max(0, static_cast<int>(r.top() * dpr));
    const int y1 = std::min(immagine.height(), static_cast<int>(std::ceil(r.bottom() * dpr)));
    long n = 0;
    for (int y = y0; y < y1; ++y) {
        const auto *riga = reinterpret_cast<const QRgb *>(immagine.constScanLine(y));
        for (int x = x0; x < x1; ++x)
            n += riga[x] != kColoreSfondo ? 1 : 0;
    }
    return n;
}

// Labels placed one by one, each beside its point where it covers nothing drawn: it tries
// places around the point, near and then farther, and takes the first whose pixels are all
// background and that overlaps no label placed; failing that, of those that overlap no label,
// the one covering the fewest pixels drawn. A label that only helps (`facoltativa`: where the
// road starts or ends, which its bar already shows) is left out rather than cover anything.
// The last two places, centred above and below the point, come first for a label of a
// stretch.
class Etichette
{
public:
    Etichette(QImage &immagine, QRectF mappa, std::vector<Posata> *posate)
        : immagine_(immagine), mappa_(mappa), posate_(posate)
    {}

    void occupa(QRectF r) { occupati_.push_back(r); }

    void metti(QPainter &p, QPointF punto, const QString &testo, QRgb colore, double s,
               bool facoltativa = false, bool centrata = false)
    {
        // A point outside the area (a note beyond an inset's edge) is not labelled there.
        if (!mappa_.contains(punto))
            return;
        const QFontMetricsF m(p.font());
        const double w = m.horizontalAdvance(testo) + 2, h = m.height() + 2;
        QRectF scelto;
        long meglio = -1;
        for (const double d : {7 * s, 18 * s, 32 * s}) {
            QPointF posti[] = {
                {punto.x() + d, punto.y() - d - h},     {punto.x() - d - w, punto.y() - d - h},
                {punto.x() + d, punto.y() + d},         {punto.x() - d - w, punto.y() + d},
                {punto.x() + d, punto.y() - h / 2},     {punto.x() - d - w, punto.y() - h / 2},
                {punto.x() - w / 2, punto.y() - d - h}, {punto.x() - w / 2, punto.y() + d}};
            // A label of a stretch rather than of a point (`centrata`) tries below and above
            // its point first.
            if (centrata)
                std::rotate(std::begin(posti), std::end(posti) - 2, std::end(posti));
            for (const QPointF &posto : posti) {
                const QRectF r(std::clamp(posto.x(), mappa_.left() + 1, mappa_.right() - w - 1),
                               std::clamp(posto.y(), mappa_.top() + 1, mappa_.bottom() - h - 1), w,
                               h);
                if (std::any_of(occupati_.begin(), occupati_.end(),
                                [&](const QRectF &o) { return o.intersects(r); }))
                    continue;
                const long coperti = inchiostro(r);
                if (meglio < 0 || coperti < meglio) {
                    meglio = coperti;
                    scelto = r;
                }
                if (coperti == 0)
                    break;
            }
            if (meglio == 0)
                break;
        }
        if (facoltativa && meglio != 0)
            return;
        if (meglio < 0) // every place overlaps a label: the first, as near as it gets
            scelto = QRectF(
                std::clamp(punto.x() + 7 * s, mappa_.left() + 1, mappa_.right() - w - 1),
                std::clamp(punto.y() - 7 * s - h, mappa_.top() + 1, mappa_.bottom() - h - 1), w, h);
        occupati_.push_back(scelto);
        if (posate_)
            posate_->push_back({testo, scelto});
        testoConAlone(p, QPointF(scelto.left() + 1, scelto.top() + 1 + m.ascent()), testo, colore);
    }

private:
    long inchiostro(QRectF r) const { return ::schizzo::inchiostro(immagine_, r); }

    QImage &immagine_;
    QRectF mappa_;
    std::vector<Posata> *posate_;
    std::vector<QRectF> occupati_;
};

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

double metriDellaScala(const Fatti &fatti, qreal scala, double altezza)
{
    return lunghezzaScala(adatta(fatti, scala, altezza));
}

double altezzaLegenda(const Fatti &fatti, qreal scala, double altezza, const QFont &carattere)
{
    const Adattamento a = adatta(fatti, scala, altezza);
    return std::ceil(
        disponi(vociLegenda(fatti, a), a.larghezza, carattereLegenda(carattere)).altezza);
}

QFont caratterePer(const QWidget *box)
{
    QFont f = box->font();
    f.setPixelSize(QFontInfo(box->font()).pixelSize());
    return f;
}

namespace {

// A note: a dark dot with a white rim.
void puntoNota(QPainter &p, QPointF c, double s)
{
    p.setPen(QPen(QColor(kColoreSfondo), 1.5 * s));
    p.setBrush(QColor(kColoreNota));
    p.drawEllipse(c, 5 * s, 5 * s);
}

// Strokes what `segna` draws twice: wide in white, a halo, then 2 pixels wide and dark.
template <typename Segna> void conAlone(QPainter &p, double s, Qt::PenCapStyle capo, Segna segna)
{
    for (const auto &[colore, larghezza] : {std::pair{kColoreSfondo, 4.5}, {kColoreNota, 2.0}}) {
        p.setPen(QPen(QColor(colore), larghezza * s, Qt::SolidLine, capo));
        segna();
    }
}

// A note removed: a dark cross on a white halo, unlike a note's dot at any size.
void croce(QPainter &p, QPointF c, double s)
{
    const QPointF d1(4 * s, 4 * s), d2(4 * s, -4 * s);
    conAlone(p, s, Qt::RoundCap, [&] {
        p.drawLine(c - d1, c + d1);
        p.drawLine(c - d2, c + d2);
    });
}

// The excluded GPX point: a hollow blue ring.
void anello(QPainter &p, QPointF c, double s)
{
    p.setPen(pennaEscluso(s));
    p.setBrush(QColor(kColoreSfondo));
    p.drawEllipse(c, 4 * s, 4 * s);
}

// Where the road starts or ends: a dark bar across it, `d` each side, on a white halo.
void barra(QPainter &p, QPointF c, QPointF d, double s)
{
    conAlone(p, s, Qt::FlatCap, [&] { p.drawLine(c - d, c + d); });
}

// The share of `linea`'s length within `area`, sampled every pixel, under pixels of the GPX
// line's colour.
double copertoDalGpx(const QImage &immagine, const QPolygonF &linea, const QRectF &area)
{
    const qreal dpr = immagine.devicePixelRatio();
    long campioni = 0, coperti = 0;
    for (qsizetype i = 1; i < linea.size(); ++i) {
        const std::optional<QLineF> parte = dentro(linea[i - 1], linea[i], area);
        if (!parte)
            continue;
        const QLineF &tratto = *parte;
        const int passi = static_cast<int>(tratto.length());
        for (int t = 0; t < passi; ++t) {
            const QPointF c = tratto.pointAt(static_cast<double>(t) / passi) * dpr;
            const int x = static_cast<int>(c.x()), y = static_cast<int>(c.y());
            if (!immagine.valid(x, y))
                continue;
            const QRgb colore = immagine.pixel(x, y);
            ++campioni;
            coperti += qBlue(colore) > qRed(colore) + 80 ? 1 : 0;
        }
    }
    return campioni ? static_cast<double>(coperti) / static_cast<double>(campioni) : 0;
}

// Two points the labels take as one place, such as two notes on one point.
bool stessoPosto(QPointF a, QPointF b, double s)
{
    return QLineF(a, b).length() < 6 * s;
}

// Each far junction: a dotted segment, labelled with its length. Two that coincide (a
// reversed GPX track's, each from one note to the far end of the track) are drawn apart and
// labelled once with both lengths.
struct Salto {
    QLineF segmento;
    QString testo;
};

std::vector<Salto> salti(const Fatti &fatti, const Adattamento &a)
{
    const double s = a.s;
    std::vector<Salto> salti;
    for (const Giunzione &g : fatti.giunzioni)
        salti.push_back({QLineF(a(g.strada), a(g.gpx)), parole::testoDistanza(g.metri)});
    if (salti.size() == 2) {
        const QLineF &u = salti[0].segmento;
        const QLineF &v = salti[1].segmento;
        const auto vicini = [&](QPointF x, QPointF y) { return QLineF(x, y).length() < 6 * s; };
        if ((vicini(u.p1(), v.p2()) && vicini(u.p2(), v.p1())) ||
            (vicini(u.p1(), v.p1()) && vicini(u.p2(), v.p2()))) {
            QLineF normale = u.length() > 0 ? u.normalVector() : QLineF(0, 0, 0, 1);
            normale.setLength(3.5 * s);
            const QPointF d = normale.p2() - normale.p1();
            salti[0].segmento.translate(d);
            salti[1].segmento.translate(-d);
            salti[0].testo += QStringLiteral(" e ") + salti[1].testo;
            salti[1].testo.clear();
        }
    }
    return salti;
}

// The fonts of the labels: the notes' numbers bold, the others plain, at the box's pixel size.
QFont carattereEtichette(const QFont &carattere, bool grassetto)
{
    QFont f = carattere;
    f.setPixelSize(QFontInfo(carattere).pixelSize());
    f.setBold(grassetto);
    return f;
}

// The map of `fatti` as `a` fits it, in the painter's clip, labels and all: the lines, the
// arrowheads, the junctions, the marks, the road's ends and the labels, each where it covers
// nothing.
void disegnaMappa(QPainter &p, QImage &immagine, const Fatti &fatti, const Adattamento &a,
                  const QFont &carattere, Etichette &etichette,
                  const std::function<void()> &primaDelleEtichette = {})
{
    const double s = a.s;
    // The road kept, solid; the stretch replaced, dashed; the GPX track, wider, over both.
    p.setPen(pennaStrada(s));
    const QPolygonF prima = poligonale(fatti.prima, a);
    const QPolygonF dopo = poligonale(fatti.dopo, a);
    const QRectF area = a.area().adjusted(-16 * s, -16 * s, 16 * s, 16 * s);
    traccia(p, prima, area);
    traccia(p, dopo, area);
    p.setPen(pennaSostituito(s));
    const QPolygonF sostituito = poligonale(fatti.sostituito, a);
    traccia(p, sostituito, area);
    p.setPen(pennaGpx(s));
    const QPolygonF gpx = poligonale(fatti.gpx, a);
    traccia(p, gpx, area);
    // A stretch replaced that the GPX track mostly hides (a detour beside the road) is drawn
    // again over it, thinner, so that its dashes show.
    if (sostituito.size() >= 2 && copertoDalGpx(immagine, sostituito, a.area()) >= 0.5) {
        QPen sopra = pennaSostituito(s);
        sopra.setWidthF(1.25 * s);
        sopra.setDashPattern({3 * 2 / 1.25, 2.5 * 2 / 1.25});
        p.setPen(sopra);
        traccia(p, sostituito, area);
    }
    // The notes removed, a cross each, drawn above the lines; past kRimosseNumerate, those that
    // would touch the dot of a note that bounds the stretch are left to the dot (and to the inset,
    // when there is one), as are those closer to a cross already drawn than twice its width.
    std::vector<QPointF> croci;
    for (const Nota &n : fatti.rimosse) {
        const QPointF c = a(n.punto);
        const bool accanto = std::any_of(fatti.note.begin(), fatti.note.end(), [&](const Nota &d) {
            return QLineF(a(d.punto), c).length() < 14 * s;
        });
        if ((n.numero.isEmpty() && accanto) ||
            std::any_of(croci.begin(), croci.end(),
                        [&](QPointF x) { return QLineF(x, c).length() < 18 * s; }))
            continue;
        croci.push_back(c);
    }
    // The direction of travel: arrowheads along the road and along the GPX track, which a
    // reversed track shows against the road's; the road's one at its middle, or near it where
    // a cross stands there.
    for (const QPolygonF *strada : {&prima, &dopo, &sostituito})
        frecciaStrada(p, *strada, croci, s);
    frecce(p, gpx, {0.25, 0.5, 0.75}, s, kColoreGpx);
    if (fatti.escluso)
        anello(p, a(*fatti.escluso), s);

    // The junctions above the lines they cross, with a bar across each end.
    const std::vector<Salto> lista = salti(fatti, a);
    p.setBrush(Qt::NoBrush);
    for (const Salto &salto : lista) {
        const QLineF &segmento = salto.segmento;
        punteggiata(p, segmento, s, area);
        p.setPen(QPen(QColor(kColoreGiunzione), 2.5 * s, Qt::SolidLine, Qt::FlatCap));
        if (segmento.length() > 0) {
            QLineF normale = segmento.normalVector();
            normale.setLength(6 * s);
            const QPointF d = normale.p2() - normale.p1();
            p.drawLine(segmento.p1() - d, segmento.p1() + d);
            p.drawLine(segmento.p2() - d, segmento.p2() + d);
        }
    }

    for (const QPointF &c : croci)
        croce(p, c, s);
    for (const Nota &n : fatti.note)
        puntoNota(p, a(n.punto), s);

    // Where the road starts or ends: a dark bar across it, above the dots.
    const auto capo = [&](const std::optional<Punto> &dove, const QPolygonF &linea, bool inizio) {
        if (!dove || linea.size() < 2)
            return;
        const QLineF ultimo = inizio ? QLineF(linea[1], linea[0])
                                     : QLineF(linea[linea.size() - 2], linea[linea.size() - 1]);
        if (ultimo.length() <= 0)
            return;
        QLineF normale = ultimo.normalVector();
        normale.setLength(9 * s);
        // Beyond a note's dot on the same point, which would hide it.
        QPointF c = a(*dove);
        if (std::any_of(fatti.note.begin(), fatti.note.end(),
                        [&](const Nota &n) { return stessoPosto(a(n.punto), c, s); }))
            c += (ultimo.p2() - ultimo.p1()) / ultimo.length() * 9 * s;
        barra(p, c, normale.p2() - normale.p1(), s);
    };
    const auto linea = [&](bool inizio) -> const QPolygonF & {
        const std::vector<Punto> &quale = capoDi(fatti, inizio);
        return &quale == &fatti.prima  ? prima
               : &quale == &fatti.dopo ? dopo
               : &quale == &fatti.gpx  ? gpx
                                       : sostituito;
    };
    capo(fatti.inizio_strada, linea(true), true);
    capo(fatti.fine_strada, linea(false), false);

    if (primaDelleEtichette)
        primaDelleEtichette();
    // The labels, each where it covers nothing: the notes' numbers first (two notes on one
    // point once, "12, 13"), then the junctions' lengths, the notes removed and the road's
    // ends.
    p.setFont(carattereEtichette(carattere, true));
    std::vector<bool> detta(fatti.note.size(), false);
    for (std::size_t i = 0; i < fatti.note.size(); ++i) {
        if (detta[i])
            continue;
        QString testo = fatti.note[i].numero;
        for (std::size_t j = i + 1; j < fatti.note.size(); ++j) {
            if (!detta[j] && stessoPosto(a(fatti.note[i].punto), a(fatti.note[j].punto), s)) {
                detta[j] = true;
                if (fatti.note[j].numero != testo)
                    testo += QStringLiteral(", ") + fatti.note[j].numero;
            }
        }
        etichette.metti(p, a(fatti.note[i].punto), testo, kColoreNota, s);
    }
    p.setFont(carattereEtichette(carattere, false));
    for (const Salto &salto : lista) {
        if (!salto.testo.isEmpty())
            etichette.metti(p, salto.segmento.center(), salto.testo, kColoreGiunzione, s);
    }
    for (const Nota &n : fatti.rimosse) {
        if (!n.numero.isEmpty())
            etichette.metti(p, a(n.punto), n.numero, kColoreNota, s);
    }
    // Many notes removed: one label on the stretch, at its middle.
    if (!fatti.rimosse.empty() && fatti.rimosse.front().numero.isEmpty() &&
        !fatti.etichetta_rimosse.isEmpty()) {
        QPointF mezzo = a(fatti.rimosse[fatti.rimosse.size() / 2].punto);
        double resto = lunghezza(sostituito) / 2;
        for (qsizetype i = 1; i < sostituito.size(); ++i) {
            const QLineF tratto(sostituito[i - 1], sostituito[i]);
            if (resto <= tratto.length() && tratto.length() > 0) {
                mezzo = tratto.pointAt(resto / tratto.length());
                break;
            }
            resto -= tratto.length();
        }
        etichette.metti(p, mezzo, fatti.etichetta_rimosse, kColoreNota, s, false, true);
    }
    if (fatti.inizio_strada)
        etichette.metti(p, a(*fatti.inizio_strada), QStringLiteral("inizio"), kColoreNota, s, true);
    if (fatti.fine_strada && fatti.operazione == Operazione::Deviazione)
        etichette.metti(p, a(*fatti.fine_strada), QStringLiteral("fine"), kColoreNota, s, true);
}

// The scale bar of `a` at `inizio` (its left end), with its length; the box of its label.
QRectF barraDiScala(QPainter &p, const Adattamento &a, QPointF inizio, const QFont &legenda)
{
    const double s = a.s;
    const double metri = lunghezzaScala(a);
    const QPointF fine = inizio + QPointF(metri * a.k, 0);
    // Its ticks stand inside its ends: from edge to edge it is as long as its label says.
    const double spessore = 2 * s;
    p.setPen(QPen(QColor(kColoreScala), spessore, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(inizio, fine);
    const QPointF dentro(spessore / 2, 0);
    const QPointF su(0, 5 * s);
    p.drawLine(inizio + dentro, inizio + dentro - su);
    p.drawLine(fine - dentro, fine - dentro - su);
    p.setFont(legenda);
    const QString testo = testoScala(metri);
    const QPointF dove = fine + QPointF(6 * s, QFontMetricsF(legenda).ascent() / 2);
    testoConAlone(p, dove, testo, kColoreScala);
    return QFontMetricsF(legenda).boundingRect(testo).translated(dove);
}

QImage dipingi(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere,
               double altezza_mappa, std::vector<Posata> *posate)
{
    const Adattamento a = adatta(fatti, scala, altezza_mappa);
    const std::vector<VoceLegenda> voci = vociLegenda(fatti, a);
    const QFont legenda = carattereLegenda(carattere);
    const Disposizione disposizione = disponi(voci, a.larghezza, legenda);
    const double altezza = a.altezza + std::ceil(disposizione.altezza);
    QImage immagine(QSize(static_cast<int>(std::lround(a.larghezza * dpr)),
                          static_cast<int>(std::lround(altezza * dpr))),
                    QImage::Format_ARGB32_Premultiplied);
    immagine.setDevicePixelRatio(dpr);
    immagine.fill(QColor(kColoreSfondo));
    QPainter p(&immagine);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = scala;

    // The scale bar at the bottom left, in the margin; the labels keep off the picture's
    // edges by a few pixels.
    const QRectF mappa(0, 0, a.larghezza, a.altezza);
    Etichette etichette(immagine, mappa.adjusted(2 * s, 2 * s, -2 * s, -2 * s), posate);
    const QRectF scala_qui =
        barraDiScala(p, a, QPointF(a.margine, a.altezza - a.margine / 2), legenda);
    etichette.occupa(scala_qui);
    std::optional<Ingrandimento> riquadro = ingrandimento(fatti, a);
    disegnaMappa(p, immagine, fatti, a, carattere, etichette, [&] {
        if (!riquadro)
            return;
        // The inset goes in the map's corner with the least drawn, clear of the area it
        // shows and of the scale bar; the map's labels keep out of it.
        const double bordo = 4 * s;
        const double w = riquadro->a.larghezza, h = riquadro->a.altezza;
        QRectF scelto;
        long meglio = -1;
        for (const QPointF angolo : {QPointF(a.larghezza - w - bordo, bordo), QPointF(bordo, bordo),
                                     QPointF(a.larghezza - w - bordo, a.altezza - h - bordo),
                                     QPointF(bordo, a.altezza - h - bordo)}) {
            const QRectF r(angolo, QSizeF(w, h));
            const bool intralcia =
                r.intersects(riquadro->zona.adjusted(-bordo, -bordo, bordo, bordo)) ||
                r.intersects(scala_qui);
            const long coperti = inchiostro(immagine, r) + (intralcia ? 1L << 40 : 0);
            if (meglio < 0 || coperti < meglio) {
                meglio = coperti;
                scelto = r;
            }
        }
        riquadro->a.ox = scelto.left();
        riquadro->a.oy = scelto.top();
        etichette.occupa(scelto.adjusted(-bordo, -bordo, bordo, bordo));
        p.setPen(pennaRiquadro(s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(riquadro->zona);
    });
    if (riquadro) {
        // The inset: the same drawing at its own scale, clipped to its frame, with its own
        // scale bar and labels.
        const QRectF r = riquadro->a.area();
        p.save();
        p.setClipRect(r);
        p.fillRect(r, QColor(kColoreSfondo));
        Etichette dentro(immagine, r.adjusted(2 * s, 2 * s, -2 * s, -2 * s), posate);
        dentro.occupa(
            barraDiScala(p, riquadro->a, QPointF(r.left() + 6 * s, r.bottom() - 6 * s), legenda));
        disegnaMappa(p, immagine, fatti, riquadro->a, carattere, dentro);
        p.restore();
        p.setPen(pennaRiquadro(s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }

    // The legend below the map, on a thin rule.
    p.setPen(QPen(QColor(kColoreSostituito), 1));
    p.drawLine(QPointF(0, a.altezza), QPointF(a.larghezza, a.altezza));
    p.setFont(legenda);
    const QFontMetricsF m(legenda);
    for (std::size_t i = 0; i < voci.size(); ++i) {
        const QRectF c = disposizione.campioni[i].translated(0, a.altezza);
        const QPointF sinistra(c.left() + 2 * s, c.center().y());
        const QPointF destra(c.right() - 2 * s, c.center().y());
        switch (voci[i].voce) {
        case Voce::Nota:
            puntoNota(p, c.center(), s);
            break;
        case Voce::Rimossa:
            croce(p, c.center(), s);
            break;
        case Voce::Strada:
            p.setPen(pennaStrada(s));
            p.drawLine(sinistra, destra);
            break;
        case Voce::Sostituito:
            p.setPen(pennaSostituito(s));
            p.drawLine(sinistra, destra);
            break;
        case Voce::Gpx:
            p.setPen(pennaGpx(s));
            p.drawLine(sinistra, destra);
            break;
        case Voce::Freccia:
            freccia(p, c.center() + QPointF(4 * s, 0), QPointF(1, 0), s, kColoreNota);
            break;
        case Voce::Giunzione:
            punteggiata(p, QLineF(sinistra, destra), s);
            break;
        case Voce::Escluso:
            anello(p, c.center(), s);
            break;
        case Voce::Capo:
            p.setPen(pennaStrada(s));
            p.drawLine(sinistra, c.center());
            barra(p, c.center(), QPointF(0, std::min(9 * s, c.height() / 2 - 1)), s);
            break;
        case Voce::Riquadro:
            p.setPen(pennaRiquadro(s));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(c.center() - QPointF(6 * s, 5 * s), QSizeF(12 * s, 10 * s)));
            break;
        }
        p.setPen(QColor(kColoreNota));
        p.drawText(
            QPointF(c.right() + m.height() / 3, c.center().y() + m.ascent() / 2 - m.descent() / 2),
            voci[i].testo);
    }
    return immagine;
}

} // namespace

QImage disegna(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere, double altezza)
{
    return dipingi(fatti, dpr, scala, carattere, altezza, nullptr);
}

std::vector<Posata> etichette(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere,
                              double altezza)
{
    std::vector<Posata> posate;
    dipingi(fatti, dpr, scala, carattere, altezza, &posate);
    return posate;
}

// The legend's words, for the description: the same entries as the picture's.
QString legendaDescritta(const Fatti &fatti, qreal scala, double altezza)
{
    QString testo;
    const Adattamento a = adatta(fatti, scala, altezza);
    for (const VoceLegenda &v : vociLegenda(fatti, a)) {
        QString come;
        switch (v.voce) {
        case Voce::Nota:
            come = QStringLiteral("punto nero");
            break;
        case Voce::Rimossa:
            come = QStringLiteral("croce nera");
            break;
        case Voce::Strada:
            come = QStringLiteral("linea grigia continua");
            break;
        case Voce::Sostituito:
            come = QStringLiteral("linea grigia tratteggiata");
            break;
        case Voce::Gpx:
            come = QStringLiteral("linea blu, la più larga");
            break;
        case Voce::Freccia:
            come = QStringLiteral("punta di freccia sulla linea");
            break;
        case Voce::Giunzione:
            come = QStringLiteral("linea arancione punteggiata");
            break;
        case Voce::Escluso:
            come = QStringLiteral("cerchio vuoto blu");
            break;
        case Voce::Capo:
            come = QStringLiteral("barra nera di traverso");
            break;
        case Voce::Riquadro: {
            const std::optional<Ingrandimento> r = ingrandimento(fatti, a);
            come = QStringLiteral("riquadro in un angolo che mostra da vicino %1, scala di %2, "
                                  "e un rettangolo sulla mappa dove ingrandisce")
                       .arg(r->numeri.isEmpty() ? QStringLiteral("un estremo del tratto")
                            : r->numeri.size() == 1
                                ? QStringLiteral("la nota %1").arg(r->numeri.front())
                                : QStringLiteral("le note %1")
                                      .arg(r->numeri.join(QStringLiteral(", "))),
                            testoScala(lunghezzaScala(r->a)));
            break;
        }
        }
        testo += (testo.isEmpty() ? QString() : QStringLiteral("; ")) + v.testo +
                 QStringLiteral(", ") + come;
    }
    return testo;
}

} // namespace schizzo
