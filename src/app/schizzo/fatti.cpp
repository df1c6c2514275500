// The sketch's facts: the lines a splice gives, read from the track and the GPX points as
// projected points, sampled and thinned as they are read.
#include "app/schizzo/schizzo.h"

#include "parole/parole.h"
#include "roadbook/geometry.h"
#include "roadbook/roadbook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace schizzo {

namespace {

// Metres per degree of latitude, on the sphere of the details' distances.
constexpr double kMetriPerGrado = roadbook::kEarthRadius * std::numbers::pi / 180.0;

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
        const std::optional<roadbook::LatLon> c = roadbook::placeAt(punti, i);
        if (!c)
            return std::nullopt;
        if (!riferimento_) {
            riferimento_ = c;
            coseno_ = std::cos(c->lat * std::numbers::pi / 180.0);
        }
        // The difference taken into [-180, 180]: a road across the 180th meridian stays in one
        // piece.
        double dlon = c->lon - riferimento_->lon;
        if (dlon > 180 || dlon < -180)
            dlon = std::remainder(dlon, 360.0);
        const Punto p{dlon * coseno_ * kMetriPerGrado,
                      (c->lat - riferimento_->lat) * kMetriPerGrado};
        // A latitude so far beyond the poles that its metres overflow has no place at all.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return std::nullopt;
        return p;
    }

private:
    std::optional<roadbook::LatLon> riferimento_;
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
    // into `linea`, until the line is `metri` long; true when it reached punti[a]. A walk
    // whose end is its length, whose points are denser than the gap supposed, doubles the gap
    // after each kLettiPerLinea points read.
    bool leggi(const json::Value &punti, std::size_t da, std::size_t a, std::size_t passo,
               double metri, Linea &linea) const
    {
        const bool avanti = a >= da;
        std::size_t letti = 0;
        for (std::size_t i = da;;) {
            if (const std::optional<Punto> p = proiezione.punto(punti, i))
                linea.aggiungi(*p);
            if (i == a)
                return true;
            if (linea.lunghezza() >= metri)
                return false;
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
    if (metri && strada && gpx && roadbook::isFarJunction(*metri))
        fatti.giunzioni.push_back({*strada, *gpx, *metri, nota});
}

// The notes removed: each marked (at most kRimosseSegnate, evenly chosen, so that a stretch of
// thousands of notes costs that many points), numbered when few; worded by the box's rule,
// from the lowest number to the highest, with their count.
void rimosse(Fatti &fatti, const json::Value &track, const roadbook::Deviation &fatta,
             Proiezione &proiezione)
{
    const std::size_t n = fatta.removed.size();
    if (n == 0)
        return;
    const bool numerate = n <= kRimosseNumerate;
    const std::size_t passo = std::max<std::size_t>(1, (n + kRimosseSegnate - 1) / kRimosseSegnate);
    for (std::size_t i = 0; i < n; i += passo) {
        const std::optional<std::int64_t> idx =
            i < fatta.removedIdx.size() ? fatta.removedIdx[i] : std::nullopt;
        if (!idx || *idx < 0 || static_cast<std::uint64_t>(*idx) >= track.size())
            continue;
        if (const std::optional<Punto> p = proiezione.punto(track, static_cast<std::size_t>(*idx)))
            fatti.rimosse.push_back({*p, numerate ? parole::valore(fatta.removed[i]) : QString()});
    }
    if (numerate) {
        for (std::size_t i = 0; i < n; ++i)
            fatti.testo_rimosse +=
                (i ? QStringLiteral(", ") : QString()) + parole::valore(fatta.removed[i]);
        return;
    }
    const roadbook::NumberRange numeri = roadbook::rangeOf(fatta.removed);
    if (!numeri.lowest || !numeri.highest)
        return;
    const QString da = parole::valore(*numeri.lowest);
    const QString a = parole::valore(*numeri.highest);
    const QString quante = parole::numero(static_cast<std::int64_t>(numeri.count));
    fatti.testo_rimosse = QStringLiteral("da %1 a %2, %3 note").arg(da, a, quante);
    fatti.etichetta_rimosse = QStringLiteral("rimosse %1\u2013%2, %3 note").arg(da, a, quante);
}

} // namespace

namespace {

std::optional<Fatti> deviazione(const json::Value &track, const json::Value &punti,
                                const roadbook::Deviation &fatta, const QString &nota_start,
                                const QString &nota_final, bool tutti)
{
    const std::size_t idx_start = fatta.idxStart;
    const std::size_t idx_final = fatta.idxFinal;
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
    const bool da_inizio = lettura.leggi(track, idx_start, 0, passo, lato, prima);
    Linea dopo;
    const bool a_fine = lettura.leggi(track, idx_final, track.size() - 1, passo, lato, dopo);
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
    if (da_inizio && !fatti.prima.empty())
        fatti.inizio_strada = fatti.prima.front();
    if (a_fine && !fatti.dopo.empty())
        fatti.fine_strada = fatti.dopo.back();
    fatti.rovesciato = fatta.reversed;
    rimosse(fatti, track, fatta, proiezione);
    fatti.nota_start = nota_start;
    fatti.nota_final = nota_final;
    if (punto_start)
        fatti.note.push_back({*punto_start, nota_start});
    if (punto_final)
        fatti.note.push_back({*punto_final, nota_final});
    // The junctions as the operation measured them.
    const std::size_t ultimo = punti.size() - 1;
    aggiungiGiunzione(fatti, fatta.junctionStart, punto_start, proiezione.punto(punti, 0),
                      nota_start);
    aggiungiGiunzione(fatti, fatta.junctionFinal, punto_final, proiezione.punto(punti, ultimo),
                      nota_final);
    return fatti;
}

std::optional<Fatti> prolungamento(const json::Value &track, const json::Value &punti,
                                   const roadbook::Extension &fatta, const QString &nota_finale,
                                   bool tutti)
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
    const bool da_inizio =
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
    fatti.rovesciato = fatta.reversed;
    if (da_inizio)
        fatti.inizio_strada = fatti.prima.front();
    fatti.fine_strada = fatti.gpx.back();
    // The input's last note, the new one's model, with its dot and number: at the road's old
    // end, or at its own point when it stands before it.
    if (fatta.lastNumber) {
        std::optional<Punto> dove = fatti.prima.back();
        if (fatta.lastIdx && *fatta.lastIdx != fine)
            dove = proiezione.punto(track, *fatta.lastIdx);
        if (dove)
            fatti.note.push_back({*dove, parole::valore(*fatta.lastNumber), true});
    }
    if (const std::optional<Punto> nuova = proiezione.punto(punti, punti.size() - 1))
        fatti.note.push_back({*nuova, nota_finale});
    aggiungiGiunzione(fatti, fatta.junction, proiezione.punto(track, fine), escluso, QString());
    return fatti;
}

} // namespace

std::optional<Fatti> fattiDeviazione(const json::Value &track, const json::Value &punti,
                                     const roadbook::Deviation &fatta, const QString &nota_start,
                                     const QString &nota_final)
{
    if (fatta.idxStart > fatta.idxFinal || fatta.idxFinal >= track.size() || punti.size() < 2)
        return std::nullopt;
    if (std::optional<Fatti> fatti = deviazione(track, punti, fatta, nota_start, nota_final, false))
        return fatti;
    return deviazione(track, punti, fatta, nota_start, nota_final, true);
}

std::optional<Fatti> fattiProlungamento(const json::Value &track, const json::Value &punti,
                                        const roadbook::Extension &fatta,
                                        const QString &nota_finale)
{
    if (track.size() == 0 || punti.size() < 2)
        return std::nullopt;
    if (std::optional<Fatti> fatti = prolungamento(track, punti, fatta, nota_finale, false))
        return fatti;
    return prolungamento(track, punti, fatta, nota_finale, true);
}

} // namespace schizzo
