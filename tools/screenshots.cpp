// Renders the home, deviation and extension pages at the window's size, the roadbook picker as
// it opens from the deviation page, and the success box of the sample deviation with its
// sketch, into PNG files:
//   sentrova_screenshots DIR
// The picker starts in the working directory, as in the program; run it from a folder with
// roadbooks in it (tools/screenshots.sh uses examples/). The deviation runs on copies of the
// sample files in a temporary folder, so that its result is written there.
#include "app/finestra.h"
#include "parole/traduzioni.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

bool salva(QWidget *w, const QDir &out, const char *file)
{
    if (w->grab().save(out.filePath(QString::fromLatin1(file))))
        return true;
    std::fprintf(stderr, "cannot write %s\n", file);
    return false;
}

// Runs `apri`, which opens a modal dialog of kind D, and gives the dialog to `usa` once it is
// shown; `usa` must close it, or `apri` never returns.
template <typename D>
void quandoAperto(const std::function<void()> &apri, const std::function<void(D &)> &usa)
{
    QTimer attesa;
    attesa.setInterval(50);
    QObject::connect(&attesa, &QTimer::timeout, [&] {
        auto *dialogo = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialogo || !dialogo->isVisible())
            return;
        attesa.stop();
        usa(*dialogo);
    });
    attesa.start();
    apri();
}

// Opens the roadbook picker and saves it once its folder has been listed.
bool salvaSelettore(MainWindow &w, const QDir &out)
{
    bool salvato = false;
    quandoAperto<QFileDialog>([&] { w.scegli_roadbook_dev(); },
                              [&](QFileDialog &dialogo) {
                                  // The folder is listed in the background; give it time to
                                  // fill the view.
                                  QFileDialog *d = &dialogo;
                                  QTimer::singleShot(800, d, [&salvato, &out, d] {
                                      salvato = salva(d, out, "selettore.png");
                                      d->reject();
                                  });
                              });
    return salvato;
}

// The sample deviation of the README (notes 4 and 6 of tappa3.json with deviazione.gpx), and
// its success box saved as it opens. It runs on the samples in the working directory, where
// tools/screenshots.sh has copied them, or else on copies in a temporary folder; the result
// is written beside them.
bool salvaEsitoDeviazione(MainWindow &w, const QDir &out)
{
    QTemporaryDir copie;
    QDir prova = QDir::current();
    if (!prova.exists(QStringLiteral("tappa3.json"))) {
        prova.setPath(copie.path());
        const QDir esempi(QStringLiteral(SENTROVA_EXAMPLES));
        for (const char *file : {"tappa3.json", "deviazione.gpx"}) {
            if (!QFile::copy(esempi.filePath(QLatin1String(file)),
                             prova.filePath(QLatin1String(file))))
                return false;
        }
    }
    w.apri_schermata_deviazione();
    w.campo_roadbook_dev->setText(prova.filePath(QStringLiteral("tappa3.json")));
    w.campo_gpx_dev->setText(prova.filePath(QStringLiteral("deviazione.gpx")));
    w.campo_start_dev->setText(QStringLiteral("4"));
    w.campo_final_dev->setText(QStringLiteral("6"));
    bool salvato = false;
    quandoAperto<QMessageBox>([&] { w.procedi_deviazione(); },
                              [&](QMessageBox &box) {
                                  salvato = box.icon() == QMessageBox::Information &&
                                            salva(&box, out, "esito_deviazione.png");
                                  box.done(QMessageBox::Ok);
                              });
    return salvato;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    parole::usaLocaleItaliano();
    parole::installaTraduzioniQt();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    MainWindow w;
    w.show();
    const struct {
        void (MainWindow::*apri)();
        const char *file;
    } pagine[] = {{&MainWindow::torna_home, "home.png"},
                  {&MainWindow::apri_schermata_deviazione, "deviazione.png"},
                  {&MainWindow::apri_schermata_prolungamento, "prolungamento.png"}};
    for (const auto &pagina : pagine) {
        (w.*pagina.apri)();
        QApplication::processEvents();
        if (!salva(&w, out, pagina.file))
            return 1;
    }
    w.apri_schermata_deviazione();
    // The picker first: the deviation writes its result into the folder the picker lists.
    return salvaSelettore(w, out) && salvaEsitoDeviazione(w, out) ? 0 : 1;
}
