// The message box on a screen of a desktop's size, at the scale the environment gives
// (QT_SCALE_FACTOR): each line of its details wraps and the box stays within the screen's free
// area, also when it lays itself out again once shown, as it does when a window manager frames
// and places it.
#include "app/riquadro.h"
#include "support/window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

class tst_Riquadro : public QObject
{
    Q_OBJECT
private slots:
    void fitsItsScreen_data();
    void fitsItsScreen();
};

void tst_Riquadro::fitsItsScreen_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("widget"); // a picture below the details, as a success box has
    QStringList numbers;
    for (int n = 102; n <= 300; ++n)
        numbers << QString::number(n);
    const QString list = "Note rimosse: " + numbers.join(", ") + ".";
    const QString unbroken = QString(900, u'x');
    const QString path =
        "/" + QStringList(QList<QString>(60, "cartella")).join('/') + "/rally.json";
    QTest::newRow("a list of notes wider than the screen") << list << false;
    QTest::newRow("a list of notes wider than the screen, a picture below") << list << true;
    QTest::newRow("an unbroken line wider than the screen") << unbroken << false;
    QTest::newRow("an unbroken line among short ones, a picture below")
        << "Sostituiti 88 punti.\n" + unbroken + "\nNota rimossa: 5." << true;
    QTest::newRow("a path wider than the screen") << path << false;
}

void tst_Riquadro::fitsItsScreen()
{
    QFETCH(QString, details);
    QFETCH(bool, widget);
    QWidget parent;
    parent.resize(640, 700);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QRect screen = parent.screen()->availableGeometry();
    QStringList faults;
    auto check = [&](QMessageBox &box, const QString &when) {
        if (!screen.contains(box.frameGeometry()))
            faults << when + QStringLiteral(": box at %1,%2 %3x%4")
                                 .arg(box.frameGeometry().x())
                                 .arg(box.frameGeometry().y())
                                 .arg(box.frameGeometry().width())
                                 .arg(box.frameGeometry().height());
        auto *buttons = box.findChild<QDialogButtonBox *>();
        const QRect ok(buttons->mapToGlobal(QPoint(0, 0)), buttons->size());
        if (!screen.contains(ok))
            faults << when + ": the OK button leaves the screen";
        for (QLabel *label : box.findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            if (!box.rect().contains(label->geometry()))
                faults << when + ": a label leaves the box: " + label->text().left(40);
            if (label->sizeHint().width() > label->width() &&
                (!label->wordWrap() || label->height() < label->heightForWidth(label->width())))
                faults << when + ": a label's lines are cut: " + label->text().left(40);
        }
    };
    const QList<Box> boxes = boxesDuring(
        [&] {
            mostraRiquadro(&parent, QMessageBox::Information, "OK",
                           "File salvato correttamente:\n/tmp/rally.json", details,
                           [&](QMessageBox &) -> QWidget * {
                               if (!widget)
                                   return nullptr;
                               auto *picture = new QWidget;
                               picture->setMinimumSize(360, 200);
                               return picture;
                           });
        },
        [&](QMessageBox &box) {
            check(box, "shown");
            // A window manager's frame and placement make the box lay itself out again,
            // after it has fitted its labels once.
            QCoreApplication::postEvent(&box, new QEvent(QEvent::LayoutRequest));
            QCoreApplication::processEvents();
            check(box, "laid out again");
        });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The screen of a desktop, 1600 by 1000, in place of the offscreen platform's small one.
int main(int argc, char **argv)
{
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600,
                          "height": 1000, "logicalDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    tst_Riquadro test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_riquadro.moc"
