#include "app/riquadro.h"
#include "app/schermo.h"
#include "parole/parole.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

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

// The lines of the details that warn: bold, in a dark orange that reads on the box's grey
// (a contrast of 6.5 to 1 against #efefef) and in grey alone by its weight. They are formatted
// in the label's own document, so that the label's text, what is copied from it and what a
// screen reader reads of it keep the plain words.
const QColor kColoreAvviso(0x9a, 0x3b, 0x00);

void evidenziaAvvisi(QLabel *etichetta)
{
    if (etichetta->objectName() != kEtichettaDettagli)
        return;
    auto *documento = etichetta->findChild<QTextDocument *>();
    if (!documento)
        return;
    QTextCharFormat avviso;
    avviso.setForeground(kColoreAvviso);
    avviso.setFontWeight(QFont::Bold);
    for (QTextBlock blocco = documento->begin(); blocco.isValid(); blocco = blocco.next()) {
        if (!parole::rigaDiAvviso(blocco.text()))
            continue;
        QTextCursor cursore(documento);
        cursore.setPosition(blocco.position());
        cursore.setPosition(blocco.position() + blocco.length() - 1, QTextCursor::KeepAnchor);
        cursore.mergeCharFormat(avviso);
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

// The box's two text labels, the main text and the details (which may stand in the scroll
// area); the labels of a widget added below the texts keep their sizes.
QList<QLabel *> etichetteDelTesto(QMessageBox &box)
{
    QList<QLabel *> etichette;
    for (const QString &nome : {kEtichettaTesto, kEtichettaDettagli}) {
        auto *etichetta = box.findChild<QLabel *>(nome);
        if (etichetta && !etichetta->text().isEmpty() && etichetta->isVisible())
            etichette << etichetta;
    }
    return etichette;
}

// `aggiunta`, when there is one, takes the labels' width or its own minimum, `propria`,
// whichever is more, and the free width at most; `bordo` is what the window's frame adds
// around the box. With `scorrimento`, the details and the
// widget stand in it, and it is as high as they are or as the screen leaves, whichever is
// less. Whether the box was too high for the screen's free area.
bool adattaEtichette(QMessageBox &box, QWidget *aggiunta, int propria, QScrollArea *scorrimento,
                     const QMargins &bordo)
{
    const QList<QLabel *> etichette = etichetteDelTesto(box);
    if (etichette.isEmpty() || !box.layout())
        return false;
    const QRect schermo = box.screen()->availableGeometry();
    // What the labels need for their longest lines.
    int larghezza = 0;
    for (QLabel *etichetta : etichette) {
        // Selectable, so that a path can be copied; laid out through a document, whose
        // wrapping can then be chosen and whose lines that warn stand out.
        etichetta->setTextInteractionFlags(Qt::TextSelectableByMouse);
        (void)etichetta->sizeHint();
        evidenziaAvvisi(etichetta);
        etichetta->setWordWrap(false);
        etichetta->setMinimumSize(0, 0);
        larghezza = std::max(larghezza, etichetta->sizeHint().width());
    }
    // A scroll area's bar takes its width beside the texts.
    const int barra =
        scorrimento ? box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scorrimento)
                    : 0;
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
    if (scorrimento) {
        scorrimento->widget()->setFixedWidth(prova);
        scorrimento->setFixedSize(prova + barra, 1);
    }
    box.layout()->invalidate();
    const int cornice =
        box.layout()->totalMinimumSize().width() - prova + bordo.left() + bordo.right() + barra;
    const int massima = std::max(100, schermo.width() - cornice);
    larghezza = std::min(larghezza, massima);
    int colonna = larghezza;
    if (aggiunta) {
        aggiunta->setMinimumWidth(std::min(std::max(larghezza, propria), massima));
        aggiunta->setMaximumWidth(massima);
        aggiunta->updateGeometry();
        colonna = std::max(colonna, aggiunta->minimumWidth());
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
    // The most the box may be high: the screen's free height less the frame.
    const int alta = schermo.height() - bordo.top() - bordo.bottom();
    if (scorrimento) {
        // The details and the widget as high as they are at the column's width; the scroll
        // area as high as that, or as what the rest of the box leaves.
        QWidget *contenuto = scorrimento->widget();
        QLayout *dentro = contenuto->layout();
        dentro->invalidate();
        dentro->activate();
        const int altezza = dentro->hasHeightForWidth() ? dentro->totalHeightForWidth(colonna)
                                                        : dentro->totalMinimumSize().height();
        contenuto->setFixedSize(colonna, altezza);
        scorrimento->setFixedSize(colonna + barra, 1);
        layout->invalidate();
        layout->activate();
        const int resto = (layout->hasHeightForWidth()
                               ? layout->totalHeightForWidth(layout->totalMinimumSize().width())
                               : layout->totalMinimumSize().height()) -
                          1;
        scorrimento->setFixedSize(colonna + barra, std::max(1, std::min(altezza, alta - resto)));
    }
    layout->invalidate();
    layout->activate();
    const int larghezza_box = layout->totalMinimumSize().width();
    int altezza_box = layout->hasHeightForWidth() ? layout->totalHeightForWidth(larghezza_box)
                                                  : layout->totalMinimumSize().height();
    const bool troppoAlto = altezza_box > alta;
    altezza_box = std::min(altezza_box, std::max(alta, 1));
    // Centred where it was, and within the screen's free area.
    QRect posto = box.frameGeometry();
    const QPoint centro = posto.center();
    posto.setSize(QSize(larghezza_box, altezza_box).grownBy(bordo));
    posto.moveCenter(centro);
    box.setFixedSize(larghezza_box, altezza_box);
    box.move(dentroLArea(posto, schermo).topLeft());
    // A box sizes itself again on every layout request, which the changes above have
    // posted; as after its own sizing, none is left pending.
    QCoreApplication::removePostedEvents(&box, QEvent::LayoutRequest);
    return troppoAlto;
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
    if (!aggiunta_ || !griglia || griglia->indexOf(aggiunta_) >= 0 || scorrimento_)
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

// A box too high for the screen takes the details and the widget below them into a scroll
// area in their place, between the main text and the OK button, which stay where they are.
void Riquadro::creaScorrimento()
{
    auto *griglia = qobject_cast<QGridLayout *>(layout());
    if (!griglia || scorrimento_)
        return;
    QList<QWidget *> sposta;
    if (auto *dettagli = findChild<QLabel *>(kEtichettaDettagli);
        dettagli && griglia->indexOf(dettagli) >= 0)
        sposta << dettagli;
    if (aggiunta_ && griglia->indexOf(aggiunta_) >= 0)
        sposta << aggiunta_;
    if (sposta.isEmpty())
        return;
    int riga = 0;
    int colonna = 0;
    int righe = 0;
    int colonne = 0;
    griglia->getItemPosition(griglia->indexOf(sposta.front()), &riga, &colonna, &righe, &colonne);
    auto *contenuto = new QWidget;
    auto *pila = new QVBoxLayout(contenuto);
    pila->setContentsMargins(0, 0, 0, 0);
    pila->setSpacing(std::max(0, griglia->verticalSpacing()));
    for (QWidget *w : sposta) {
        griglia->removeWidget(w);
        pila->addWidget(w);
    }
    scorrimento_ = new QScrollArea(this);
    scorrimento_->setFrameShape(QFrame::NoFrame);
    scorrimento_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimento_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Enter, Space and Escape stay with the box's button.
    scorrimento_->setFocusPolicy(Qt::NoFocus);
    scorrimento_->viewport()->setAutoFillBackground(false);
    contenuto->setAutoFillBackground(false);
    scorrimento_->setWidget(contenuto);
    griglia->addWidget(scorrimento_, riga, colonna, 1, colonne);
    for (QWidget *w : sposta)
        w->show();
    scorrimento_->show();
}

void Riquadro::adatta()
{
    // A frame made known while the box fits itself (the box's own resize may be what makes
    // the window manager or the platform give it) is taken up once the fit is done.
    if (adattando_)
        return;
    adattando_ = true;
    do {
        cornice_ = margineCornice(this);
        collocaAggiunta();
        if (adattaEtichette(*this, aggiunta_, larghezzaAggiunta_, scorrimento_, cornice_) &&
            !scorrimento_) {
            creaScorrimento();
            adattaEtichette(*this, aggiunta_, larghezzaAggiunta_, scorrimento_, cornice_);
        }
    } while (incorniciato());
    adattando_ = false;
    adattato_ = true;
}

// Whether the window's frame is now known and differs from the one the box was fitted with.
bool Riquadro::incorniciato() const
{
    const QRect fuori = frameGeometry();
    const QRect dentro = geometry();
    const QMargins propri(dentro.left() - fuori.left(), dentro.top() - fuori.top(),
                          fuori.right() - dentro.right(), fuori.bottom() - dentro.bottom());
    return !propri.isNull() && propri != cornice_;
}

// The labels are fitted once the box has sized itself as it is shown; again when a window
// manager frames it with another frame than the one the fit counted, as its frame's size is
// known only then (the box has been moved or resized into its frame), and on a layout request
// that comes once it is fitted; and a wrapping label's lines are chosen again before it paints
// them.
void Riquadro::showEvent(QShowEvent *evento)
{
    // The toolkit sizes the box as it shows it; the requests that sizing posts and the events
    // it sends are left to the one fit that follows.
    adattando_ = true;
    QMessageBox::showEvent(evento);
    adattando_ = false;
    adatta();
    for (QLabel *etichetta : findChildren<QLabel *>())
        etichetta->installEventFilter(this);
}

bool Riquadro::event(QEvent *evento)
{
    // Once shown, the toolkit's own sizing, which would measure and lay out every label again
    // by its own rules, is not run again: a layout request that comes once the box is fitted
    // (a widget below the details that takes another size) is met by the box's own fit alone.
    if (evento->type() == QEvent::LayoutRequest && (adattato_ || adattando_)) {
        const bool gestito = QDialog::event(evento);
        if (adattato_ && isVisible())
            adatta();
        return gestito;
    }
    const bool gestito = QMessageBox::event(evento);
    const bool cornice =
        (evento->type() == QEvent::Move || evento->type() == QEvent::Resize) && incorniciato();
    if ((evento->type() == QEvent::LayoutRequest || cornice) && isVisible())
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
            box.setInformativeText(parole::avvisiPrima(dettagli));
            // Details quote the files (names, values), which must never be taken for markup.
            if (auto *etichetta = box.findChild<QLabel *>(kEtichettaDettagli))
                etichetta->setTextFormat(Qt::PlainText);
        }
        if (aggiunta)
            box.aggiungiSottoIlTesto(aggiunta(box));
        box.exec();
    });
}
