// The sketch that the success box shows below its details: what a splice did, as a small map.
//
// Three jobs, a file each, each testable alone:
// - the facts (fatti.cpp): from the roadbook's track, the GPX points, the stretch's indices
//   and the note numbers, the lines to draw as plain projected points (fattiDeviazione,
//   fattiProlungamento). Only the window of road the sketch shows is read; a long line is
//   sampled evenly, and each line is thinned while it is read, so a track of millions of
//   points costs a few thousand points read and kept;
// - the drawing (disegno.cpp): a QImage of those facts at a device pixel ratio (disegna);
// - the label (etichetta.cpp): a label with that image, its accessible name and its Italian
//   description (crea).
//
// The projection is local: x is metres east, y metres north of a reference point, the first
// drawable point read (the start note's point of a deviation, the first GPX point of an
// extension), with the longitude difference taken between -180 and 180 degrees and scaled by
// the cosine of the reference latitude, on the sphere of the details' distances. The drawing
// has north up; it fits the bounding box of every point it draws (lines, dots, junctions) into
// the image less kMargine on each side (both scaled with a smaller picture), at one scale for
// both axes, centred; a box narrower than 20 m is widened to 20 m.
//
// A point is drawable when it has numeric, finite `lat` and `lon` (the details' rule); the
// others are skipped. With fewer than two drawable points of road or of GPX there is no
// sketch.
#pragma once

#include "app/riquadro.h"
#include "roadbook/deviation.h"
#include "roadbook/extension.h"
#include "json/json.h"

#include <QImage>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QLabel;
class QMessageBox;
class QWidget;

namespace schizzo {

// The logical size of the sketch and its margin, in pixels.
inline constexpr int kLarghezza = 420;
inline constexpr int kAltezza = 260;
inline constexpr int kMargine = 28;
// At most this many points are drawn for each line, chosen from at most about
// kLettiPerLinea points read.
inline constexpr std::size_t kPuntiPerLinea = 2000;
inline constexpr std::size_t kLettiPerLinea = 4096;
// The road shown beside a splice is at least this long, when the track has it.
inline constexpr double kStradaMinima = 300;

// The colours: the GPX track in a strong blue, the road in greys, the junctions in orange;
// blue, grey and orange stay apart for the common kinds of colour blindness.
inline constexpr QRgb kColoreGpx = 0xff1565c0;
inline constexpr QRgb kColoreStrada = 0xff616161;
inline constexpr QRgb kColoreSostituito = 0xff9e9e9e;
inline constexpr QRgb kColoreGiunzione = 0xffe65100;
inline constexpr QRgb kColoreNota = 0xff212121;
inline constexpr QRgb kColoreScala = 0xff000000;
inline constexpr QRgb kColoreSfondo = 0xffffffff;

struct Punto {
    double x = 0;
    double y = 0;
};

// A note drawn as a dot labelled with its number, as the roadbook writes it.
struct Nota {
    Punto punto;
    QString numero;
};

// A junction longer than the warnings' threshold, drawn as a marked segment from the road to
// the GPX, labelled with its length; `nota` is the number of the note at its road end, or
// empty at the end of the road.
struct Giunzione {
    Punto strada;
    Punto gpx;
    double metri = 0;
    QString nota;
};

enum class Operazione { Deviazione, Prolungamento };

struct Fatti {
    Operazione operazione = Operazione::Deviazione;
    // A deviation: the road from a quarter of the stretch's length before it to the start
    // note's point, the stretch replaced (dashed) and the road from the final note's point
    // on. An extension: the last stretch of road in `prima`, the others empty.
    std::vector<Punto> prima;
    std::vector<Punto> sostituito;
    std::vector<Punto> dopo;
    // The GPX points put in the road: all of them for a deviation, all but the first for an
    // extension, whose first point is `escluso` (left out) and whose line starts at the road's
    // end.
    std::vector<Punto> gpx;
    std::optional<Punto> escluso;
    // The dots of the notes whose points can be drawn: the start and final notes of a
    // deviation, the new final note of an extension.
    std::vector<Nota> note;
    std::vector<Giunzione> giunzioni;
    // The numbers of those notes, drawn or not: an extension has only the final one.
    QString nota_start;
    QString nota_final;
};

// The facts of `fatta`, a deviation that replaced track[idx_start..idx_final] by `punti`,
// drawn as the operation measured it (its junctions); none when fewer than two points of road
// or of GPX can be drawn.
std::optional<Fatti> fattiDeviazione(const json::Value &track, const json::Value &punti,
                                     const roadbook::Deviation &fatta, const QString &nota_start,
                                     const QString &nota_final);
// The facts of `fatta`, an extension that appended `punti` (less the first) to `track` and
// put the new final note `nota_finale` at its end; none when fewer than two points can be
// drawn.
std::optional<Fatti> fattiProlungamento(const json::Value &track, const json::Value &punti,
                                        const roadbook::Extension &fatta,
                                        const QString &nota_finale);

// A round length for a scale bar of at most `massimo` metres: 1, 2 or 5 times a power of ten,
// from 1 m to 10,000 km.
double lunghezzaTonda(double massimo);
// A round length as the scale bar labels it: "500 m", "2 km".
QString testoScala(double metri);

// The picture, kLarghezza x kAltezza logical pixels scaled by `scala`, at `dpr` device pixels
// per logical pixel.
QImage disegna(const Fatti &fatti, qreal dpr, qreal scala = 1);
// The length in metres of the picture's scale bar, which the description says too.
double metriDellaScala(const Fatti &fatti, qreal scala = 1);
// What the picture shows, in Italian, for assistive technology.
QString nomeAccessibile(const Fatti &fatti);
QString descrizione(const Fatti &fatti, qreal scala = 1);

// The sketch as a label for `box`: drawn at its device pixel ratio, smaller on a screen too
// small for the box with the full sketch, with its accessible name and description; none on
// a screen that has no room for it at kScalaMinima of its size, so that the box still fits.
inline constexpr double kScalaMinima = 0.4;
QLabel *crea(const Fatti &fatti, QWidget *box);
// What the success box puts below its details: the sketch of `fatti`, made for the box; none
// without facts.
Aggiunta aggiunta(const std::optional<Fatti> &fatti);

} // namespace schizzo
