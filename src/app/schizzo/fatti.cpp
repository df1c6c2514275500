#include "app/schizzo/schizzo.h"

#include "app/parole.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace schizzo {

namespace {

// Metres per degree of latitude, on the sphere of 6,371 km of the details' distances.
constexpr double kMetriPerGrado = 6371000.0 * std::numbers::pi / 180.0;
// A bounding box narrower than this, in metres, is widened to it, so that a line of one
// place still draws at a sensible scale.
constexpr double kEstensioneMinima = 20;

double distanza(Punto a, Punto b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// The local projection, fixed on the first drawable point it is given.
class Proiezione
{
public:
    std::optional<Punto> punto(const json::Value &punti, std::size_t i)
    {
        const std::optional<std::pair<double, double>> c = parole::coordinateDelPunto(punti, i);
        if (!c)
            return std::nullopt;
        if (!riferimento_) {
            riferimento_ = c;
            coseno_ = std::cos(c->first * std::numbers::pi / 180.0);
        }
        // The difference taken into [-180, 180]: a road across the 180th meridian stays in one
        // piece.
        double dlon = c->second - riferimento_->second;
        if (dlon > 180 || dlon < -180)
            dlon = std::remainder(dlon, 360.0);
        const Punto p{dlon * coseno_ * kMetriPerGrado,
                      (c->first - riferimento_->first) * kMetriPerGrado};
        // A latitude so far beyond the poles that its metres overflow has no place at all.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return std::nullopt;
        return p;
    }

private:
    std::optional<std::pair<double, double>> riferimento_;
    double coseno_ = 1;
};

// A line thinned as it is read: a point is kept when it lies farther than the tolerance from
// the last point kept, so every point read lies within about twice the tolerance of the line
// drawn. The tolerance starts at zero and grows only when the points kept reach
// kPuntiPerLinea: it then becomes the length kept over half that count, which at least halves
// them. So memory stays at kPuntiPerLinea points, the time is linear, and a line that fits in
// the budget is drawn exactly. The last point read always ends the line.
class Linea
{
public:
    void aggiungi(Punto p)
    {
        if (ultimo_)
            lunghezza_ += distanza(*ultimo_, p);
        ultimo_ = p;
        ++letti_;
        if (!punti_.empty() && distanza(punti_.back(), p) <= soglia_)
            return;
        punti_.push_back(p);
        if (punti_.size() >= kPuntiPerLinea)
            dirada();
    }
    // The length of the path through every point read, in metres.
    double lunghezza() const { return lunghezza_; }
    std::size_t letti() const { return letti_; }
    // The points to draw, in the order read, or reversed.
    std::vector<Punto> punti(bool rovescia = false) &&
    {
        if (ultimo_ && (punti_.empty() || distanza(punti_.back(), *ultimo_) > 0))
            punti_.push_back(*ultimo_);
        if (rovescia)
            std::reverse(punti_.begin(), punti_.end());
        return std::move(punti_);
    }

private:
    void dirada()
    {
        double tenuta = 0;
        for (std::size_t i = 1; i < punti_.size(); ++i)
            tenuta += distanza(punti_[i - 1], punti_[i]);
        soglia_ = std::max(2 * soglia_, tenuta / static_cast<double>(kPuntiPerLinea / 2 - 1));
        std::size_t scritti = 1;
        for (std::size_t i = 1; i < punti_.size(); ++i) {
            if (distanza(punti_[scritti - 1], punti_[i]) > soglia_)
                punti_[scritti++] = punti_[i];
        }
        punti_.resize(scritti);
    }

    std::vector<Punto> punti_;
    std::optional<Punto> ultimo_;
    double soglia_ = 0;
    double lunghezza_ = 0;
    std::size_t letti_ = 0;
};

// How the points of a line are read. A point read from the roadbook's text costs far more
// than drawing it, so a long line is sampled: at most about kLettiPerLinea points, evenly
// spread, its two ends always among them; at that many the sketch is finer than its pixels
// for any real track. `tutti` reads every point: when the samples hold fewer than two
// drawable points, whether a line can be drawn is decided on all of them.
struct Lettura {
    Proiezione &proiezione;
    bool tutti = false;

    // The gap between points read that spreads kLettiPerLinea over n points.
    std::size_t passo(std::size_t n) const
    {
        return tutti ? 1 : std::max<std::size_t>(1, (n + kLettiPerLinea - 1) / kLettiPerLinea);
    }

    // Reads punti[da] towards punti[a], both included, in either direction, `passo` apart,
    // into `linea`, until the line is `metri` long. A walk whose end is its length, whose
    // points are denser than the gap supposed, doubles the gap after each kLettiPerLinea
    // points read.
    void leggi(const json::Value &punti, std::size_t da, std::size_t a, std::size_t passo,
               double metri, Linea &linea) const
    {
        const bool avanti = a >= da;
        std::size_t letti = 0;
        for (std::size_t i = da;;) {
            if (const std::optional<Punto> p = proiezione.punto(punti, i))
                linea.aggiungi(*p);
            if (i == a || linea.lunghezza() >= metri)
                return;
            if (++letti % kLettiPerLinea == 0 && !tutti)
                passo *= 2;
            const std::size_t salto = std::min(passo, avanti ? a - i : i - a);
            i = avanti ? i + salto : i - salto;
        }
    }
};

// A junction of `metri`, when the warnings' rule finds it too long, drawn from `strada` to
// `gpx`.
void aggiungiGiunzione(Fatti &fatti, std::optional<double> metri, std::optional<Punto> strada,
                       std::optional<Punto> gpx, const QString &nota)
{
    if (metri && strada && gpx && parole::oltreCinquantaMetri(*metri))
        fatti.giunzioni.push_back({*strada, *gpx, *metri, nota});
}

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

namespace {

std::optional<Fatti> deviazione(const json::Value &track, const json::Value &punti,
                                std::size_t idx_start, std::size_t idx_final,
                                const QString &nota_start, const QString &nota_final, bool tutti)
{
    Proiezione proiezione;
    const Lettura lettura{proiezione, tutti};
    Linea sostituito;
    const std::size_t passo = lettura.passo(idx_final - idx_start + 1);
    lettura.leggi(track, idx_start, idx_final, passo, INFINITY, sostituito);
    const std::optional<Punto> punto_start = proiezione.punto(track, idx_start);
    const std::optional<Punto> punto_final = proiezione.punto(track, idx_final);
    // The road on each side: a quarter of the stretch, and at least kStradaMinima in all; it
    // is read at the stretch's gap, as its points are likely as dense.
    const double lato =
        std::max(sostituito.lunghezza() / 4, (kStradaMinima - sostituito.lunghezza()) / 2);
    Linea prima;
    lettura.leggi(track, idx_start, 0, passo, lato, prima);
    Linea dopo;
    lettura.leggi(track, idx_final, track.size() - 1, passo, lato, dopo);
    Linea gpx;
    lettura.leggi(punti, 0, punti.size() - 1, lettura.passo(punti.size()), INFINITY, gpx);
    // The start and final notes' points are read by two walks each.
    const std::size_t strada = sostituito.letti() + prima.letti() + dopo.letti() -
                               (punto_start ? 1 : 0) - (punto_final ? 1 : 0);
    if (strada < 2 || gpx.letti() < 2)
        return std::nullopt;

    Fatti fatti;
    fatti.operazione = Operazione::Deviazione;
    fatti.prima = std::move(prima).punti(true);
    fatti.sostituito = std::move(sostituito).punti();
    fatti.dopo = std::move(dopo).punti();
    fatti.gpx = std::move(gpx).punti();
    fatti.nota_start = nota_start;
    fatti.nota_final = nota_final;
    if (punto_start)
        fatti.note.push_back({*punto_start, nota_start});
    if (punto_final)
        fatti.note.push_back({*punto_final, nota_final});
    // The junctions as the warnings measure them.
    const std::size_t ultimo = punti.size() - 1;
    aggiungiGiunzione(fatti, parole::distanza(track.at(idx_start), punti.at(0)), punto_start,
                      proiezione.punto(punti, 0), nota_start);
    aggiungiGiunzione(fatti, parole::distanza(punti.at(ultimo), track.at(idx_final)), punto_final,
                      proiezione.punto(punti, ultimo), nota_final);
    return fatti;
}

std::optional<Fatti> prolungamento(const json::Value &track, const json::Value &punti,
                                   const QString &nota_finale, bool tutti)
{
    Proiezione proiezione;
    const Lettura lettura{proiezione, tutti};
    const std::optional<Punto> escluso = proiezione.punto(punti, 0);
    Linea gpx;
    const std::size_t passo = lettura.passo(punti.size() - 1);
    lettura.leggi(punti, 1, punti.size() - 1, passo, INFINITY, gpx);
    // The last stretch of road, as long as the GPX track and at least kStradaMinima, read at
    // the GPX track's gap.
    Linea strada;
    const std::size_t fine = track.size() - 1;
    lettura.leggi(track, fine, 0, passo, std::max(gpx.lunghezza(), kStradaMinima), strada);
    if (strada.letti() < 2 || gpx.letti() + (escluso ? 1 : 0) < 2)
        return std::nullopt;

    Fatti fatti;
    fatti.operazione = Operazione::Prolungamento;
    fatti.prima = std::move(strada).punti(true);
    // The new road goes from the old end to the second GPX point.
    fatti.gpx.push_back(fatti.prima.back());
    const std::vector<Punto> aggiunti = std::move(gpx).punti();
    fatti.gpx.insert(fatti.gpx.end(), aggiunti.begin(), aggiunti.end());
    fatti.escluso = escluso;
    fatti.nota_final = nota_finale;
    if (const std::optional<Punto> nuova = proiezione.punto(punti, punti.size() - 1))
        fatti.note.push_back({*nuova, nota_finale});
    aggiungiGiunzione(fatti, parole::distanza(track.at(fine), punti.at(0)),
                      proiezione.punto(track, fine), escluso, QString());
    return fatti;
}

} // namespace

std::optional<Fatti> fattiDeviazione(const json::Value &track, const json::Value &punti,
                                     std::size_t idx_start, std::size_t idx_final,
                                     const QString &nota_start, const QString &nota_final)
{
    if (idx_start > idx_final || idx_final >= track.size() || punti.size() < 2)
        return std::nullopt;
    if (std::optional<Fatti> fatti =
            deviazione(track, punti, idx_start, idx_final, nota_start, nota_final, false))
        return fatti;
    return deviazione(track, punti, idx_start, idx_final, nota_start, nota_final, true);
}

std::optional<Fatti> fattiProlungamento(const json::Value &track, const json::Value &punti,
                                        const QString &nota_finale)
{
    if (track.size() == 0 || punti.size() < 2)
        return std::nullopt;
    if (std::optional<Fatti> fatti = prolungamento(track, punti, nota_finale, false))
        return fatti;
    return prolungamento(track, punti, nota_finale, true);
}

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

QString nomeAccessibile(const Fatti &fatti)
{
    return fatti.operazione == Operazione::Deviazione ? QStringLiteral("Schema della deviazione")
                                                      : QStringLiteral("Schema del prolungamento");
}

QString descrizione(const Fatti &fatti, qreal scala)
{
    QString testo;
    if (fatti.operazione == Operazione::Deviazione)
        testo = QStringLiteral("Schema della deviazione: tratto sostituito tra le note %1 e %2, "
                               "tratteggiato in grigio; la strada tenuta prima e dopo in grigio; "
                               "la traccia del GPX al suo posto in blu.")
                    .arg(fatti.nota_start, fatti.nota_final);
    else
        testo = QStringLiteral("Schema del prolungamento: l'ultimo tratto della strada in grigio "
                               "e la traccia del GPX aggiunta in blu, fino alla nuova nota "
                               "finale %1; il primo punto del GPX, lasciato fuori, è un cerchio "
                               "vuoto.")
                    .arg(fatti.nota_final);
    for (const Giunzione &g : fatti.giunzioni) {
        const QString dove = g.nota.isEmpty() ? QStringLiteral("la fine della strada")
                                              : QStringLiteral("la nota %1").arg(g.nota);
        testo += QStringLiteral(" In arancione la giunzione di %1 tra %2 e il GPX.")
                     .arg(parole::testoDistanza(g.metri), dove);
    }
    return testo + QStringLiteral(" Nord in alto; scala di %1.")
                       .arg(testoScala(lunghezzaScala(adatta(fatti, scala))));
}

QLabel *crea(const Fatti &fatti, QWidget *box)
{
    // At most 60% of the screen's free width, and the height the box leaves: what it asks for
    // before the sketch (Qt's own sizing, which wraps its texts narrower, so no less than it
    // takes once fitted), a row's spacing and a window's title bar.
    constexpr int kCornice = 64;
    qreal scala = 1;
    if (const QScreen *schermo = box->screen()) {
        const QRect libero = schermo->availableGeometry();
        scala = std::min({1.0, libero.width() * 0.6 / kLarghezza,
                          (libero.height() - box->sizeHint().height() - kCornice) /
                              static_cast<double>(kAltezza)});
    }
    if (scala < kScalaMinima)
        return nullptr;
    const QImage immagine = disegna(fatti, box->devicePixelRatioF(), scala);
    auto *etichetta = new QLabel(box);
    etichetta->setObjectName(QStringLiteral("sentrova_schizzo"));
    etichetta->setPixmap(QPixmap::fromImage(immagine));
    etichetta->setFixedSize(immagine.deviceIndependentSize().toSize());
    etichetta->setAccessibleName(nomeAccessibile(fatti));
    etichetta->setAccessibleDescription(descrizione(fatti, scala));
    return etichetta;
}

Aggiunta aggiunta(const std::optional<Fatti> &fatti)
{
    if (!fatti)
        return {};
    return [fatti = *fatti](QMessageBox &box) -> QWidget * { return crea(fatti, &box); };
}

} // namespace schizzo
