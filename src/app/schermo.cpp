/*
 * Holds a window to its screen's free area by watching its events. tieniNelloSchermo sets the
 * wanted size and installs a filter; each fit reads the frame's margins, cuts the wanted size to
 * the room left, then moves the frame inside if it sticks out. The filter keeps the margins of its
 * last fit, so a later move or resize with the same margins changes nothing.
 */
#include "app/schermo.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QMargins margini(const QWidget *w)
{
    const QRect cornice = w->frameGeometry();
    const QRect dentro = w->geometry();
    return {dentro.left() - cornice.left(), dentro.top() - cornice.top(),
            cornice.right() - dentro.right(), cornice.bottom() - dentro.bottom()};
}

// Fits the window whenever it is shown and whenever its frame's margins change, as they do
// when the window manager frames it: the margins are known only then.
class NelloSchermo : public QObject
{
public:
    NelloSchermo(QWidget *finestra, QSize voluta)
        : QObject(finestra), finestra_(finestra), voluta_(voluta)
    {
        finestra->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *oggetto, QEvent *evento) override
    {
        if (oggetto != finestra_)
            return false;
        const QEvent::Type tipo = evento->type();
        if (tipo == QEvent::Show ||
            ((tipo == QEvent::Move || tipo == QEvent::Resize) && margini(finestra_) != margini_))
            adatta();
        return false;
    }

private:
    void adatta()
    {
        // Stored before the resize below, whose event comes back through the filter and would
        // start another fit if the margins still differed.
        margini_ = margini(finestra_);
        const QMargins bordo = margineCornice(finestra_);
        const QScreen *schermo = finestra_->screen();
        if (!schermo)
            return;
        const QRect area = schermo->availableGeometry();
        const QSize posto = area.size().shrunkBy(bordo);
        // The minimum size comes after the screen's limit and wins over it: 1000x800 wanted where
        // 1016x734 fits gives 1000x734, but a minimum height of 760 gives 760.
        const QSize dimensione =
            voluta_.boundedTo(posto).expandedTo(finestra_->minimumSize()).expandedTo({1, 1});
        if (dimensione != finestra_->size())
            finestra_->resize(dimensione);
        QRect cornice = finestra_->frameGeometry();
        cornice.setSize(dimensione.grownBy(bordo));
        const QRect dentro = dentroLArea(cornice, area);
        if (dentro.topLeft() != finestra_->frameGeometry().topLeft())
            collocaCornice(finestra_, dentro, bordo);
    }

    QWidget *finestra_;
    QSize voluta_;
    QMargins margini_{-1, -1, -1, -1};
};

} // namespace

QMargins margineCornice(const QWidget *finestra)
{
    const QMargins propri = margini(finestra);
    const QWidget *genitore = finestra->parentWidget();
    if (!propri.isNull() || !genitore)
        return propri;
    return margini(genitore->window());
}

QRect dentroLArea(QRect cornice, const QRect &area)
{
    // Without this, a frame larger than the area would give std::clamp a high bound below its low
    // one.
    cornice.setSize(cornice.size().boundedTo(area.size()));
    // QRect's right() is left + width - 1, hence the + 1: between 0 and 1919, a frame 800 wide at
    // 1500 moves to 1120.
    cornice.moveLeft(std::clamp(cornice.left(), area.left(), area.right() + 1 - cornice.width()));
    cornice.moveTop(std::clamp(cornice.top(), area.top(), area.bottom() + 1 - cornice.height()));
    return cornice;
}

void collocaCornice(QWidget *finestra, const QRect &cornice, const QMargins &bordo)
{
    finestra->setGeometry(
        QRect(cornice.topLeft() + QPoint(bordo.left(), bordo.top()), finestra->size()));
}

void tieniNelloSchermo(QWidget *finestra, QSize voluta)
{
    finestra->resize(voluta);
    // The window is the filter's parent and deletes it.
    new NelloSchermo(finestra, voluta);
}
