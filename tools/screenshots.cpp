// Renders the home, deviation and extension pages at the window's size, and the roadbook
// picker as it opens from the deviation page, into PNG files:
//   sentrova_screenshots DIR
// The picker starts in the working directory, as in the program; run it from a folder with
// roadbooks in it (tools/screenshots.sh uses examples/).
#include "mainwindow.h"
#include "traduzioni.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStackedLayout>
#include <QTimer>

#include <cstdio>

namespace {

bool salva(QWidget *w, const QDir &out, const char *file)
{
    if (w->grab().save(out.filePath(QString::fromLatin1(file))))
        return true;
    std::fprintf(stderr, "cannot write %s\n", file);
    return false;
}

// Opens the roadbook picker and saves it once its folder has been listed.
bool salvaSelettore(MainWindow &w, const QDir &out)
{
    bool salvato = false;
    QTimer attesa;
    attesa.setInterval(50);
    QObject::connect(&attesa, &QTimer::timeout, [&] {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogo || !dialogo->isVisible())
            return;
        attesa.stop();
        // The folder is listed in the background; give it time to fill the view.
        QTimer::singleShot(800, dialogo, [&, dialogo] {
            salvato = salva(dialogo, out, "selettore.png");
            dialogo->reject();
        });
    });
    attesa.start();
    w.scegli_roadbook_dev();
    return salvato;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    usaLocaleItaliano();
    installaTraduzioniQt();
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
    return salvaSelettore(w, out) ? 0 : 1;
}
