// The sketch that the success box shows below its details: what a splice did, as a small map.
//
// Three jobs, a file each, each testable alone:
// - the facts (fatti.cpp): from the roadbook's track, the GPX points, the stretch's indices
//   and the note numbers, the lines to draw as plain projected points (fattiDeviazione,
//   fattiProlungamento). Only the window of road the sketch shows is read; a long line is
//   sampled evenly, and each line is thinned while it is read, so a track of millions of
//   points costs a few thousand points read and kept;
// - the drawing (disegno.cpp): a QImage of those facts at a device pixel ratio (disegna), with
//   a legend of what it draws in a strip below the map, and an end whose marks the map cannot
//   tell apart drawn again, magnified, in an inset in one of the map's corners;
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

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QLabel;
class QMessageBox;
class QWidget;

namespace schizzo {

// The logical size of the sketch's map and its margin, in pixels; the legend's strip adds to
// the height.
inline constexpr int kLarghezza = 420;
inline constexpr int kAltezza = 260;
inline constexpr int kMargine = 28;
// At most this many points are drawn for each line, chosen from at most about
// kLettiPerLinea points read.
inline constexpr std::size_t kPuntiPerLinea = 2000;
inline constexpr std::size_t kLettiPerLinea = 4096;
// The road shown beside a splice is at least this long, when the track has it.
inline constexpr double kStradaMinima = 300;
// Up to this many notes removed are each marked and numbered; more are each marked, and
// labelled once with their lowest and highest numbers and their count. At most
// kRimosseSegnate of them are marked, evenly chosen.
inline constexpr std::size_t kRimosseNumerate = 3;
inline constexpr std::size_t kRimosseSegnate = 500;
// The text size, in pixels, at which the map has its logical size: a box whose font is larger
// gets a larger map.
inline constexpr double kCarattereDiRiferimento = 12;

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

// A note drawn as a dot labelled with its number, as the roadbook writes it; `ultima`: the
// input's last note, which an extension follows.
struct Nota {
    Punto punto;
    QString numero;
    bool ultima = false;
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
    // deviation; the input's last note and the new final note of an extension.
    std::vector<Nota> note;
    std::vector<Giunzione> giunzioni;
    // The numbers of those notes, drawn or not: an extension has only the final one.
    QString nota_start;
    QString nota_final;
    // The notes a deviation removed whose points can be drawn, as crosses on the stretch
    // replaced: each numbered, or, past kRimosseNumerate, unnumbered, the stretch then labelled
    // once with `etichetta_rimosse`.
    std::vector<Nota> rimosse;
    // The notes removed by the box's rule (roadbook::rangeOf), as the description gives them,
    // "5", "5, 6, 7" or "da 3 a 299, 297 note", and as the picture's label, "rimosse 3–299,
    // 297 note" (empty up to kRimosseNumerate); both empty when none.
    QString testo_rimosse;
    QString etichetta_rimosse;
    // Whether the GPX track seems to run against the road, as the operation found.
    bool rovesciato = false;
    // The road's first point and its last, after the splice, when the picture reaches them.
    std::optional<Punto> inizio_strada;
    std::optional<Punto> fine_strada;
};

// The facts of `fatta`, a deviation that replaced track[idx_start..idx_final] by `punti`,
// drawn as the operation measured it (its junctions, the notes it removed and their idx, whether
// the GPX seems reversed); none when fewer than two points of road or of GPX can be drawn.
std::optional<Fatti> fattiDeviazione(const json::Value &track, const json::Value &punti,
                                     const roadbook::Deviation &fatta, const QString &nota_start,
                                     const QString &nota_final);
// The facts of `fatta`, an extension that appended `punti` (less the first) to `track` and
// put the new final note `nota_finale` at its end, the road's old end labelled with the last
// note's number; none when fewer than two points can be drawn.
std::optional<Fatti> fattiProlungamento(const json::Value &track, const json::Value &punti,
                                        const roadbook::Extension &fatta,
                                        const QString &nota_finale);

// A round length for a scale bar of at most `massimo` metres: 1, 2 or 5 times a power of ten,
// from 1 m to 10,000 km.
double lunghezzaTonda(double massimo);
// A round length as the scale bar labels it: "500 m", "2 km".
QString testoScala(double metri);

// The picture: the map, kLarghezza x kAltezza logical pixels scaled by `scala` (its height
// `altezza` instead, when given), and below it the legend's strip, at `dpr` device pixels per
// logical pixel. Its labels are set in `carattere` (the box's font; the application's by
// default), its legend a little smaller.
QImage disegna(const Fatti &fatti, qreal dpr, qreal scala = 1, const QFont &carattere = {},
               double altezza = 0);
// A label as the picture placed it: its text and its box, in logical pixels.
struct Posata {
    QString testo;
    QRectF dove;
};
// The labels of the picture disegna draws with the same arguments, in the order placed.
std::vector<Posata> etichette(const Fatti &fatti, qreal dpr, qreal scala = 1,
                              const QFont &carattere = {}, double altezza = 0);
// The height of the legend's strip below the map disegna draws with the same arguments.
double altezzaLegenda(const Fatti &fatti, qreal scala, double altezza, const QFont &carattere = {});
// The font of the labels for a box: the box's own, as a pixel size.
QFont caratterePer(const QWidget *box);
// The length in metres of the picture's scale bar, which the description says too.
double metriDellaScala(const Fatti &fatti, qreal scala = 1, double altezza = 0);
// What the picture shows, in Italian, for assistive technology.
QString nomeAccessibile(const Fatti &fatti);
QString descrizione(const Fatti &fatti, qreal scala = 1, double altezza = 0);
// The legend's entries as the description gives them: each name and what it is drawn as.
QString legendaDescritta(const Fatti &fatti, qreal scala = 1, double altezza = 0);

// The sketch's size for a box in `carattere` on a screen whose free area is `schermo`
// (logical pixels): the map's scale, in proportion to the font's pixel size against
// kCarattereDiRiferimento and at most kLarghezzaSchermo of the screen's width, and the map's
// height, at most kAltezzaSchermo of the screen's height with the legend's strip below it;
// none when the screen has no room for it at kScalaMinima of its size. It depends on the
// screen and the font alone, not on the box's other texts.
inline constexpr double kScalaMinima = 0.4;
inline constexpr double kLarghezzaSchermo = 0.6;
inline constexpr double kAltezzaSchermo = 0.45;
struct Misura {
    qreal scala = 1;
    double altezza = 0; // of the map, in logical pixels
};
std::optional<Misura> misura(const Fatti &fatti, const QFont &carattere, QSizeF schermo);
// The sketch as a label for `box`: drawn at its device pixel ratio at the size misura gives
// for the box's font and screen, its labels in the box's font and size, with its accessible
// name and description; none when misura gives none.
QLabel *crea(const Fatti &fatti, QWidget *box);
// What the success box puts below its details: the sketch of `fatti`, made for the box; none
// without facts.
Aggiunta aggiunta(const std::optional<Fatti> &fatti);

} // namespace schizzo
