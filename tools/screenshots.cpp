// Renders the home, deviation and extension pages at the window's size into PNG files:
//   sentrova_screenshots DIR
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QStackedLayout>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
        if (!w.grab().save(out.filePath(QString::fromLatin1(pagina.file)))) {
            std::fprintf(stderr, "cannot write %s\n", pagina.file);
            return 1;
        }
    }
    return 0;
}
