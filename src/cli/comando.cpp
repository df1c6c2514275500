// Reading the command line. Qt's parser knows no "word that is a number is an argument"; the
// words are sorted before it sees them: the options first, then "--" and every argument in
// its order, so that it takes each argument as it is.
#include "cli/comando.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace cli {

namespace {

// A word that is an argument wherever it stands: an optional sign, then digits.
bool numero(const QString &parola)
{
    static const QRegularExpression kNumero(QStringLiteral("^[+-]?[0-9]+$"));
    return kNumero.match(parola).hasMatch();
}

// The options, then "--" and the arguments in their order.
QStringList ordinate(const QStringList &argomenti)
{
    QStringList opzioni, posizionali;
    bool dopo = false;
    for (qsizetype i = 1; i < argomenti.size(); ++i) {
        const QString &parola = argomenti[i];
        if (!dopo && parola == QLatin1String("--"))
            dopo = true;
        else if (!dopo && parola.startsWith(u'-') && parola != QLatin1String("-") &&
                 !numero(parola))
            opzioni << parola;
        else
            posizionali << parola;
    }
    return QStringList{argomenti.value(0)} + opzioni + QStringList{QStringLiteral("--")} +
           posizionali;
}

// What the help says below Qt's list of options and arguments.
QString codiciDiUscita()
{
    return QStringLiteral("\nCodici di uscita:\n"
                          "  0   file salvato (con --dry-run: lo sarebbe)\n"
                          "  1   rifiutato per i dati in ingresso (il messaggio è su standard "
                          "error)\n"
                          "  2   salvataggio fallito\n"
                          "  64  riga di comando errata\n");
}

struct Operazioni {
    const char *nome;
    Operazione operazione;
    qsizetype argomenti;
    const char *campi;
};

constexpr Operazioni kOperazioni[] = {
    {"deviazione", Operazione::Deviazione, 4, "ROADBOOK GPX NOTA_INIZIALE NOTA_FINALE"},
    {"prolungamento", Operazione::Prolungamento, 2, "ROADBOOK GPX"},
};

Richiesta errore(const QString &perche)
{
    return {Richiesta::Tipo::Errore, {}, perche};
}

} // namespace

Richiesta leggiRigaDiComando(const QStringList &argomenti)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Innesta una traccia GPX in un roadbook come la finestra di Sentrova, con gli\n"
        "stessi controlli, gli stessi messaggi e lo stesso file:\n"
        "  deviazione ROADBOOK GPX NOTA_INIZIALE NOTA_FINALE\n"
        "      sostituisce la strada tra le due note con la traccia GPX e scrive\n"
        "      DEV_<nome> accanto al roadbook;\n"
        "  prolungamento ROADBOOK GPX\n"
        "      aggiunge la traccia GPX alla fine della strada, con una nuova nota\n"
        "      finale, e scrive PRL_<nome> accanto al roadbook.\n"
        "Il risultato va su standard output, un rifiuto su standard error.\n"
        "Le opzioni possono stare ovunque prima di --, dopo il quale ogni parola\n"
        "è un argomento; una parola di sole cifre, con o senza segno (-5), è\n"
        "sempre un argomento."));
    // Qt's own help option has no Italian description in Qt's texts, and its --help-all
    // lists options of the window's toolkit that a core application does not have.
    const QCommandLineOption aiuto({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Mostra questo aiuto."));
    parser.addOption(aiuto);
    parser.addVersionOption();
    const QCommandLineOption prova(
        QStringLiteral("dry-run"),
        QStringLiteral("Fa ogni controllo e dice che file scriverebbe, senza scrivere nulla."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Scrive su standard output solo un documento JSON: esito, file, titolo, "
                       "testo, dettagli, avvisi."));
    const QCommandLineOption verboso(
        QStringLiteral("verbose"),
        QStringLiteral("Scrive su standard error anche le righe diagnostiche della finestra."));
    parser.addOptions({prova, json, verboso});
    parser.addPositionalArgument(QStringLiteral("operazione"),
                                 QStringLiteral("deviazione o prolungamento."));
    parser.addPositionalArgument(QStringLiteral("argomenti"),
                                 QStringLiteral("I campi della sua pagina, nel loro ordine."),
                                 QStringLiteral("argomenti..."));

    if (!parser.parse(ordinate(argomenti)))
        return errore(parser.errorText());
    if (parser.isSet(aiuto)) {
        // Qt's usage line names the program as it was started, a path and all.
        QString testo = parser.helpText();
        testo.replace(argomenti.value(0), QCoreApplication::applicationName());
        return {Richiesta::Tipo::Aiuto, {}, testo + codiciDiUscita()};
    }
    if (parser.isSet(QStringLiteral("version")))
        return {Richiesta::Tipo::Versione,
                {},
                QCoreApplication::applicationName() + u' ' +
                    QCoreApplication::applicationVersion() + u'\n'};

    QStringList posizionali = parser.positionalArguments();
    if (posizionali.isEmpty())
        return errore(QStringLiteral("manca l'operazione: deviazione o prolungamento."));
    const QString nome = posizionali.takeFirst();
    for (const Operazioni &o : kOperazioni) {
        if (nome != QLatin1String(o.nome))
            continue;
        if (posizionali.size() != o.argomenti)
            return errore(QStringLiteral("%1 vuole %2 argomenti (%3), non %4.")
                              .arg(nome)
                              .arg(o.argomenti)
                              .arg(QLatin1String(o.campi))
                              .arg(posizionali.size()));
        Comando comando{o.operazione, posizionali, parser.isSet(prova), parser.isSet(json),
                        parser.isSet(verboso)};
        return {Richiesta::Tipo::Operazione, std::move(comando), {}};
    }
    return errore(
        QStringLiteral("operazione sconosciuta «%1»: deviazione o prolungamento.").arg(nome));
}

} // namespace cli
