#include "app/riquadro.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace {

// A label lays its text out through a document when the text is selectable; whenever the
// label is resized or changed, it sets that document back to its own wrapping the next
// time it measures or paints. So the wrapping is chosen again after each such layout:
// here, and before every paint (Riquadro).
const char *const kAcapoOvunque = "sentrova_acapo_ovunque";

// The names QMessageBox gives its two text labels.
const QString kEtichettaTesto = QStringLiteral("qt_msgbox_label");
const QString kEtichettaDettagli = QStringLiteral("qt_msgbox_informativelabel");

// The spaces of a path's folder names laid out as no-break spaces, so that a path breaks
// after its separators first. The label's text keeps its spaces, and so does what is copied
// from it: a document's plain text turns no-break spaces back into spaces.
void spaziNeiPercorsi(QTextDocument *documento)
{
    for (QTextBlock blocco = documento->begin(); blocco.isValid(); blocco = blocco.next()) {
        const QString testo = blocco.text();
        const qsizetype primo = testo.indexOf(u'/');
        const qsizetype ultimo = testo.lastIndexOf(u'/');
        for (qsizetype i = primo + 1; primo >= 0 && i < ultimo; ++i) {
            if (testo[i] != u' ')
                continue;
            QTextCursor cursore(documento);
            cursore.setPosition(blocco.position() + int(i));
            cursore.setPosition(blocco.position() + int(i) + 1, QTextCursor::KeepAnchor);
            cursore.insertText(QString(QChar::Nbsp));
        }
    }
}

// Lays the label's text out by the label's own options, then lets a line that has no other
// place to break break inside a word.
void acapoOvunque(QLabel *etichetta)
{
    (void)etichetta->heightForWidth(std::max(1, etichetta->width()));
    auto *documento = etichetta->findChild<QTextDocument *>();
    if (!documento)
        return;
    spaziNeiPercorsi(documento);
    QTextOption opzioni = documento->defaultTextOption();
    if (opzioni.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
        return;
    opzioni.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    documento->setDefaultTextOption(opzioni);
}

// `aggiunta`, when there is one, takes the labels' width or its own minimum, `propria`,
// whichever is more, and the free width at most.
void adattaEtichette(QMessageBox &box, QWidget *aggiunta, int propria)
{
    QList<QLabel *> etichette;
    // The box's own labels; those of a widget added below the texts keep their sizes.
    for (QLabel *etichetta : box.findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (!etichetta->text().isEmpty() && etichetta->isVisible())
            etichette << etichetta;
    }
    if (etichette.isEmpty() || !box.layout())
        return;
    const QRect schermo = box.screen()->availableGeometry();
    // What the labels need for their longest lines.
    int larghezza = 0;
    for (QLabel *etichetta : etichette) {
        // Selectable, so that a path can be copied; laid out through a document, whose
        // wrapping can then be chosen.
        etichetta->setTextInteractionFlags(Qt::TextSelectableByMouse);
        etichetta->setWordWrap(false);
        etichetta->setMinimumSize(0, 0);
        larghezza = std::max(larghezza, etichetta->sizeHint().width());
    }
    // What the box needs besides its texts (icon, margins, the window's frame), asked of its
    // layout with the texts' column held at a known width. The widths the box and its labels
    // have at this point need not come from one layout: a window manager's resize makes the
    // box size itself again by its own rules before its labels get their new widths.
    const int prova = std::max(larghezza, propria);
    for (QLabel *etichetta : etichette)
        etichetta->setMinimumWidth(prova);
    if (aggiunta) {
        aggiunta->setMaximumWidth(QWIDGETSIZE_MAX);
        aggiunta->setMinimumWidth(prova);
    }
    box.layout()->invalidate();
    const int cornice = box.layout()->totalMinimumSize().width() - prova +
                        (box.frameGeometry().width() - box.width());
    const int massima = std::max(100, schermo.width() - cornice);
    larghezza = std::min(larghezza, massima);
    if (aggiunta) {
        aggiunta->setMinimumWidth(std::min(std::max(larghezza, propria), massima));
        aggiunta->setMaximumWidth(massima);
        aggiunta->updateGeometry();
    }
    for (QLabel *etichetta : etichette) {
        const bool aCapo = etichetta->sizeHint().width() > larghezza;
        etichetta->setWordWrap(aCapo);
        etichetta->setProperty(kAcapoOvunque, aCapo);
        QSizePolicy politica(QSizePolicy::Minimum, QSizePolicy::Preferred);
        politica.setHeightForWidth(aCapo);
        etichetta->setSizePolicy(politica);
        etichetta->setMinimumWidth(larghezza);
        if (aCapo) {
            // As high as its lines are at that width, however the layout asks it later.
            acapoOvunque(etichetta);
            etichetta->setMinimumHeight(etichetta->heightForWidth(larghezza));
        }
        etichetta->updateGeometry();
    }
    QLayout *layout = box.layout();
    layout->invalidate();
    layout->activate();
    const int larghezza_box = layout->totalMinimumSize().width();
    const int altezza_box = layout->hasHeightForWidth() ? layout->totalHeightForWidth(larghezza_box)
                                                        : layout->totalMinimumSize().height();
    // Centred where it was, and within the screen's free area.
    QRect posto = box.frameGeometry();
    const QPoint centro = posto.center();
    posto.setSize(posto.size() - box.size() + QSize(larghezza_box, altezza_box));
    posto.moveCenter(centro);
    box.setFixedSize(larghezza_box, altezza_box);
    posto.moveLeft(std::clamp(posto.left(), schermo.left(),
                              std::max(schermo.left(), schermo.right() + 1 - posto.width())));
    posto.moveTop(std::clamp(posto.top(), schermo.top(),
                             std::max(schermo.top(), schermo.bottom() + 1 - posto.height())));
    box.move(posto.topLeft());
    // A box sizes itself again on every layout request, which the changes above have
    // posted; as after its own sizing, none is left pending.
    QCoreApplication::removePostedEvents(&box, QEvent::LayoutRequest);
}

// A message box in the middle of an operation gets the ordinary pointer while it is open.
template <typename Box> void conPuntatoreNormale(Box mostra)
{
    const bool occupato = QApplication::overrideCursor() != nullptr;
    if (occupato)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    mostra();
    if (occupato)
        QApplication::restoreOverrideCursor();
}

} // namespace

void Riquadro::aggiungiSottoIlTesto(QWidget *aggiunta)
{
    delete aggiunta_;
    aggiunta_ = aggiunta;
    if (aggiunta) {
        larghezzaAggiunta_ = aggiunta->minimumWidth();
        aggiunta->setParent(this);
    }
    collocaAggiunta();
}

// The box's grid holds the icon in column 0, the texts in the last text column and the
// buttons across the bottom row; the widget gets a row of its own below the text it follows,
// in the texts' column.
void Riquadro::collocaAggiunta()
{
    auto *griglia = qobject_cast<QGridLayout *>(layout());
    if (!aggiunta_ || !griglia || griglia->indexOf(aggiunta_) >= 0)
        return;
    // Below the informative text, or below the main text in a box without one.
    QLabel *sopra = findChild<QLabel *>(kEtichettaDettagli);
    if (!sopra || griglia->indexOf(sopra) < 0)
        sopra = findChild<QLabel *>(kEtichettaTesto);
    int riga = 0;
    int colonna = 0;
    int righe = 0;
    int colonne = 0;
    const int indice = sopra ? griglia->indexOf(sopra) : -1;
    if (indice < 0)
        return;
    griglia->getItemPosition(indice, &riga, &colonna, &righe, &colonne);
    // The rows below the informative text move one down, the buttons' row with them.
    QList<std::pair<QLayoutItem *, std::array<int, 4>>> sotto;
    for (int i = griglia->count() - 1; i >= 0; --i) {
        std::array<int, 4> posto{};
        griglia->getItemPosition(i, &posto[0], &posto[1], &posto[2], &posto[3]);
        if (posto[0] > riga)
            sotto.prepend({griglia->takeAt(i), posto});
    }
    for (const auto &[elemento, posto] : sotto)
        griglia->addItem(elemento, posto[0] + 1, posto[1], posto[2], posto[3]);
    griglia->addWidget(aggiunta_, riga + 1, colonna, 1, colonne);
    aggiunta_->show();
}

void Riquadro::adatta()
{
    cornice_ = frameGeometry().size() - size();
    collocaAggiunta();
    adattaEtichette(*this, aggiunta_, larghezzaAggiunta_);
}

// The labels are fitted each time the box has sized itself: when it is shown and whenever
// it lays itself out again; again when a window manager frames it, as its frame's size is
// known only then (the box has been moved or resized into its frame); and a wrapping label's
// lines are chosen again before it paints them.
void Riquadro::showEvent(QShowEvent *evento)
{
    QMessageBox::showEvent(evento);
    adatta();
    for (QLabel *etichetta : findChildren<QLabel *>())
        etichetta->installEventFilter(this);
}

bool Riquadro::event(QEvent *evento)
{
    const bool gestito = QMessageBox::event(evento);
    const bool incorniciato =
        (evento->type() == QEvent::Move || evento->type() == QEvent::Resize) &&
        frameGeometry().size() - size() != cornice_;
    if ((evento->type() == QEvent::LayoutRequest || incorniciato) && isVisible())
        adatta();
    return gestito;
}

bool Riquadro::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (evento->type() == QEvent::Paint && oggetto->property(kAcapoOvunque).toBool())
        acapoOvunque(static_cast<QLabel *>(oggetto));
    return QMessageBox::eventFilter(oggetto, evento);
}

void mostraRiquadro(QWidget *genitore, QMessageBox::Icon icona, const QString &titolo,
                    const QString &testo, const QString &dettagli, const Aggiunta &aggiunta)
{
    conPuntatoreNormale([&] {
        Riquadro box(icona, titolo, testo, QMessageBox::Ok, genitore);
        if (!dettagli.isEmpty()) {
            box.setInformativeText(dettagli);
            // Details quote the files (names, values), which must never be taken for markup.
            if (auto *etichetta = box.findChild<QLabel *>(kEtichettaDettagli))
                etichetta->setTextFormat(Qt::PlainText);
        }
        if (aggiunta)
            box.aggiungiSottoIlTesto(aggiunta(box));
        box.exec();
    });
}
