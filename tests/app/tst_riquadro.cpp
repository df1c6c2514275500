// The message box on a screen of a desktop's size, at the scale the environment gives
// (QT_SCALE_FACTOR): each line of its details wraps and the box stays within the screen's free
// area, also when it lays itself out again once shown, as it does when a window manager frames
// and places it.
#include "app/riquadro.h"
#include "support/window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

class tst_Riquadro : public QObject
{
    Q_OBJECT
private slots:
    void fitsItsScreen_data();
    void fitsItsScreen();
    void warningsStandOut_data();
    void warningsStandOut();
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
    QStringList lines;
    for (int n = 1; n <= 120; ++n)
        lines << QStringLiteral("Riga %1 dei dettagli.").arg(n);
    QTest::newRow("more lines than the screen is high") << lines.join('\n') << false;
    QTest::newRow("more lines than the screen is high, a picture below")
        << lines.join('\n') << true;
    QTest::newRow("a long path and three warnings, a picture below")
        << "Attenzione: il GPX sembra percorso al contrario.\nAttenzione: il GPX inizia a 2,4 km "
           "dalla nota 4.\nAttenzione: il GPX finisce a 2,4 km dalla nota 6.\n" +
               path + "\n" + lines.mid(0, 12).join('\n')
        << true;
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
        // The details, in a scroll area where the box would not fit, are as high as their
        // lines: none is cut, each can be scrolled to.
        if (auto *label = box.findChild<QLabel *>("qt_msgbox_informativelabel");
            label && label->isVisible() && label->parentWidget() != &box) {
            if (!qobject_cast<QScrollArea *>(label->parentWidget()->parentWidget()->parentWidget()))
                faults << when + ": the details are neither in the box nor in a scroll area";
            if (label->height() < label->heightForWidth(label->width()))
                faults << when + ": the details' lines are cut in the scroll area";
        }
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

void tst_Riquadro::warningsStandOut_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("shown"); // the informative text as the box holds it
    QTest::addColumn<int>("warnings");
    const QString facts = "Sostituiti 5 punti della track con 3 punti del GPX.\nNota rimossa: 3.";
    const QString reversed = "Attenzione: il GPX sembra percorso al contrario.";
    const QString far = "Attenzione: il GPX inizia a 2,4 km dalla nota 2.";
    QTest::newRow("no warning") << facts << facts << 0;
    QTest::newRow("two warnings first")
        << reversed + "\n" + far + "\n" + facts << reversed + "\n" + far + "\n" + facts << 2;
    QTest::newRow("a warning among the facts comes first")
        << "Nota rimossa: 3.\n" + far + "\nSostituiti 5 punti."
        << far + "\nNota rimossa: 3.\nSostituiti 5 punti." << 1;
    QTest::newRow("a fact that names a warning does not warn")
        << "Nessuna nota rimossa. Attenzione: niente."
        << "Nessuna nota rimossa. Attenzione: niente." << 0;
}

// The lines that warn come first and are drawn bold in a warm colour that reads on the box's
// grey; no other line is. The label's text, and so what is copied and what a screen reader
// reads, keeps the plain words.
void tst_Riquadro::warningsStandOut()
{
    QFETCH(QString, details);
    QFETCH(QString, shown);
    QFETCH(int, warnings);
    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QStringList faults;
    const QList<Box> boxes = boxesDuring(
        [&] {
            mostraRiquadro(&parent, QMessageBox::Information, "OK",
                           "File salvato correttamente:", details);
        },
        [&](QMessageBox &box) {
            auto *label = box.findChild<QLabel *>("qt_msgbox_informativelabel");
            if (!label || label->text() != shown)
                return faults << "the label does not hold the plain details", void();
            const QImage image = label->grab().toImage();
            const qreal ratio = image.devicePixelRatio(); // pixels per unit of the layout
            // Rows with warm pixels (the warnings), and rows with dark grey or black ones.
            int firstText = -1, lastWarm = -1, lastDark = -1;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const bool warm = c.red() - c.blue() > 80 && c.red() > c.green() + 30;
                    const bool dark = !warm && c.red() < 90 && c.green() < 90 && c.blue() < 90;
                    if ((warm || dark) && firstText < 0)
                        firstText = y;
                    if (warm)
                        lastWarm = y;
                    if (dark)
                        lastDark = y;
                }
            }
            auto *document = label->findChild<QTextDocument *>();
            if (!document)
                return faults << "no document to tell the lines", void();
            const QTextBlock firstFact = document->findBlockByNumber(warnings);
            const qreal warningsHeight =
                firstFact.isValid() ? document->documentLayout()->blockBoundingRect(firstFact).top()
                                    : document->size().height();
            if (warnings > 0 && lastWarm < 0)
                faults << "no line drawn in a warning colour";
            if (warnings == 0 && lastWarm >= 0)
                faults << "a line that does not warn is drawn in a warning colour";
            if (lastWarm >= firstText + (warningsHeight + 1) * ratio)
                faults << QStringLiteral("warm pixels at row %1, below the warnings").arg(lastWarm);
            if (firstFact.isValid() && lastDark < firstText + warningsHeight * ratio)
                faults << "the facts are not drawn in the text's colour";
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
                const bool bold = QTextCursor(b).charFormat().fontWeight() >= QFont::Bold ||
                                  b.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
                if (bold != (b.blockNumber() < warnings))
                    faults << (bold ? "bold: " : "not bold: ") + b.text();
            }
        });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].informative, shown);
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
