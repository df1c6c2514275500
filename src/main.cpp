/*
 * Sets up locale and Qt translations before building the window, then runs the event loop.
 */
#include "mainwindow.h"
#include "traduzioni.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    usaLocaleItaliano();
    installaTraduzioniQt();
    MainWindow window;
    window.show();
    return app.exec();
}
