// The program's message box: the toolkit's standard modal box, its labels fitted to what they
// say and to the screen, and room for one widget of the caller's below the informative text.
#pragma once

#include <QMargins>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QEvent;
class QObject;
class QScrollArea;
class QShowEvent;
class QWidget;

// Qt sizes a message box by rules of its own: it wraps a text past half the screen's width,
// narrows the details to the width of a short main text, and past a fixed limit breaks a
// line anywhere, even inside a path whose end it then cuts off. Once the box has sized
// itself, its text labels get the width that their longest line needs, as far as the
// screen's free area allows. A line wider than that wraps at spaces and after path
// separators first, and inside a word only where the word alone is wider than the line.
// The labels' texts are not touched. The details' lines that warn (parole::rigaDiAvviso) are
// drawn bold and in a dark orange. Where the box would be higher than the screen's free area,
// the details and the widget below them go into a scroll area between the main text and the
// OK button. The box is fitted as it is shown, and again only where its frame turns out other
// than the one it was fitted for, where it is found out of the screen's free area, or where
// something in it asks for another layout.
class Riquadro : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // Puts `aggiunta` below the informative text (below the main text in a box without
    // one), as wide as the labels or its own minimum width at least, and no wider than the
    // screen's free area leaves; the box takes it over. One at most: a second
    // replaces the first.
    void aggiungiSottoIlTesto(QWidget *aggiunta);

protected:
    void showEvent(QShowEvent *evento) override;
    bool event(QEvent *evento) override;
    bool eventFilter(QObject *oggetto, QEvent *evento) override;

private:
    // The box rebuilds its layout whenever its icon or texts change; the widget goes back
    // below the informative text each time it is fitted.
    void collocaAggiunta();
    void creaScorrimento();
    void adatta();
    bool incorniciato() const;
    bool fuoriDallArea() const;

    QPointer<QWidget> aggiunta_;
    QScrollArea *scorrimento_ = nullptr; // the details and the widget, once the box is too high
    int larghezzaAggiunta_ = 0;          // the widget's own minimum width, as it was given
    QMargins cornice_;       // what the window's frame adds around the box, as it was fitted with
    bool adattato_ = false;  // fitted once shown
    bool adattando_ = false; // fitting itself now
};

// Makes the widget that goes below a box's texts, once the box holds them, so that it can be
// fitted to the box's screen and pixel ratio; none when there is no room for it.
using Aggiunta = std::function<QWidget *(QMessageBox &box)>;

// Shows the box, modal over `genitore`: icon, title, the fixed text and a single OK button;
// `dettagli`, when not empty, goes below as the informative text, in plain text, never markup,
// its lines that warn first, and the widget that `aggiunta`, when given, makes below that (the
// box owns it). While the box is open, a busy pointer of an operation gives way to the
// ordinary one.
void mostraRiquadro(QWidget *genitore, QMessageBox::Icon icona, const QString &titolo,
                    const QString &testo, const QString &dettagli, const Aggiunta &aggiunta = {});
