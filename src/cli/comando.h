// The command line of sentrova-cli: an operation and the texts of its page's fields, and the
// options, read with Qt's parser. Options may stand anywhere before "--", which ends them;
// every word after it is an argument, and so, before it, is a word of an optional sign and
// digits only, so that a note number such as -5 passes as it is typed.
#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// How the program ends, as --help and the manual page say.
enum Uscita : int {
    kSalvato = 0,            // saved, or with --dry-run it would be
    kRifiutato = 1,          // refused for its input
    kSalvataggioFallito = 2, // the save failed
    kUso = 64,               // a wrong command line
};

enum class Operazione { Deviazione, Prolungamento };

struct Comando {
    Operazione operazione = Operazione::Deviazione;
    // The fields' texts in the page's order, as typed: the operation trims and judges them.
    QStringList argomenti;
    bool prova = false;   // --dry-run
    bool json = false;    // --json
    bool verboso = false; // --verbose
};

// What the command line asks for: an operation, the help or the version; or why it cannot be
// read. `testo` is the help, the version line or what is wrong.
struct Richiesta {
    enum class Tipo { Operazione, Aiuto, Versione, Errore };
    Tipo tipo = Tipo::Errore;
    Comando comando;
    QString testo;
};

// `argomenti` as the process got them, the program's name first.
Richiesta leggiRigaDiComando(const QStringList &argomenti);

} // namespace cli
