// Helpers shared by the tests: closing modal boxes, capturing standard output, fixtures.
#pragma once

#include "app/finestra.h"
#include "json/json.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <sstream>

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

// Runs `action` and gives what it wrote to std::cout.
inline std::string stdoutDuring(const std::function<void()> &action)
{
    std::ostringstream captured;
    std::streambuf *old = std::cout.rdbuf(captured.rdbuf());
    action();
    std::cout.rdbuf(old);
    return captured.str();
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

// A JSON text that the test knows to be valid.
inline json::Value parsed(std::string_view text)
{
    std::optional<json::Value> v = json::parse(text);
    if (!v)
        qFatal("test text does not parse: %s", std::string(text).c_str());
    return *v;
}

inline json::Value parsed(const char *text)
{
    return parsed(std::string_view(text));
}

inline json::Value parsed(const QByteArray &text)
{
    return parsed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString fixture(const QString &name)
{
    return QStringLiteral(SENTROVA_TEST_DATA "/") + name;
}

// A roadbook and a GPX file in a fresh directory; "<missing>" leaves a file out.
struct Inputs {
    QTemporaryDir dir;
    QString roadbook = dir.filePath("rally.json");
    QString gpx = dir.filePath("traccia.gpx");

    bool write(const QByteArray &roadbookText, const QByteArray &gpxText)
    {
        return (roadbookText == "<missing>" || writeFile(roadbook, roadbookText)) &&
               (gpxText == "<missing>" || writeFile(gpx, gpxText));
    }
};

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

// Entries of a directory, for checking that nothing stray was left behind.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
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

// A GPX 1.1 file whose track holds the given points, each "lat lon" (attribute texts).
inline QByteArray gpx11(const QStringList &points)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                     "<trk><trkseg>\n";
    for (const QString &p : points) {
        const QStringList ll = p.split(' ');
        out += "<trkpt lat=\"" + ll.value(0).toUtf8() + "\" lon=\"" + ll.value(1).toUtf8() +
               "\"><ele>10</ele></trkpt>\n";
    }
    return out + "</trkseg></trk></gpx>\n";
}

// A roadbook of `points` track points {"lat": i, "lon": -i} and the given notes text.
inline QByteArray roadbookJson(const QByteArray &notes, int points = 10)
{
    QByteArray track = "[";
    for (int i = 0; i < points; ++i)
        track += (i ? ", " : "") + QByteArray("{\"lat\": ") + QByteArray::number(i) +
                 ".5, \"lon\": -" + QByteArray::number(i) + ".25}";
    return "{\"name\": \"prova\", \"track\": " + track + "], \"notes\": " + notes + "}";
}
