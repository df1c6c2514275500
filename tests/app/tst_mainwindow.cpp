#include "app/finestra.h"
#include "app/riquadro.h"
#include "app/selettore.h"
#include "support/window.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeView>
#include <QUrl>

#include <tuple>

using Picker = void (MainWindow::*)();
Q_DECLARE_METATYPE(Picker)

namespace {

QColor colourAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void opensOnHome();
    void navigation_data();
    void navigation();
    void fieldsKeepTheirText();
    void picker_data();
    void picker();
    void pickerColumnsCanBeRead_data();
    void pickerColumnsCanBeRead();
    void fileSizes_data();
    void fileSizes();
    void enterDoesNothing();
    void enterOnFocusedButton_data();
    void enterOnFocusedButton();
    void fieldsSayWhatTheyWant_data();
    void fieldsSayWhatTheyWant();
    void pageLayout();
    void styleSheetIsApplied();
    void keyboard_data();
    void keyboard();
    void pickersAreNamed();
    void dialogsKeepTheirOwnLook_data();
    void dialogsKeepTheirOwnLook();
    void focusRing_data();
    void focusRing();
    void firstFieldHasFocus_data();
    void firstFieldHasFocus();
    void dropOnPathField_data();
    void dropOnPathField();
    void dragShowsTheRing_data();
    void dragShowsTheRing();
    void boxesShowTheirWholeText_data();
    void boxesShowTheirWholeText();
    void widgetBelowTheDetails_data();
    void widgetBelowTheDetails();
};

void tst_MainWindow::opensOnHome()
{
    MainWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Sentrova"));
    QCOMPARE(w.size(), QSize(640, 700));
    QCOMPARE(w.stack->currentWidget(), w.pagina_home);
    QCOMPARE(w.stack->count(), 3);
    QCOMPARE(w.stack->widget(1), w.pagina_deviazione);
    QCOMPARE(w.stack->widget(2), w.pagina_prolungamento);
    QVERIFY(!w.parentWidget());
}

void tst_MainWindow::navigation_data()
{
    QTest::addColumn<QString>("homeButton");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("cancelButton");
    QTest::newRow("deviation") << "DEVIAZIONE"
                               << "Sentrova - Deviazione" << 1 << "ANNULLA/RESTART";
    QTest::newRow("extension") << "PROLUNGAMENTO"
                               << "Sentrova - Prolungamento" << 2 << "ANNULLA";
}

void tst_MainWindow::navigation()
{
    QFETCH(QString, homeButton);
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(QString, cancelButton);
    MainWindow w;
    w.show();
    QTest::mouseClick(buttonOf(w.pagina_home, homeButton), Qt::LeftButton);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.stack->currentIndex(), page);
    QTest::mouseClick(buttonOf(w.stack->currentWidget(), cancelButton), Qt::LeftButton);
    QCOMPARE(w.windowTitle(), QStringLiteral("Sentrova"));
    QCOMPARE(w.stack->currentWidget(), w.pagina_home);
}

void tst_MainWindow::fieldsKeepTheirText()
{
    MainWindow w;
    w.show();
    const QList<QLineEdit *> fields = {w.campo_roadbook_dev,  w.campo_gpx_dev,
                                       w.campo_start_dev,     w.campo_final_dev,
                                       w.campo_roadbook_prol, w.campo_gpx_prol};
    for (int i = 0; i < fields.size(); ++i)
        fields[i]->setText(QStringLiteral("testo %1").arg(i));
    for (int round = 0; round < 2; ++round) {
        w.apri_schermata_deviazione();
        QTest::mouseClick(buttonOf(w.pagina_deviazione, "ANNULLA/RESTART"), Qt::LeftButton);
        QTest::mouseClick(buttonOf(w.pagina_home, "PROLUNGAMENTO"), Qt::LeftButton);
        QTest::mouseClick(buttonOf(w.pagina_prolungamento, "ANNULLA"), Qt::LeftButton);
    }
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(fields[i]->text(), QStringLiteral("testo %1").arg(i));
}

void tst_MainWindow::picker_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("which"); // 0: roadbook button, 1: GPX button
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("choose");
    for (bool choose : {true, false}) {
        const char *how = choose ? "chosen" : "cancelled";
        QTest::addRow("deviation roadbook %s", how) << 1 << 0 << "Seleziona Roadbook"
                                                    << "JSON (*.json)" << choose;
        QTest::addRow("deviation GPX %s", how) << 1 << 1 << "Seleziona GPX"
                                               << "GPX (*.gpx)" << choose;
        QTest::addRow("extension roadbook %s", how) << 2 << 0 << "Seleziona Roadbook"
                                                    << "JSON (*.json)" << choose;
        QTest::addRow("extension GPX %s", how) << 2 << 1 << "Seleziona GPX"
                                               << "GPX (*.gpx)" << choose;
    }
}

void tst_MainWindow::picker()
{
    QFETCH(int, page);
    QFETCH(int, which);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QFETCH(bool, choose);

    QTemporaryDir dir;
    const QString suffix = which == 0 ? ".json" : ".gpx";
    const QString chosen = dir.filePath("scelto" + suffix);
    QVERIFY(writeFile(chosen, "x"));

    MainWindow w;
    w.show();
    w.stack->setCurrentIndex(page);
    QLineEdit *field = page == 1 ? (which == 0 ? w.campo_roadbook_dev : w.campo_gpx_dev)
                                 : (which == 0 ? w.campo_roadbook_prol : w.campo_gpx_prol);
    QPushButton *btn = page == 1 ? (which == 0 ? w.btn_roadbook_dev : w.btn_gpx_dev)
                                 : (which == 0 ? w.btn_roadbook_prol : w.btn_gpx_prol);
    field->setText(QStringLiteral("testo di prima"));

    QString seenCaption;
    QStringList seenFilters;
    QSize seenSize;
    QRect seenFrame;
    whileModal<QFileDialog>([&] { QTest::mouseClick(btn, Qt::LeftButton); },
                            [&](QFileDialog &dialog) {
                                seenCaption = dialog.windowTitle();
                                seenFilters = dialog.nameFilters();
                                seenSize = dialog.size();
                                seenFrame = dialog.frameGeometry();
                                if (choose) {
                                    dialog.selectFile(chosen);
                                    QMetaObject::invokeMethod(&dialog, "accept");
                                } else {
                                    dialog.reject();
                                }
                            });

    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenFilters, QStringList{filter});
    // Large enough for its columns, and its frame never larger than the screen, nor off it.
    const QRect screen = w.screen()->availableGeometry();
    QCOMPARE(seenSize, QSize(900, 560).boundedTo(screen.size() - (seenFrame.size() - seenSize)));
    QVERIFY2(screen.contains(seenFrame), qPrintable(QStringLiteral("picker at %1,%2 %3x%4")
                                                        .arg(seenFrame.x())
                                                        .arg(seenFrame.y())
                                                        .arg(seenFrame.width())
                                                        .arg(seenFrame.height())));
    QCOMPARE(field->text(), choose ? chosen : QStringLiteral("testo di prima"));
}

void tst_MainWindow::pickerColumnsCanBeRead_data()
{
    QTest::addColumn<bool>("gpx"); // the GPX picker, else the roadbook's
    QTest::addColumn<QString>("name");
    QTest::newRow("roadbook") << false << "Tappa 3 - Rally dei Laghi.json";
    // The system's Italian name for the kind is longer than that of a JSON document.
    QTest::newRow("GPX, its type as the system names it") << true << "Tappa 3 - Laghi.gpx";
}

// Whatever the system's locale, the picker shows sizes and dates in Italian, each column is
// wide enough for what it shows of a file, and the name column takes the room left.
void tst_MainWindow::pickerColumnsCanBeRead()
{
    QFETCH(bool, gpx);
    QFETCH(QString, name);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(name), QByteArray(1500, ' ')));
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 21), QTime(13, 5)),
                                 QFileDevice::FileModificationTime));
    }
    MainWindow w;
    w.show();
    QStringList shown;
    QStringList faults;
    whileModal<QFileDialog>(
        [&] { QTest::mouseClick(gpx ? w.btn_gpx_prol : w.btn_roadbook_prol, Qt::LeftButton); },
        [&](QFileDialog &dialog) {
            auto *view = dialog.findChild<QTreeView *>();
            if (!view) {
                faults << "no detail view";
                dialog.reject();
                return;
            }
            if (dialog.directory() != QDir(dir.path()))
                dialog.setDirectory(dir.path());
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                if (model->index(row, 0, view->rootIndex()).data().toString() != name)
                    continue;
                for (int column = 0; column < 4; ++column) {
                    const QString text =
                        model->index(row, column, view->rootIndex()).data().toString();
                    shown << text;
                    // What the view's own delegate needs to draw the cell whole (margins
                    // included); the folder holds this one file. The name has what the others
                    // leave, checked below.
                    const int needed =
                        static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
                    if (column > 0 && needed > view->header()->sectionSize(column))
                        faults << "cut: " + text;
                }
                if (view->header()->length() < view->viewport()->width())
                    faults << QStringLiteral("columns end %1 px short of the view's right edge")
                                  .arg(view->viewport()->width() - view->header()->length());
                dialog.reject();
                return;
            }
        });
    QLocale::setDefault(before);
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[1], QStringLiteral("1,46 KB")); // 1,500 bytes are 1.4648 KB of 1,024 bytes
    QCOMPARE(shown[3], QStringLiteral("21/12/26 13:05"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

// The picker's sizes in KB and MB of 1,024 bytes, two decimals; a size that rounds to 1,024
// of a unit is shown in the next one.
void tst_MainWindow::fileSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("kilobytes") << qint64(1500) << QStringLiteral("1,46 KB");
    QTest::newRow("a byte short of a megabyte is not 1.024,00 KB")
        << qint64(1024 * 1024 - 1) << QStringLiteral("1,00 MB");
    QTest::newRow("a byte short of a gigabyte is not 1.024,00 MB")
        << qint64(1024 * 1024 * 1024 - 1) << QStringLiteral("1,00 GB");
    QTest::newRow("just under the rounding")
        << qint64(1023 * 1024 + 1024 * 99 / 100) << QStringLiteral("1.023,99 KB");
}

void tst_MainWindow::fileSizes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    const QString size = dimensioneFile(bytes);
    QLocale::setDefault(before);
    QCOMPARE(size, shown);
}

void tst_MainWindow::enterDoesNothing()
{
    MainWindow w;
    w.show();
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->text()));
    for (int page : {1, 2}) {
        w.stack->setCurrentIndex(page);
        const QString title = w.windowTitle();
        for (QLineEdit *field : w.stack->currentWidget()->findChildren<QLineEdit *>()) {
            field->setText(QStringLiteral("qualcosa"));
            field->setFocus();
            const QList<Box> boxes = boxesDuring([&] {
                QTest::keyClick(field, Qt::Key_Return);
                QTest::keyClick(field, Qt::Key_Enter);
                QTest::qWait(20);
            });
            QVERIFY2(boxes.isEmpty(), qPrintable(field->placeholderText()));
            QCOMPARE(field->text(), QStringLiteral("qualcosa"));
            QCOMPARE(w.stack->currentIndex(), page);
            QCOMPARE(w.windowTitle(), title);
        }
    }
}

void tst_MainWindow::enterOnFocusedButton_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("seen"); // "page N", or the title of the dialog it opened
    const int ret = Qt::Key_Return;
    const int enter = Qt::Key_Enter;
    QTest::newRow("DEVIAZIONE by Return") << 0 << "DEVIAZIONE" << ret << "page 1";
    QTest::newRow("PROLUNGAMENTO by keypad Enter") << 0 << "PROLUNGAMENTO" << enter << "page 2";
    QTest::newRow("ANNULLA/RESTART by Return") << 1 << "ANNULLA/RESTART" << ret << "page 0";
    QTest::newRow("ANNULLA by keypad Enter") << 2 << "ANNULLA" << enter << "page 0";
    QTest::newRow("picker by Return") << 1 << "..." << ret << "Seleziona Roadbook";
    QTest::newRow("PROCEDI by keypad Enter") << 2 << "PROCEDI" << enter << "Errore";
}

// Enter on a focused button clicks it, once, as Space does.
void tst_MainWindow::enterOnFocusedButton()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, seen);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.stack->setCurrentIndex(page);
    QPushButton *b = buttonOf(w.stack->currentWidget(), button);
    b->setFocus(Qt::TabFocusReason);
    QStringList dialogs;
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    whileModal<QDialog>(
        [&] {
            stdoutDuring([&] { QTest::keyClick(b, Qt::Key(key), modifiers); });
            QTest::qWait(20);
        },
        [&](QDialog &dialog) {
            dialogs << dialog.windowTitle();
            dialog.reject();
        });
    if (seen.startsWith("page ")) {
        QVERIFY(dialogs.isEmpty());
        QCOMPARE(w.stack->currentIndex(), seen.mid(5).toInt());
    } else {
        QCOMPARE(dialogs, QStringList{seen});
        QCOMPARE(w.stack->currentIndex(), page);
    }
}

void tst_MainWindow::fieldsSayWhatTheyWant_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("hint");
    for (int page : {1, 2}) {
        const char *name = page == 1 ? "deviation" : "extension";
        QTest::addRow("%s roadbook", name) << page << "Roadbook name"
                                           << "File del roadbook (.json)";
        QTest::addRow("%s GPX", name) << page << "GPX name"
                                      << "File della traccia GPX (.gpx)";
    }
    QTest::newRow("start note") << 1 << "Start note"
                                << "Numero della nota iniziale";
    QTest::newRow("final note") << 1 << "Final note"
                                << "Numero della nota finale";
    QTest::newRow("DEVIAZIONE") << 0 << "DEVIAZIONE"
                                << "Sostituisce il tratto della track tra due note con la "
                                   "traccia di un file GPX:\nrimuove le note intermedie e "
                                   "sposta le successive con la strada.";
    QTest::newRow("PROLUNGAMENTO") << 0 << "PROLUNGAMENTO"
                                   << "Aggiunge la traccia di un file GPX alla fine della track, "
                                      "con una nuova nota finale.";
}

// Once a field is filled its placeholder is gone; the tooltip and the description that
// screen readers give still say, in Italian, what the field wants. Each button of the home
// page says so of its operation.
void tst_MainWindow::fieldsSayWhatTheyWant()
{
    QFETCH(int, page);
    QFETCH(QString, placeholder); // or a button's text
    QFETCH(QString, hint);
    MainWindow w;
    QWidget *widget = nullptr;
    for (QLineEdit *f : w.stack->widget(page)->findChildren<QLineEdit *>()) {
        if (f->placeholderText() == placeholder) {
            f->setText("4");
            widget = f;
        }
    }
    for (QPushButton *b : w.stack->widget(page)->findChildren<QPushButton *>()) {
        if (b->text() == placeholder)
            widget = b;
    }
    QVERIFY(widget);
    QCOMPARE(widget->toolTip(), hint);
    QCOMPARE(widget->accessibleDescription(), hint);
}

namespace {

// The widgets a page lays out, as the user sees them.
QList<QWidget *> shown(QWidget *page)
{
    QList<QWidget *> out;
    for (QWidget *c : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (c->isVisible())
            out << c;
    }
    return out;
}

// What the page's layout gives, whatever its numbers: one margin frames the content on the
// left, the right and the top (and the bottom when `toBottom`, the bottom row standing
// there), and no two widgets overlap.
void checkFramed(QWidget *page, bool toBottom)
{
    const QList<QWidget *> widgets = shown(page);
    QVERIFY(widgets.size() > 2);
    QRect content;
    for (QWidget *a : widgets) {
        content |= a->geometry();
        for (QWidget *b : widgets)
            QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                     qPrintable(a->objectName() + " " + a->metaObject()->className()));
    }
    const int margin = content.left();
    QVERIFY(margin > 0);
    QCOMPARE(page->width() - 1 - content.right(), margin);
    QCOMPARE(content.top(), margin);
    if (toBottom)
        QCOMPARE(page->height() - 1 - content.bottom(), margin);
    else
        QVERIFY(page->height() - 1 - content.bottom() > margin);
}

} // namespace

// Each page as its layout gives it: framed, nothing overlapping, its rows and the buttons in
// a row one gap apart; the home page's two buttons the largest, of one size, the bottom row's two
// of one height and on one line, the four
// "..." buttons the smallest, of one size. When the window grows, every button keeps its
// height and its place from the top, or from the bottom for the bottom row, whose two buttons
// share the width gained; the fields take all the width gained beside the "..." buttons,
// which keep their size, and stay at the top; the home page's buttons widen with the window.
void tst_MainWindow::pageLayout()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPushButton *dev = buttonOf(w.pagina_home, "DEVIAZIONE");
    QPushButton *prol = buttonOf(w.pagina_home, "PROLUNGAMENTO");
    checkFramed(w.pagina_home, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(dev->size(), prol->size());
    // The credit line, then the two buttons, one gap apart.
    const QLabel *credit = w.pagina_home->findChild<QLabel *>();
    QVERIFY(prol->y() - dev->geometry().bottom() > 1);
    QCOMPARE(prol->y() - dev->geometry().bottom(), dev->y() - credit->geometry().bottom());

    const QList<QPushButton *> dots{w.btn_roadbook_dev, w.btn_gpx_dev, w.btn_roadbook_prol,
                                    w.btn_gpx_prol};
    const QList<QLineEdit *> fields{w.campo_roadbook_dev, w.campo_gpx_dev,       w.campo_start_dev,
                                    w.campo_final_dev,    w.campo_roadbook_prol, w.campo_gpx_prol};
    const QList<std::pair<QLineEdit *, QPushButton *>> pickers{
        {w.campo_roadbook_dev, w.btn_roadbook_dev},
        {w.campo_gpx_dev, w.btn_gpx_dev},
        {w.campo_roadbook_prol, w.btn_roadbook_prol},
        {w.campo_gpx_prol, w.btn_gpx_prol}};
    for (QPushButton *b : dots)
        QCOMPARE(b->text(), QStringLiteral("..."));
    QCOMPARE(w.campo_roadbook_dev->placeholderText(), QStringLiteral("Roadbook name"));
    QCOMPARE(w.campo_gpx_dev->placeholderText(), QStringLiteral("GPX name"));
    QCOMPARE(w.campo_start_dev->placeholderText(), QStringLiteral("Start note"));
    QCOMPARE(w.campo_final_dev->placeholderText(), QStringLiteral("Final note"));
    QCOMPARE(w.campo_roadbook_prol->placeholderText(), QStringLiteral("Roadbook name"));
    QCOMPARE(w.campo_gpx_prol->placeholderText(), QStringLiteral("GPX name"));
    QCOMPARE(w.pagina_prolungamento->findChildren<QLineEdit *>().size(), 2);

    QMap<QWidget *, QRect> before;
    for (auto [open, page, cancel] : {std::tuple{&MainWindow::apri_schermata_deviazione,
                                                 w.pagina_deviazione, "ANNULLA/RESTART"},
                                      std::tuple{&MainWindow::apri_schermata_prolungamento,
                                                 w.pagina_prolungamento, "ANNULLA"}}) {
        (w.*open)();
        QTest::qWait(10);
        checkFramed(page, true);
        if (QTest::currentTestFailed())
            return;
        QPushButton *go = buttonOf(page, "PROCEDI");
        QPushButton *back = buttonOf(page, cancel);
        QCOMPARE(go->height(), back->height());
        QCOMPARE(go->y(), back->y());
        // One spacing between the rows from the title down, beside each "..." button and
        // between the bottom row's two buttons.
        QList<QWidget *> rows{page->findChild<QLabel *>()};
        for (QLineEdit *f : page->findChildren<QLineEdit *>())
            rows << f;
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        QList<int> gaps{back->x() - go->geometry().right() - 1};
        for (qsizetype r = 1; r < rows.size(); ++r)
            gaps << rows[r]->y() - rows[r - 1]->geometry().bottom() - 1;
        for (auto [field, dotsButton] : pickers) {
            if (field->parentWidget() == page)
                gaps << dotsButton->x() - field->geometry().right() - 1;
        }
        QVERIFY(gaps[0] > 0);
        for (int g : gaps)
            QCOMPARE(g, gaps[0]);
        QVERIFY(dev->height() > go->height());
        for (QPushButton *b : dots) {
            QCOMPARE(b->size(), dots[0]->size());
            QVERIFY(go->height() > b->height());
        }
        for (QWidget *c : shown(page))
            before[c] = c->geometry();
    }
    w.torna_home();
    QTest::qWait(10);
    for (QWidget *b : {static_cast<QWidget *>(dev), static_cast<QWidget *>(prol)})
        before[b] = b->geometry();

    const QSize small = w.size();
    const QSize grown(small.width() + 260, small.height() + 300);
    w.resize(grown);
    QTest::qWait(10);
    for (QPushButton *b : {dev, prol}) {
        QCOMPARE(b->height(), before[b].height());
        QCOMPARE(b->y(), before[b].y());
        QCOMPARE(b->width(), before[b].width() + 260);
    }
    for (QWidget *page : {w.pagina_deviazione, w.pagina_prolungamento}) {
        w.stack->setCurrentWidget(page);
        QTest::qWait(10);
        checkFramed(page, true);
        if (QTest::currentTestFailed())
            return;
        // The "..." buttons move with the fields' ends; the bottom row moves down and its
        // two buttons share the width gained.
        for (QPushButton *b : page->findChildren<QPushButton *>()) {
            if (dots.contains(b)) {
                QCOMPARE(b->geometry(), before[b].translated(260, 0));
            } else {
                QCOMPARE(b->height(), before[b].height());
                QCOMPARE(b->y(), before[b].y() + 300);
                QCOMPARE(b->width(), before[b].width() + 130);
            }
        }
        for (QLineEdit *f : page->findChildren<QLineEdit *>()) {
            QVERIFY(fields.contains(f));
            QCOMPARE(f->geometry(), before[f].adjusted(0, 0, 260, 0));
        }
    }
}

void tst_MainWindow::styleSheetIsApplied()
{
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPushButton *dev = buttonOf(w.pagina_home, "DEVIAZIONE");
    QPushButton *prol = buttonOf(w.pagina_home, "PROLUNGAMENTO");
    QCOMPARE(colourAt(dev, QPoint(20, dev->height() / 2)), QColor("#39cc63"));
    QCOMPARE(colourAt(prol, QPoint(20, prol->height() / 2)), QColor("#66e6c2"));
    QCOMPARE(colourAt(w.pagina_home, QPoint(5, 5)), QColor("#d9d9d9"));

    w.apri_schermata_deviazione();
    QPushButton *cancel = buttonOf(w.pagina_deviazione, "ANNULLA/RESTART");
    QPushButton *go = buttonOf(w.pagina_deviazione, "PROCEDI");
    QCOMPARE(colourAt(cancel, QPoint(15, cancel->height() / 2)), QColor("#e53935"));
    QCOMPARE(colourAt(go, QPoint(15, go->height() / 2)), QColor("#39cc63"));
    QCOMPARE(colourAt(w.campo_start_dev,
                      QPoint(w.campo_start_dev->width() - 10, w.campo_start_dev->height() / 2)),
             QColor(Qt::white));
    // The credit line is red.
    QLabel *credit = w.pagina_home->findChild<QLabel *>();
    QVERIFY(credit && !credit->text().isEmpty());
    QCOMPARE(credit->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void tst_MainWindow::keyboard_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order"); // placeholders of fields, texts of buttons
    QTest::newRow("home") << 0 << QStringList{"DEVIAZIONE", "PROLUNGAMENTO"};
    QTest::newRow("deviation") << 1 << QStringList{"Roadbook name", "...",
                                                   "GPX name",      "...",
                                                   "Start note",    "Final note",
                                                   "PROCEDI",       "ANNULLA/RESTART"};
    QTest::newRow("extension") << 2 << QStringList{"Roadbook name", "...",     "GPX name",
                                                   "...",           "PROCEDI", "ANNULLA"};
}

// Tab goes through each page in its visual order, and Space on a focused button clicks it.
void tst_MainWindow::keyboard()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.stack->setCurrentIndex(page);
    QWidget *first = w.stack->currentWidget()->nextInFocusChain();
    while (!(first->focusPolicy() & Qt::TabFocus) || !first->isVisible())
        first = first->nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (auto *field = qobject_cast<QLineEdit *>(focus))
            seen << field->placeholderText();
        else if (auto *b = qobject_cast<QPushButton *>(focus))
            seen << b->text();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(seen, order);
    // After the last, Tab comes back to the first.
    QCOMPARE(QApplication::focusWidget(), first);

    // The last button leads away from the page (home: PROLUNGAMENTO; others: home).
    QPushButton *last = buttonOf(w.stack->currentWidget(), order.last());
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Space);
    QCOMPARE(w.stack->currentIndex(), page == 0 ? 2 : 0);
}

void tst_MainWindow::pickersAreNamed()
{
    MainWindow w;
    for (QPushButton *b : {w.btn_roadbook_dev, w.btn_roadbook_prol}) {
        QCOMPARE(b->accessibleName(), QStringLiteral("Scegli il roadbook"));
        QCOMPARE(b->toolTip(), QStringLiteral("Scegli il roadbook"));
    }
    for (QPushButton *b : {w.btn_gpx_dev, w.btn_gpx_prol}) {
        QCOMPARE(b->accessibleName(), QStringLiteral("Scegli il file GPX"));
        QCOMPARE(b->toolTip(), QStringLiteral("Scegli il file GPX"));
    }
    QVERIFY(!w.windowIcon().isNull());
}

void tst_MainWindow::dialogsKeepTheirOwnLook_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("file picker") << 1 << "...";
    QTest::newRow("warning box") << 2 << "PROCEDI";
}

// The pages' sheet stays on the pages: a dialog parented to the window has Qt's own fonts and
// colours, and none of its buttons is squeezed below its natural size.
void tst_MainWindow::dialogsKeepTheirOwnLook()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.stack->setCurrentIndex(page);

    bool seen = false;
    QStringList faults;
    whileModal<QDialog>(
        [&] { QTest::mouseClick(buttonOf(w.stack->currentWidget(), button), Qt::LeftButton); },
        [&](QDialog &dialog) {
            seen = true;
            const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
            if (buttons.isEmpty())
                faults << "no buttons";
            for (QPushButton *b : buttons) {
                if (!b->isVisible())
                    continue;
                if (b->font() != QApplication::font(b))
                    faults << b->text() + ": the pages' font";
                if (b->width() < b->sizeHint().width() || b->height() < b->sizeHint().height())
                    faults << b->text() + ": clipped";
            }
            if (dialog.grab().toImage().pixelColor(3, 3) == QColor("#d9d9d9"))
                faults << "the pages' background";
            dialog.reject();
        });
    QVERIFY(seen);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

void tst_MainWindow::focusRing_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name"); // a field's placeholder or a button's text
    QTest::newRow("white field") << 1 << "Start note";
    QTest::newRow("grey picker button") << 2 << "...";
    QTest::newRow("green home button") << 0 << "DEVIAZIONE";
    QTest::newRow("aqua home button") << 0 << "PROLUNGAMENTO";
    QTest::newRow("green PROCEDI") << 1 << "PROCEDI";
    QTest::newRow("red ANNULLA") << 2 << "ANNULLA";
}

// A focused field or button wears a ring that differs plainly from its own fill and from the
// page around it; without focus its border is the thin black line; nothing moves either way.
void tst_MainWindow::focusRing()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.stack->setCurrentIndex(page);
    QWidget *target = nullptr;
    for (QWidget *c : w.stack->currentWidget()->findChildren<QWidget *>()) {
        auto *field = qobject_cast<QLineEdit *>(c);
        auto *b = qobject_cast<QPushButton *>(c);
        if ((field && field->placeholderText() == name) || (b && b->text() == name)) {
            target = c;
            break;
        }
    }
    QVERIFY(target);
    QWidget *other = target->previousInFocusChain();
    while (!(other->focusPolicy() & Qt::TabFocus) || !other->isVisible())
        other = other->previousInFocusChain();
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    const QRect before = target->geometry();
    const QSize hint = target->sizeHint();
    const QImage plain = target->grab().toImage();

    // By the Tab key, as a user moves it: a style marks the focus only once the keyboard has
    // moved it.
    QTest::keyClick(other, Qt::Key_Tab);
    QTRY_VERIFY(target->hasFocus());
    QTest::qWait(10);
    const QImage focused = target->grab().toImage();
    QCOMPARE(target->geometry(), before);
    QCOMPARE(target->sizeHint(), hint);

    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    const int x = target->width() / 2;
    QCOMPARE(plain.pixelColor(x, 0), QColor(Qt::black));
    QCOMPARE(plain.pixelColor(x, plain.height() - 1), QColor(Qt::black));
    const QColor fill = plain.pixelColor(x, 1);
    for (int y : {0, 1, focused.height() - 2, focused.height() - 1}) {
        const QColor ring = focused.pixelColor(x, y);
        QVERIFY2(distance(ring, fill) > 200, qPrintable(ring.name() + " on " + fill.name()));
        QVERIFY2(distance(ring, QColor("#d9d9d9")) > 200, qPrintable(ring.name()));
        QVERIFY2(distance(ring, Qt::black) > 100, qPrintable(ring.name()));
    }
    // Inside the ring a button is as it was: no second mark of the focus, such as the
    // style's own dotted or grey rectangle around the text, crosses its middle lines. (A
    // field shows its text cursor there.)
    QCOMPARE(focused.pixelColor(x, 4), plain.pixelColor(x, 4));
    if (!qobject_cast<QPushButton *>(target))
        return;
    const int y = target->height() / 2;
    for (int i = 4; i < focused.height() - 4; ++i)
        QVERIFY2(focused.pixelColor(x, i) == plain.pixelColor(x, i),
                 qPrintable(QString::number(i)));
    for (int i = 4; i < focused.width() - 4; ++i)
        QVERIFY2(focused.pixelColor(i, y) == plain.pixelColor(i, y),
                 qPrintable(QString::number(i)));
}

void tst_MainWindow::firstFieldHasFocus_data()
{
    QTest::addColumn<QStringList>("clicks"); // button texts, each on the page then shown
    QTest::addColumn<QString>("focus");      // placeholder or text of the focused widget
    QTest::addColumn<int>("page");
    QTest::newRow("window opens") << QStringList{} << "DEVIAZIONE" << 0;
    QTest::newRow("deviation") << QStringList{"DEVIAZIONE"} << "Roadbook name" << 1;
    QTest::newRow("extension") << QStringList{"PROLUNGAMENTO"} << "Roadbook name" << 2;
    QTest::newRow("back home") << QStringList{"PROLUNGAMENTO", "ANNULLA"} << "DEVIAZIONE" << 0;
    QTest::newRow("deviation again")
        << QStringList{"DEVIAZIONE", "ANNULLA/RESTART", "DEVIAZIONE"} << "Roadbook name" << 1;
}

void tst_MainWindow::firstFieldHasFocus()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, focus);
    QFETCH(int, page);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (const QString &text : clicks) {
        // The field used last on the page must not keep the focus when the page comes back.
        if (auto *field = w.stack->currentWidget()->findChild<QLineEdit *>())
            field->setFocus();
        QTest::mouseClick(buttonOf(w.stack->currentWidget(), text), Qt::LeftButton);
    }
    QCOMPARE(w.stack->currentIndex(), page);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QVERIFY(w.stack->currentWidget()->isAncestorOf(focused));
    auto *field = qobject_cast<QLineEdit *>(focused);
    auto *b = qobject_cast<QPushButton *>(focused);
    QCOMPARE(field ? field->placeholderText() : b ? b->text() : QString(), focus);
}

void tst_MainWindow::dropOnPathField_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("which");       // 0: roadbook field, 1: GPX field
    QTest::addColumn<QByteArray>("uris"); // DIR stands for the folder's file URL
    QTest::addColumn<QString>("text");    // the field's text after the drop; DIR: the folder
    QTest::addColumn<bool>("accepted");
    const QString before = QStringLiteral("testo di prima");
    QTest::newRow("deviation roadbook")
        << 1 << 0 << QByteArray("DIR/Tappa%201%20%C3%A8.json\r\n") << "DIR/Tappa 1 è.json" << true;
    QTest::newRow("deviation GPX")
        << 1 << 1 << QByteArray("DIR/variante.gpx\r\n") << "DIR/variante.gpx" << true;
    QTest::newRow("extension roadbook")
        << 2 << 0 << QByteArray("DIR/Tappa%201%20%C3%A8.json\r\n") << "DIR/Tappa 1 è.json" << true;
    QTest::newRow("extension GPX, no line end")
        << 2 << 1 << QByteArray("DIR/fine%23tappa.gpx") << "DIR/fine#tappa.gpx" << true;
    QTest::newRow("several files left out")
        << 1 << 0 << QByteArray("DIR/a.json\r\nDIR/b.json\r\n") << before << false;
    QTest::newRow("web address left out")
        << 2 << 1 << QByteArray("https://example.org/traccia.gpx\r\n") << before << false;
}

// A file manager's drop: enter, move, drop, carrying the URL list and, as file managers do,
// the same text as plain text, which Qt's own drop would paste into the field.
void tst_MainWindow::dropOnPathField()
{
    QFETCH(int, page);
    QFETCH(int, which);
    QFETCH(QByteArray, uris);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    uris.replace("DIR", QUrl::fromLocalFile(dir.path()).toEncoded());
    text.replace("DIR", dir.path());

    MainWindow w;
    w.show();
    w.stack->setCurrentIndex(page);
    QLineEdit *field = page == 1 ? (which == 0 ? w.campo_roadbook_dev : w.campo_gpx_dev)
                                 : (which == 0 ? w.campo_roadbook_prol : w.campo_gpx_prol);
    field->setText(QStringLiteral("testo di prima"));
    field->setCursorPosition(5);

    QMimeData data;
    data.setData("text/uri-list", uris);
    data.setData("text/plain", uris);
    const QPoint at(field->width() / 2, field->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    QCOMPARE(field->text(), text);
}

void tst_MainWindow::dragShowsTheRing_data()
{
    QTest::addColumn<QByteArray>("uris"); // DIR stands for the folder's file URL
    QTest::addColumn<bool>("ring");
    QTest::newRow("one local file") << QByteArray("DIR/rally.json\r\n") << true;
    QTest::newRow("several files") << QByteArray("DIR/a.json\r\nDIR/b.json\r\n") << false;
    QTest::newRow("web address") << QByteArray("https://example.org/rally.json\r\n") << false;
}

// While a file it will take is over a path field, the field wears the focus ring's colour;
// a drag it refuses changes nothing, and leaving takes the ring off again.
void tst_MainWindow::dragShowsTheRing()
{
    QFETCH(QByteArray, uris);
    QFETCH(bool, ring);
    QTemporaryDir dir;
    uris.replace("DIR", QUrl::fromLocalFile(dir.path()).toEncoded());
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.apri_schermata_prolungamento();
    QLineEdit *field = w.campo_gpx_prol;
    w.campo_roadbook_prol->setFocus();
    const QPoint border(field->width() / 2, 0);
    QCOMPARE(colourAt(field, border), QColor(Qt::black));

    QMimeData data;
    data.setData("text/uri-list", uris);
    const QPoint at(field->width() / 2, field->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QCOMPARE(colourAt(field, border), ring ? QColor("#1565c0") : QColor(Qt::black));
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &move);
    QCOMPARE(colourAt(field, border), ring ? QColor("#1565c0") : QColor(Qt::black));
    QDragLeaveEvent leave;
    QApplication::sendEvent(field, &leave);
    QCOMPARE(colourAt(field, border), QColor(Qt::black));
    QVERIFY(!field->hasFocus());
}

namespace {

// Where `label`'s text broke into lines: for each paragraph, the text of each of its lines
// as laid out.
QList<QStringList> linesOf(QLabel *label)
{
    QList<QStringList> paragraphs;
    auto *document = label->findChild<QTextDocument *>();
    if (!document) {
        // Laid out without a document: one line per paragraph unless it wraps.
        if (!label->wordWrap()) {
            for (const QString &p : label->text().split(u'\n'))
                paragraphs << QStringList{p};
        }
        return paragraphs;
    }
    document->setTextWidth(label->contentsRect().width());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        QStringList lines;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
        paragraphs << lines;
    }
    return paragraphs;
}

} // namespace

void tst_MainWindow::boxesShowTheirWholeText_data()
{
    QTest::addColumn<QString>("folder"); // the folder the files are in, below a temporary one
    QTest::addColumn<QByteArray>("roadbook");
    QTest::addColumn<QString>("name");  // the roadbook's file name
    QTest::addColumn<bool>("relative"); // the fields name the files from that folder
    QTest::addColumn<QString>("gpx");   // the GPX file's name; no such file but traccia.gpx
    QTest::addColumn<QString>("message");
    const QByteArray road = roadbookJson(R"([{"num": 1, "idx": 0}, {"num": 2, "idx": 5}])");
    const QString gpx = "traccia.gpx";
    QTest::newRow("success, short path") << "tappe" << road << "rally.json" << false << gpx << "OK";
    QTest::newRow("success, a 150-character folder")
        << "Rally " + QString(144, u'x') << road << "rally.json" << false << gpx << "OK";
    QTest::newRow("success, a 150-character folder without a space")
        << QString(150, u'c') << road << "rally.json" << false << gpx << "OK";
    QTest::newRow("success, a deep path of short names")
        << QStringList(QList<QString>(40, "tappa")).join('/') << road << "rally.json" << false
        << gpx << "OK";
    QTest::newRow("success, a deep path of names with spaces")
        << "Rally dei Tacchi 2026/Tappa 3 Sterrati del Gennargentu/versioni definitive "
           "approvate dalla direzione gara/" +
               QString(60, u'x')
        << road << "Tappa 3 roadbook definitivo.json" << false << gpx << "OK";
    QTest::newRow("success, a 200-character name without a folder")
        << "tappe" << road << QString(200, u'n') + ".json" << true << gpx << "OK";
    QTest::newRow("missing GPX, a 230-character name")
        << "tappe" << road << "rally.json" << true << QString(230, u'g')
        << "Traccia GPX non trovata";
    QByteArray broken = road;
    broken.insert(broken.indexOf("\"notes\""), "\n\n\n  \"nome\": \"Citt\xE0\",\n");
    QTest::newRow("broken roadbook: where, on one line")
        << "tappe" << broken << "rally.json" << false << gpx << "File JSON non valido";
}

// No label of a box is narrower than its text: each line of it fits, or it wraps within
// the screen, at path separators and spaces before anywhere else, and no line of it is cut.
// "Riga L, colonna C" is never split; the box's text is the fixed one.
void tst_MainWindow::boxesShowTheirWholeText()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, roadbook);
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QFETCH(QString, gpx);
    QFETCH(QString, message);
    QTemporaryDir base;
    QVERIFY(QDir(base.path()).mkpath(folder));
    const QString dir = base.filePath(folder);
    QVERIFY(writeFile(dir + "/" + name, roadbook));
    QVERIFY(writeFile(dir + "/traccia.gpx", gpx11({"0.5 -0.25", "1 -1", "5.5 -5.25"})));
    const QString typed = relative ? QString() : dir + "/";
    const QString workingDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir));
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fillDeviation(w, typed + name, typed + gpx, "1", "2");
    const QStringList before = entries(dir);

    QStringList faults;
    int labels = 0;
    const QRect screen = w.screen()->availableGeometry();
    const Outcome o = clickProcedi(w.pagina_deviazione, [&](QMessageBox &box) {
        if (!screen.contains(box.frameGeometry()))
            faults << QStringLiteral("box outside the screen");
        for (QLabel *label : box.findChildren<QLabel *>()) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            ++labels;
            (void)label->grab(); // laid out as it is painted
            // What is copied from it is its text, whatever its lines.
            label->setSelection(0, int(label->text().size()));
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            if (QGuiApplication::clipboard()->text() != label->text())
                faults << "copied as: " + QGuiApplication::clipboard()->text();
            const QFontMetrics metrics(label->font());
            const int room = label->contentsRect().width();
            const QList<QStringList> paragraphs = linesOf(label);
            if (paragraphs.isEmpty())
                faults << label->text() + ": wraps without a document to tell where";
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                faults << label->text() + ": lower than its lines";
            // The most a label can have: the screen's width less what the box needs besides.
            const int most = screen.width() - (box.frameGeometry().width() - room);
            QStringList lines;
            for (const QStringList &paragraph : paragraphs) {
                lines << paragraph;
                if (paragraph.size() > 1 && metrics.horizontalAdvance(paragraph.join("")) <= most)
                    faults << "wrapped though the screen has room: " + paragraph.join("");
                for (qsizetype i = 0; i < paragraph.size(); ++i) {
                    const QString &line = paragraph[i];
                    if (metrics.horizontalAdvance(line.trimmed()) > room)
                        faults << "cut: " + line;
                    // A break neither after a separator nor at a space falls inside a name
                    // that is wider than the line by itself.
                    if (i + 1 == paragraph.size() || line.endsWith(u'/'))
                        continue;
                    // A path breaks after a separator before it breaks inside a folder name.
                    if (line.endsWith(u' ')) {
                        if (line.contains(u'/') && paragraph.mid(i + 1).join("").contains(u'/'))
                            faults << "broken at a space inside a folder's name: " + line;
                        continue;
                    }
                    const QString name =
                        line.section(u'/', -1) + paragraph[i + 1].section(u'/', 0, 0);
                    if (metrics.horizontalAdvance(name) <= room)
                        faults << "broken inside a name: " + line;
                }
            }
            static const QRegularExpression position("Riga \\S+, colonna \\S+");
            for (auto m = position.globalMatch(label->text()); m.hasNext();) {
                const QString phrase = m.next().captured();
                bool whole = false;
                for (const QString &line : lines)
                    whole = whole || line.contains(phrase);
                if (!whole)
                    faults << "position split: " + phrase;
            }
        }
    });
    QDir::setCurrent(workingDir);
    verifyOutcome(o.boxes, message, typed + "DEV_" + name, dir, before);
    QCOMPARE(labels, 2);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void tst_MainWindow::widgetBelowTheDetails_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("width"); // the widget's own minimum, in parts of the screen's width
    QTest::newRow("narrower than the details") << "Dettagli." << 0;
    QTest::newRow("a box without details") << "" << 0;
    QTest::newRow("wider than the details") << "Dettagli." << 2;
    QTest::newRow("asks for more than the screen") << "Dettagli." << 20;
}

// A widget given to the box stands below its texts and above its button, as wide as the
// texts at least, and the box stays within the screen; the box owns it.
void tst_MainWindow::widgetBelowTheDetails()
{
    QFETCH(QString, details);
    QFETCH(int, width);
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    QPointer<QWidget> widget = new QWidget;
    widget->setMinimumSize(screen.width() * width / 10, 120);
    QStringList faults;
    const QList<Box> boxes = boxesDuring(
        [&] {
            mostraRiquadro(&w, QMessageBox::Information, "OK", "File salvato correttamente:\n/x",
                           details, [&](QMessageBox &) -> QWidget * { return widget; });
        },
        [&](QMessageBox &box) {
            if (!widget || widget->window() != &box || !widget->isVisible())
                return faults << "not shown in the box", void();
            if (!screen.contains(box.frameGeometry()))
                faults << "box outside the screen";
            const QRect area = widget->geometry();
            if (!box.rect().contains(area))
                faults << "widget outside the box";
            // Its own minimum, as far as the screen has room for it.
            const int room = screen.width() - (box.frameGeometry().width() - area.width());
            if (area.width() < std::min(screen.width() * width / 10, room))
                faults << QStringLiteral("%1 px wide only").arg(area.width());
            for (QLabel *label : box.findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
                if (label->text().isEmpty() || !label->isVisible())
                    continue;
                if (label->geometry().bottom() >= area.top())
                    faults << "below it: " + label->text();
                if (area.width() < label->width())
                    faults << "narrower than " + label->text();
            }
            if (box.findChild<QDialogButtonBox *>()->geometry().top() <= area.bottom())
                faults << "the button is not below it";
        });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].informative, details);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(widget.isNull());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
