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

// Arrowheads along `linea` in the direction of its points, at the given fractions of its
// length, filled in the painter's brush, `mezza` wide on each side of the line; a line too
// short for them gets none.
void frecce(QPainter &p, const QPolygonF &linea, std::initializer_list<double> dove, double s,
            double mezza = 4.5)
{
    double totale = 0;
    for (qsizetype i = 1; i < linea.size(); ++i)
        totale += QLineF(linea[i - 1], linea[i]).length();
    if (totale < 40 * s)
        return;
    for (const double frazione : dove) {
        double resto = frazione * totale;
        for (qsizetype i = 1; i < linea.size(); ++i) {
            const QLineF tratto(linea[i - 1], linea[i]);
            if (resto > tratto.length() || tratto.length() <= 0) {
                resto -= tratto.length();
                continue;
            }
            const QPointF punta = tratto.pointAt(resto / tratto.length());
            const QPointF avanti = (tratto.p2() - tratto.p1()) / tratto.length();
            const QPointF lato(-avanti.y(), avanti.x());
            const QPointF punte[] = {punta + 5 * s * avanti,
                                     punta - 5 * s * avanti + 4.5 * s * lato,
                                     punta - 6 * s * avanti - mezza * s * lato};
            p.drawPolygon(punte, 3);
            break;
        }
    }
}

// What the legend names, in its order, each only when the picture draws it.
enum class Voce { Strada, Sostituito, Gpx, Giunzione, Escluso };

struct VoceLegenda {
    Voce voce;
    QString testo;
};

std::vector<VoceLegenda> vociLegenda(const Fatti &fatti)
{
    std::vector<VoceLegenda> voci;
    if (fatti.prima.size() >= 2 || fatti.dopo.size() >= 2)
        voci.push_back({Voce::Strada, QStringLiteral("strada")});
    if (fatti.sostituito.size() >= 2)
        voci.push_back({Voce::Sostituito, QStringLiteral("tratto sostituito")});
    voci.push_back({Voce::Gpx, QStringLiteral("traccia GPX")});
    if (!fatti.giunzioni.empty())
        voci.push_back({Voce::Giunzione, QStringLiteral("giunzione oltre 50 m")});
    if (fatti.escluso)
        voci.push_back({Voce::Escluso, QStringLiteral("punto GPX escluso")});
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
// the toolkit's dotted pens stroke each dot as a curve of its own, which costs far more.
void punteggiata(QPainter &p, QLineF linea, double s)
{
    const double lato = 2.5 * s;
    const int punti = std::max(1, static_cast<int>(linea.length() / (4 * s)));
    QPainterPath percorso;
    for (int i = 0; i <= punti; ++i) {
        const QPointF c = linea.pointAt(static_cast<double>(i) / punti);
        percorso.addRect(QRectF(c.x() - lato / 2, c.y() - lato / 2, lato, lato));
    }
    p.fillPath(percorso, QColor(kColoreGiunzione));
}
QPen pennaEscluso(double s)
{
    return QPen(QColor(kColoreGpx), 2 * s);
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

// Labels placed one by one, each beside its point where it covers nothing drawn: it tries
// places around the point, near and then farther, and takes the first whose pixels are all
// background and that overlaps no label placed; failing that, of those that overlap no label,
// the one covering the fewest pixels drawn. A label that only helps (`facoltativa`: where the
// road starts or ends, which its bar already shows) is left out rather than cover anything.
class Etichette
{
public:
    Etichette(QImage &immagine, QRectF mappa, std::vector<Posata> *posate)
        : immagine_(immagine), mappa_(mappa), posate_(posate)
    {}

    void occupa(QRectF r) { occupati_.push_back(r); }

    void metti(QPainter &p, QPointF punto, const QString &testo, QRgb colore, double s,
               bool facoltativa = false)
    {
        const QFontMetricsF m(p.font());
        const double w = m.horizontalAdvance(testo) + 2, h = m.height() + 2;
        QRectF scelto;
        long meglio = -1;
        for (const double d : {7 * s, 18 * s, 32 * s}) {
            const QPointF posti[] = {
                {punto.x() + d, punto.y() - d - h},     {punto.x() - d - w, punto.y() - d - h},
                {punto.x() + d, punto.y() + d},         {punto.x() - d - w, punto.y() + d},
                {punto.x() + d, punto.y() - h / 2},     {punto.x() - d - w, punto.y() - h / 2},
                {punto.x() - w / 2, punto.y() - d - h}, {punto.x() - w / 2, punto.y() + d}};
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
    // The pixels drawn (not the background) under `r`, in device pixels.
    long inchiostro(QRectF r) const
    {
        const qreal dpr = immagine_.devicePixelRatio();
        const int x0 = std::max(0, static_cast<int>(r.left() * dpr));
        const int x1 = std::min(immagine_.width(), static_cast<int>(std::ceil(r.right() * dpr)));
        const int y0 = std::max(0, static_cast<int>(r.top() * dpr));
        const int y1 = std::min(immagine_.height(), static_cast<int>(std::ceil(r.bottom() * dpr)));
        long n = 0;
        for (int y = y0; y < y1; ++y) {
            const auto *riga = reinterpret_cast<const QRgb *>(immagine_.constScanLine(y));
            for (int x = x0; x < x1; ++x)
                n += riga[x] != kColoreSfondo ? 1 : 0;
        }
        return n;
    }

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

double metriDellaScala(const Fatti &fatti, qreal scala)
{
    return lunghezzaScala(adatta(fatti, scala));
}

double altezzaLegenda(const Fatti &fatti, double larghezza, const QFont &carattere)
{
    return std::ceil(disponi(vociLegenda(fatti), larghezza, carattereLegenda(carattere)).altezza);
}

QFont caratterePer(const QWidget *box)
{
    QFont f = box->font();
    f.setPixelSize(QFontInfo(box->font()).pixelSize());
    return f;
}

namespace {

QImage dipingi(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere,
               std::vector<Posata> *posate)
{
    const Adattamento a = adatta(fatti, scala);
    const std::vector<VoceLegenda> voci = vociLegenda(fatti);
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

    // The road kept, solid; the stretch replaced, dashed; the GPX track, wider, over both.
    p.setPen(pennaStrada(s));
    const QPolygonF prima = poligonale(fatti.prima, a);
    const QPolygonF dopo = poligonale(fatti.dopo, a);
    traccia(p, prima);
    traccia(p, dopo);
    p.setPen(pennaSostituito(s));
    const QPolygonF sostituito = poligonale(fatti.sostituito, a);
    traccia(p, sostituito);
    p.setPen(pennaGpx(s));
    const QPolygonF gpx = poligonale(fatti.gpx, a);
    traccia(p, gpx);
    // The direction of travel: arrowheads along the road and along the GPX track, which a
    // reversed track shows against the road's.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kColoreStrada));
    frecce(p, prima, {0.5}, s);
    frecce(p, dopo, {0.5}, s);
    p.setBrush(QColor(kColoreSostituito));
    frecce(p, sostituito, {0.5}, s);
    p.setBrush(QColor(kColoreGpx));
    frecce(p, gpx, {0.25, 0.5, 0.75}, s, 6);
    if (fatti.escluso) {
        // The first GPX point, left out: a hollow ring.
        p.setPen(pennaEscluso(s));
        p.setBrush(QColor(kColoreSfondo));
        p.drawEllipse(a(*fatti.escluso), 5 * s, 5 * s);
    }

    // Each far junction: a dotted segment with a bar across each end. Two that coincide (a
    // reversed GPX track's, each from one note to the far end of the track) are drawn apart
    // and labelled once with both lengths.
    struct Salto {
        QLineF segmento;
        QString testo;
    };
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
    p.setBrush(Qt::NoBrush);
    for (const Salto &salto : salti) {
        const QLineF &segmento = salto.segmento;
        punteggiata(p, segmento, s);
        p.setPen(QPen(QColor(kColoreGiunzione), 2.5 * s, Qt::SolidLine, Qt::FlatCap));
        if (segmento.length() > 0) {
            QLineF normale = segmento.normalVector();
            normale.setLength(6 * s);
            const QPointF d = normale.p2() - normale.p1();
            p.drawLine(segmento.p1() - d, segmento.p1() + d);
            p.drawLine(segmento.p2() - d, segmento.p2() + d);
        }
    }

    // Where the road starts or ends: a dark bar across it.
    p.setPen(QPen(QColor(kColoreNota), 2 * s, Qt::SolidLine, Qt::FlatCap));
    const auto capo = [&](const std::optional<Punto> &dove, const QPolygonF &linea, bool inizio) {
        if (!dove || linea.size() < 2)
            return;
        const QLineF ultimo = inizio ? QLineF(linea[1], linea[0])
                                     : QLineF(linea[linea.size() - 2], linea[linea.size() - 1]);
        if (ultimo.length() <= 0)
            return;
        QLineF normale = ultimo.normalVector();
        normale.setLength(7 * s);
        const QPointF d = normale.p2() - normale.p1();
        p.drawLine(a(*dove) - d, a(*dove) + d);
    };
    capo(fatti.inizio_strada, prima, true);
    capo(fatti.fine_strada, fatti.operazione == Operazione::Deviazione ? dopo : gpx, false);

    // The notes removed: small dark squares on the stretch.
    p.setPen(QPen(QColor(kColoreSfondo), 1 * s));
    p.setBrush(QColor(kColoreNota));
    for (const Nota &n : fatti.rimosse)
        p.drawRect(QRectF(a(n.punto) - QPointF(3 * s, 3 * s), QSizeF(6 * s, 6 * s)));
    // The notes: a dark dot with a white rim.
    p.setPen(QPen(QColor(kColoreSfondo), 1.5 * s));
    for (const Nota &n : fatti.note) {
        if (n.segno)
            p.drawEllipse(a(n.punto), 5 * s, 5 * s);
    }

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
    p.setFont(legenda);
    const QString scala_testo = testoScala(metri);
    const QPointF dove_scala = fine + QPointF(6 * s, QFontMetricsF(legenda).ascent() / 2);
    testoConAlone(p, dove_scala, scala_testo, kColoreScala);

    // The labels, each where it covers nothing: the notes' numbers first, then the junctions'
    // lengths, the notes removed and the road's ends.
    Etichette etichette(immagine, QRectF(0, 0, a.larghezza, a.altezza), posate);
    etichette.occupa(QFontMetricsF(legenda).boundingRect(scala_testo).translated(dove_scala));
    QFont grassetto = carattere;
    grassetto.setPixelSize(QFontInfo(carattere).pixelSize());
    grassetto.setBold(true);
    p.setFont(grassetto);
    for (const Nota &n : fatti.note)
        etichette.metti(p, a(n.punto), n.numero, kColoreNota, s);
    QFont normale = grassetto;
    normale.setBold(false);
    p.setFont(normale);
    for (const Salto &salto : salti) {
        if (!salto.testo.isEmpty())
            etichette.metti(p, salto.segmento.center(), salto.testo, kColoreGiunzione, s);
    }
    for (const Nota &n : fatti.rimosse) {
        if (!n.numero.isEmpty())
            etichette.metti(p, a(n.punto), n.numero, kColoreNota, s);
    }
    if (fatti.inizio_strada)
        etichette.metti(p, a(*fatti.inizio_strada), QStringLiteral("inizio"), kColoreNota, s, true);
    if (fatti.fine_strada && fatti.operazione == Operazione::Deviazione)
        etichette.metti(p, a(*fatti.fine_strada), QStringLiteral("fine"), kColoreNota, s, true);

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
        case Voce::Giunzione:
            punteggiata(p, QLineF(sinistra, destra), s);
            break;
        case Voce::Escluso:
            p.setPen(pennaEscluso(s));
            p.setBrush(QColor(kColoreSfondo));
            p.drawEllipse(c.center(), 5 * s, 5 * s);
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

QImage disegna(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere)
{
    return dipingi(fatti, dpr, scala, carattere, nullptr);
}

std::vector<Posata> etichette(const Fatti &fatti, qreal dpr, qreal scala, const QFont &carattere)
{
    std::vector<Posata> posate;
    dipingi(fatti, dpr, scala, carattere, &posate);
    return posate;
}

// The legend's words, for the description: the same entries as the picture's.
QString legendaDescritta(const Fatti &fatti)
{
    QString testo;
    for (const VoceLegenda &v : vociLegenda(fatti)) {
        QString come;
        switch (v.voce) {
        case Voce::Strada:
            come = QStringLiteral("linea grigia continua");
            break;
        case Voce::Sostituito:
            come = QStringLiteral("linea grigia tratteggiata");
            break;
        case Voce::Gpx:
            come = QStringLiteral("linea blu, la più larga");
            break;
        case Voce::Giunzione:
            come = QStringLiteral("linea arancione punteggiata");
            break;
        case Voce::Escluso:
            come = QStringLiteral("cerchio vuoto blu");
            break;
        }
        testo += (testo.isEmpty() ? QString() : QStringLiteral("; ")) + v.testo +
                 QStringLiteral(", ") + come;
    }
    return testo;
}

} // namespace schizzo
