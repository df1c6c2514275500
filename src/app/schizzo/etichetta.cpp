// The sketch's label for the success box: the picture at the box's size and pixel ratio, with
// its Italian accessible name and description.
#include "app/schizzo/schizzo.h"

#include "parole/parole.h"

#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace schizzo {

QString nomeAccessibile(const Fatti &fatti)
{
    return fatti.operazione == Operazione::Deviazione ? QStringLiteral("Schema della deviazione")
                                                      : QStringLiteral("Schema del prolungamento");
}

// Builds the text a sentence at a time, leaving out the optional ones whose facts are empty.
// `scala` and `altezza` must be the values given to disegna, because the legend and the scale
// bar's length are worked out from them.
QString descrizione(const Fatti &fatti, qreal scala, double altezza)
{
    QString testo;
    // Both numbers go through a single arg call, which fills the places in one pass: a note number
    // that itself holds "%2" stays as written. Each later sentence is likewise filled before it is
    // appended.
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
    // Only prolungamento sets `ultima`, so a deviation adds nothing here.
    for (const Nota &n : fatti.note) {
        if (n.ultima)
            testo += QStringLiteral(" L'ultima nota di prima, numero %1, ha il suo punto sulla "
                                    "strada.")
                         .arg(n.numero);
    }
    for (const Giunzione &g : fatti.giunzioni) {
        // An extension's junction carries an empty `nota`, since its road end is the old end of
        // the road.
        const QString dove = g.nota.isEmpty() ? QStringLiteral("la fine della strada")
                                              : QStringLiteral("la nota %1").arg(g.nota);
        testo += QStringLiteral(" In arancione la giunzione di %1 tra %2 e il GPX.")
                     .arg(parole::testoDistanza(g.metri), dove);
    }
    if (!fatti.testo_rimosse.isEmpty())
        testo += QStringLiteral(" Note rimosse, segnate con una croce sul tratto sostituito: %1.")
                     .arg(fatti.testo_rimosse);
    if (fatti.rovesciato)
        testo += QStringLiteral(" La traccia del GPX sembra al contrario: va contro il senso "
                                "della strada.");
    testo += QStringLiteral(" Le frecce danno il senso di marcia della strada e del GPX.");
    testo += QStringLiteral(" Legenda: %1.").arg(legendaDescritta(fatti, scala, altezza));
    return testo + QStringLiteral(" Nord in alto; scala di %1.")
                       .arg(testoScala(metriDellaScala(fatti, scala, altezza)));
}

std::optional<Misura> misura(const Fatti &fatti, const QFont &carattere, QSizeF schermo)
{
    // QFontInfo gives a pixel size even for a font set in points, where QFont's own would be -1.
    // An 18 px font gives 18 / 12 = 1.5, while a screen 600 wide caps the scale at 600 * 0.6 /
    // 420, about 0.86. A font under 12 px does not shrink the map.
    Misura m;
    m.scala = std::min(std::max(1.0, QFontInfo(carattere).pixelSize() / kCarattereDiRiferimento),
                       schermo.width() * kLarghezzaSchermo / kLarghezza);
    // The legend's strip takes its height in the font at the map's width; the map the rest.
    // What the legend names (an inset, arrowheads) can change with the map's height: the
    // strip is measured at the full height, then again at the height found.
    const double alta = schermo.height() * kAltezzaSchermo;
    m.altezza = kAltezza * m.scala;
    // Only the height gives way to the legend; the scale, and so the width, stays. With 345.6 px
    // allowed and a strip of 60, a map at scale 1.5 gets 285 rather than 390.
    for (int volta = 0; volta < 2; ++volta)
        m.altezza = std::floor(std::min(
            kAltezza * m.scala, alta - altezzaLegenda(fatti, m.scala, m.altezza, carattere)));
    // The limits are a scale of 0.4, reached on a screen 280 wide, and a map height of 104. A
    // strip taller than the space allowed makes the height negative and ends here too.
    if (m.scala < kScalaMinima || m.altezza < kAltezza * kScalaMinima)
        return std::nullopt;
    return m;
}

QLabel *crea(const Fatti &fatti, QWidget *box)
{
    const QFont carattere = caratterePer(box);
    const QScreen *schermo = box->screen();
    const std::optional<Misura> m =
        misura(fatti, carattere,
               schermo ? schermo->availableGeometry().size().toSizeF()
                       : QSizeF(kLarghezza / kLarghezzaSchermo, 2 * kAltezza / kAltezzaSchermo));
    if (!m)
        return nullptr;
    const QImage immagine =
        disegna(fatti, box->devicePixelRatioF(), m->scala, carattere, m->altezza);
    auto *etichetta = new QLabel(box);
    etichetta->setObjectName(QStringLiteral("sentrova_schizzo"));
    etichetta->setPixmap(QPixmap::fromImage(immagine));
    // The size is in logical pixels: an image 840 pixels wide at ratio 2 takes 420. Fixing it
    // keeps the layout from cropping or stretching the label.
    etichetta->setFixedSize(immagine.deviceIndependentSize().toSize());
    etichetta->setFont(carattere);
    etichetta->setAccessibleName(nomeAccessibile(fatti));
    etichetta->setAccessibleDescription(descrizione(fatti, m->scala, m->altezza));
    return etichetta;
}

// The facts are copied into the closure, so it can run after the caller's own are gone. It still
// returns null when crea finds no room.
Aggiunta aggiunta(const std::optional<Fatti> &fatti)
{
    if (!fatti)
        return {};
    return [fatti = *fatti](QMessageBox &box) -> QWidget * { return crea(fatti, &box); };
}

} // namespace schizzo
