// sentrova-cli: the window's two operations from the command line, for scripts and batches,
// on the same steps and words; a core application object, no display.
#include "cli/comando.h"
#include "cli/esecuzione.h"
#include "parole/traduzioni.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    // As in the window: past a limit on the size of the files it writes (ulimit -f), the write
    // fails with EFBIG and the save reports it, rather than the process ending with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sentrova-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SENTROVA_VERSION));
    parole::usaLocaleItaliano();
    parole::installaTraduzioniQt();

    const cli::Richiesta richiesta = cli::leggiRigaDiComando(QCoreApplication::arguments());
    switch (richiesta.tipo) {
    case cli::Richiesta::Tipo::Aiuto:
    case cli::Richiesta::Tipo::Versione:
        std::fputs(richiesta.testo.toUtf8().constData(), stdout);
        return 0;
    case cli::Richiesta::Tipo::Errore:
        std::fputs(QStringLiteral("sentrova-cli: %1\nPer l'aiuto: sentrova-cli --help\n")
                       .arg(richiesta.testo)
                       .toUtf8()
                       .constData(),
                   stderr);
        return cli::kUso;
    case cli::Richiesta::Tipo::Operazione:
        break;
    }
    return cli::esegui(richiesta.comando);
}
