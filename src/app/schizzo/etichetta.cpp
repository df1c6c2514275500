// The sketch's label for the success box: the picture at the box's size and pixel ratio, with
// its Italian accessible name and description.
#include "app/schizzo/schizzo.h"

#include "parole/parole.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace schizzo {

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
    for (const Nota &n : fatti.note) {
        if (!n.segno)
            testo += QStringLiteral(" La vecchia fine della strada porta il numero %1, l'ultima "
                                    "nota di prima.")
                         .arg(n.numero);
    }
    for (const Giunzione &g : fatti.giunzioni) {
        const QString dove = g.nota.isEmpty() ? QStringLiteral("la fine della strada")
                                              : QStringLiteral("la nota %1").arg(g.nota);
        testo += QStringLiteral(" In arancione la giunzione di %1 tra %2 e il GPX.")
                     .arg(parole::testoDistanza(g.metri), dove);
    }
    if (!fatti.testo_rimosse.isEmpty())
        testo += QStringLiteral(" Note rimosse, segnate sul tratto sostituito: %1.")
                     .arg(fatti.testo_rimosse);
    if (fatti.rovesciato)
        testo += QStringLiteral(" La traccia del GPX sembra al contrario: va contro il senso "
                                "della strada.");
    testo += QStringLiteral(" Le frecce danno il senso di marcia della strada e del GPX.");
    testo += QStringLiteral(" Legenda: %1.").arg(legendaDescritta(fatti));
    return testo + QStringLiteral(" Nord in alto; scala di %1.")
                       .arg(testoScala(metriDellaScala(fatti, scala)));
}

QLabel *crea(const Fatti &fatti, QWidget *box)
{
    // At most 60% of the screen's free width, and the height the box leaves: what it asks for
    // before the sketch (Qt's own sizing, which wraps its texts narrower, so no less than it
    // takes once fitted), a row's spacing and a window's title bar.
    // The map grows with the box's font; the legend's strip, in that font, takes its height.
    constexpr int kCornice = 64;
    const QFont carattere = caratterePer(box);
    const double grandezza = carattere.pixelSize() / kCarattereDiRiferimento;
    qreal scala = std::max(1.0, grandezza);
    if (const QScreen *schermo = box->screen()) {
        const QRect libero = schermo->availableGeometry();
        const double alto = libero.height() - box->sizeHint().height() - kCornice;
        scala = std::min(scala, libero.width() * 0.6 / kLarghezza);
        // The strip is taller at a narrower width: fitted at the width first tried, then
        // again at the width found.
        for (int volta = 0; volta < 2; ++volta)
            scala = std::min(scala, (alto - altezzaLegenda(fatti, kLarghezza * scala, carattere)) /
                                        static_cast<double>(kAltezza));
    }
    if (scala < kScalaMinima)
        return nullptr;
    const QImage immagine = disegna(fatti, box->devicePixelRatioF(), scala, carattere);
    auto *etichetta = new QLabel(box);
    etichetta->setObjectName(QStringLiteral("sentrova_schizzo"));
    etichetta->setPixmap(QPixmap::fromImage(immagine));
    etichetta->setFixedSize(immagine.deviceIndependentSize().toSize());
    etichetta->setFont(carattere);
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
