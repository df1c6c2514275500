/*
 * Checks which of the program's texts and numbers follow Qt's Italian translation and the default
 * locale, and which must not. The tests drive real widgets, since that is where the translated
 * words and localized formats show up. Translator and default locale are state of the whole
 * process, so each test puts back what it changed; otherwise the next row or test would start in
 * the wrong language.
 */
#include "app/selettore.h"
#include "parole/traduzioni.h"
#include "support/window.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTranslator>
#include <QTreeView>

class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot that has a `_data` partner once for each row the partner adds, in the
    // order of declaration.
    void standardButtons_data();
    void standardButtons();
    void pickerNamesAFolder_data();
    void pickerNamesAFolder();
    void italianLocale();
    void resultsDoNotFollowTheLocale_data();
    void resultsDoNotFollowTheLocale();
};

namespace {

// Button texts can carry a mnemonic mark, so "&Open" has to become "Open" before it is compared.
// The parameter is a copy, which `remove` edits in place.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

void tst_Translations::standardButtons_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("file"); // written as qtbase_it.qm into `folder` unless empty
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("Qt's own translations")
        << parole::cartellaTraduzioniQt() << QByteArray() << true << "Apri"
        << "Annulla";
    QTest::newRow("folder without the file") << QString() << QByteArray() << false << "Open"
                                             << "Cancel";
    QTest::newRow("file that is not a translation")
        << QString() << QByteArray("not a translation\n") << false << "Open"
        << "Cancel";
    QTest::newRow("folder that does not exist")
        << "/nonexistent/translations" << QByteArray() << false << "Open"
        << "Cancel";
}

// The picker's and the boxes' standard buttons come out in Italian when Qt's translation is
// there, and in English, without a fault, when it is missing or broken.
void tst_Translations::standardButtons()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, file);
    QFETCH(bool, installed);
    QFETCH(QString, open);
    QFETCH(QString, cancel);
    QTemporaryDir dir;
    // An empty folder in the row stands for the fresh temporary one, which holds no qtbase_it.qm
    // unless the row supplies its bytes.
    if (folder.isEmpty()) {
        folder = dir.path();
        if (!file.isEmpty())
            QVERIFY(writeFile(dir.filePath("qtbase_it.qm"), file));
    }

    // Must come before the dialog and the box are built, so that their buttons are labelled with
    // the translation in place. A null result means nothing was installed.
    QTranslator *translator = parole::installaTraduzioniQt(folder);
    QCOMPARE(translator != nullptr, installed);

    QFileDialog dialog(nullptr, QStringLiteral("Seleziona GPX"));
    // A native dialog would have no Qt button box for `findChild` to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(plain(buttons->button(QDialogButtonBox::Open)->text()), open);
    QCOMPARE(plain(buttons->button(QDialogButtonBox::Cancel)->text()), cancel);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("Errore"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(plain(box.button(QMessageBox::Cancel)->text()), cancel);
    // OK reads the same in both languages.
    QCOMPARE(plain(box.button(QMessageBox::Ok)->text()), QStringLiteral("OK"));

    // The test owns the translator. Left installed, it would turn the English rows that follow
    // Italian.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void tst_Translations::pickerNamesAFolder_data()
{
    QTest::addColumn<bool>("translated"); // Qt's Italian translation installed
    QTest::addColumn<QString>("type");
    QTest::newRow("English word in an Italian picker") << true << "Cartella";
    QTest::newRow("without the translation, the dialog's English") << false << "Folder";
}

// The picker's type column names a folder in the language of the rest of the dialog.
void tst_Translations::pickerNamesAFolder()
{
    QFETCH(bool, translated);
    QFETCH(QString, type);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("tappe"));
    QTranslator *translator = translated ? parole::installaTraduzioniQt() : nullptr;
    QCOMPARE(translator != nullptr, translated);
    // Stays empty if the folder's row is never found, and the last comparison then fails.
    QString shown;
    // The second function is written to run repeatedly: the file model lists a folder in the
    // background, so a pass that does not yet see "tappe" leaves the dialog open for another.
    whileModal<QFileDialog>(
        [] { (void)scegliFileEsistente(nullptr, "Seleziona Roadbook", "JSON (*.json)"); },
        [&](QFileDialog &dialog) {
            auto *view = dialog.findChild<QTreeView *>();
            if (!view)
                return dialog.reject();
            // Set only when different, so that later passes leave the listing alone.
            if (dialog.directory() != QDir(dir.path()))
                dialog.setDirectory(dir.path());
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                if (model->index(row, 0, view->rootIndex()).data().toString() == "tappe") {
                    // Column 2 of Qt's file system model is the type; column 0, matched above, is
                    // the name.
                    shown = model->index(row, 2, view->rootIndex()).data().toString();
                    dialog.reject();
                }
            }
        });
    // Done before the comparison, because a failing QCOMPARE returns at once and would leave the
    // translator installed.
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCOMPARE(shown, type);
}

// The program's default locale is Italian, whatever the system's: the picker's dates and
// sizes follow it.
void tst_Translations::italianLocale()
{
    const QLocale before;
    // Starting from C makes the Italian below come from the call, even on an Italian system.
    QLocale::setDefault(QLocale::c());
    parole::usaLocaleItaliano();
    QCOMPARE(QLocale().language(), QLocale::Italian);
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
    // A widget takes the default locale when it is built, hence after the call.
    QFileDialog dialog(nullptr, QStringLiteral("Seleziona GPX"));
    QCOMPARE(dialog.locale().language(), QLocale::Italian);
    QLocale::setDefault(before);
}

void tst_Translations::resultsDoNotFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("Italian") << "it_IT";
    QTest::newRow("German") << "de_DE";
    QTest::newRow("Arabic digits") << "ar_EG";
}

// Result files and the diagnostic lines are the same under any default locale as under C.
void tst_Translations::resultsDoNotFollowTheLocale()
{
    QFETCH(QString, locale);
    const QLocale before;
    // Runs one whole deviation with new inputs and a new window, giving the result file's bytes
    // and the diagnostic output. It leaves `l` as the default locale, which the caller must
    // restore.
    auto deviation = [](const QLocale &l) {
        QLocale::setDefault(l);
        Inputs in;
        in.write(readFile(fixture("deviazione_rally.json")), readFile(fixture("deviazione.gpx")));
        MainWindow w;
        fillDeviation(w, in.roadbook, in.gpx, "2", "4");
        const Outcome o = clickProcedi(w.pagina_deviazione);
        return std::pair{readFile(in.dir.filePath("DEV_rally.json")), o.out};
    };
    // Hides the helper function `plain` within this test.
    const auto plain = deviation(QLocale::c());
    const auto local = deviation(QLocale(locale));
    QLocale::setDefault(before);
    // Ties the C run to the stored result first, so that the two runs cannot agree on a wrong
    // file.
    QCOMPARE(plain.first, readFile(fixture("DEV_deviazione_rally.json")));
    QCOMPARE(local.first, plain.first);
    QCOMPARE(local.second, plain.second);
}

QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
