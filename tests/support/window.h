// Helpers shared by the application's tests and the benchmark: closing modal boxes, finding
// buttons, filling a page and clicking PROCEDI as a user does, and checking what one click
// showed.
#pragma once

#include "app/finestra.h"
#include "support/testutil.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

struct Box {
    QString title;
    QString text;
    int cursor; // the override pointer's shape while the box is open, -1 for none
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Runs `action` while a timer polls for the modal dialog it opens (a message box, a file
// picker): `handle` sees each dialog of kind D that is shown and must close it, or the action
// never returns.
template <typename D>
void whileModal(const std::function<void()> &action, const std::function<void(D &)> &handle)
{
    QTimer timer;
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [&handle] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            handle(*dialog);
    });
    timer.start();
    action();
    timer.stop();
}

// Runs `action`, closing every message box it opens with OK, and gives them in order;
// `inspect`, if given, first sees each box as the user sees it.
inline QList<Box> boxesDuring(const std::function<void()> &action,
                              const std::function<void(QMessageBox &)> &inspect = {})
{
    QList<Box> boxes;
    whileModal<QMessageBox>(action, [&boxes, &inspect](QMessageBox &box) {
        if (inspect)
            inspect(box);
        const QCursor *override = QApplication::overrideCursor();
        boxes.append({box.windowTitle(), box.text(), override ? override->shape() : Qt::ArrowCursor,
                      box.informativeText(), box.icon(), box.standardButtons()});
        box.done(QMessageBox::Ok);
    });
    return boxes;
}

// The button of `page` with this text.
inline QPushButton *buttonOf(QWidget *page, const QString &text)
{
    for (QPushButton *b : page->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    qFatal("no button %s", qPrintable(text));
}

// What one PROCEDI showed and wrote.
struct Outcome {
    QList<Box> boxes;
    std::string out;
};

inline Outcome clickProcedi(QWidget *page, const std::function<void(QMessageBox &)> &inspect = {})
{
    Outcome o;
    o.out = stdoutDuring([&] {
        o.boxes = boxesDuring(
            [&] { QTest::mouseClick(buttonOf(page, QStringLiteral("PROCEDI")), Qt::LeftButton); },
            inspect);
    });
    return o;
}

// The window on the deviation page, its fields filled as a user fills them; gives PROCEDI.
inline QPushButton *fillDeviation(MainWindow &w, const QString &roadbook, const QString &gpx,
                                  const QString &start, const QString &final)
{
    w.apri_schermata_deviazione();
    w.campo_roadbook_dev->setText(roadbook);
    w.campo_gpx_dev->setText(gpx);
    w.campo_start_dev->setText(start);
    w.campo_final_dev->setText(final);
    return buttonOf(w.pagina_deviazione, QStringLiteral("PROCEDI"));
}

// The same on the extension page.
inline QPushButton *fillExtension(MainWindow &w, const QString &roadbook, const QString &gpx)
{
    w.apri_schermata_prolungamento();
    w.campo_roadbook_prol->setText(roadbook);
    w.campo_gpx_prol->setText(gpx);
    return buttonOf(w.pagina_prolungamento, QStringLiteral("PROCEDI"));
}

// A deviation from note `start` to note `final` on the files of `in`, through the window.
inline Outcome runDeviation(const Inputs &in, const QString &start, const QString &final)
{
    MainWindow w;
    w.show();
    fillDeviation(w, in.roadbook, in.gpx, start, final);
    return clickProcedi(w.pagina_deviazione);
}

// An extension on the files of `in`, through the window.
inline Outcome runExtension(const Inputs &in)
{
    MainWindow w;
    w.show();
    fillExtension(w, in.roadbook, in.gpx);
    return clickProcedi(w.pagina_prolungamento);
}

// The outcome of one PROCEDI: one box, "OK" naming `output`, or the warning `message` with
// the directory as it was before. The run showed the busy pointer, the box had the ordinary
// one over it, and nothing is left of either after the run.
inline void verifyOutcome(const QList<Box> &boxes, const QString &message, const QString &output,
                          const QString &dir, const QStringList &before)
{
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].cursor, int(Qt::ArrowCursor));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(boxes[0].icon, message == "OK" ? QMessageBox::Information : QMessageBox::Warning);
    if (message == "OK") {
        QCOMPARE(boxes[0].title, QStringLiteral("OK"));
        QCOMPARE(boxes[0].text, "File salvato correttamente:\n" + output);
    } else {
        QCOMPARE(boxes[0].title, QStringLiteral("Errore"));
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(entries(dir), before);
    }
}
