#include "app/finestra.h"
#include "parole/traduzioni.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // Under a limit on the size of the files it writes (ulimit -f), a write past it would end
    // the process with SIGXFSZ, box and all; ignored, the write fails with EFBIG and the save
    // reports it like any other failure.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    parole::usaLocaleItaliano();
    parole::installaTraduzioniQt();
    MainWindow window;
    window.show();
    return app.exec();
}
