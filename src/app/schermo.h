// A top-level window within its screen's free area, frame and title bar included. Not every
// window manager moves or clamps a window that does not fit, so the program places its own.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// What the window manager's frame adds around `finestra`'s contents, once it is known: the
// window's own, else that of the window it belongs to (its frame is the same kind), else none.
QMargins margineCornice(const QWidget *finestra);

// The frame `cornice` moved into `area`, and shrunk to it where it is larger.
QRect dentroLArea(QRect cornice, const QRect &area);

// Places `finestra`'s inside so that its frame, `bordo` wide, lies at `cornice`'s top left.
// The inside's place is given, never the frame's, so that where the window goes does not hang
// on the toolkit's guess of a frame the window manager has not made yet.
void collocaCornice(QWidget *finestra, const QRect &cornice, const QMargins &bordo);

// Sizes `finestra` to `voluta`, or to what its screen's free area leaves of it once its frame
// is counted (never below the window's minimum size), and keeps its frame within that area:
// when it is shown, and again once the window manager has framed it and said how wide the
// frame is. A window the user then moves or resizes is left where the user puts it.
void tieniNelloSchermo(QWidget *finestra, QSize voluta);
