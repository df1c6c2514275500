// What the program says: on success, the box's main text and its details, a line each, on
// standard output; on a refusal or a failed save, the warning's text and its details on
// standard error; with --json, one document on standard output instead of the text, and a
// refusal's words still on standard error; with --verbose, the diagnostic lines on standard
// error, so that standard output stays what a script reads.
#include "cli/esecuzione.h"
#include "esito/esito.h"
#include "parole/parole.h"

#include <cstdio>
#include <string>

namespace cli {

namespace {

void scrivi(std::FILE *uscita, const QString &testo)
{
    const QByteArray byte = testo.toUtf8();
    std::fwrite(byte.constData(), 1, static_cast<std::size_t>(byte.size()), uscita);
}

// A box as plain text: its text, then, after an empty line, its details, one line each.
void scriviRiquadro(std::FILE *uscita, const QString &testo, const QStringList &dettagli)
{
    scrivi(uscita, testo + u'\n');
    if (!dettagli.isEmpty())
        scrivi(uscita, u'\n' + dettagli.join(u'\n') + u'\n');
}

// The lines of a box's details, in the order the box shows them.
QStringList righe(const QString &dettagli)
{
    return dettagli.isEmpty() ? QStringList() : parole::avvisiPrima(dettagli).split(u'\n');
}

// How a run ended, in the members of the JSON document.
struct Esito {
    const char *esito; // "salvato", "prova", "rifiutato", "salvataggio fallito"
    int codice;
    QString file; // empty for none
    QString titolo;
    QString testo;
    QStringList dettagli;
};

json::Value stringhe(const QStringList &lista)
{
    json::Value array = json::Value::array();
    for (const QString &s : lista)
        array.push_back(json::Value(s.toStdString()));
    return array;
}

void scriviJson(const Esito &e)
{
    QStringList avvisi;
    for (const QString &riga : e.dettagli) {
        if (parole::rigaDiAvviso(riga))
            avvisi << riga;
    }
    json::Value documento = json::Value::object();
    documento.set("esito", json::Value(e.esito));
    documento.set("file", e.file.isEmpty() ? json::Value() : json::Value(e.file.toStdString()));
    documento.set("titolo", json::Value(e.titolo.toStdString()));
    documento.set("testo", json::Value(e.testo.toStdString()));
    documento.set("dettagli", stringhe(e.dettagli));
    documento.set("avvisi", stringhe(avvisi));
    // A QString holds no lone surrogate once made UTF-8, so the document always encodes.
    scrivi(stdout, QString::fromStdString(json::write(documento).value_or("{}")) + u'\n');
}

// The steps that are the command line's own: a refusal goes to standard error as it comes,
// and is kept for the JSON document; the diagnostic lines go to standard error with
// --verbose.
class FronteRiga : public esito::Fronte
{
public:
    explicit FronteRiga(bool verboso) : verboso_(verboso) {}

    std::optional<json::Value> roadbook(const QString &percorso) override
    {
        esito::Passo<esito::Roadbook> letto = esito::leggiRoadbook(percorso);
        if (!letto.valore) {
            rifiuta(letto.rifiuto);
            return std::nullopt;
        }
        lettura_ = std::move(letto.valore->lettura);
        return std::move(letto.valore->documento);
    }
    std::optional<json::Value> gpx(const QString &percorso) override
    {
        esito::Passo<json::Value> letto = esito::leggiGpx(percorso);
        if (!letto.valore)
            rifiuta(letto.rifiuto);
        return std::move(letto.valore);
    }
    void rifiuta(const esito::Rifiuto &rifiuto) override
    {
        scriviRiquadro(stderr, rifiuto.testo, righe(rifiuto.dettagli));
        rifiuto_ = rifiuto;
    }
    void diagnostica(std::string_view etichetta, const std::string &valore) override
    {
        if (verboso_)
            scrivi(stderr,
                   QString::fromUtf8(etichetta.data(), static_cast<qsizetype>(etichetta.size())) +
                       u' ' + QString::fromStdString(valore) + u'\n');
    }

    const esito::Rifiuto &rifiuto() const { return rifiuto_; }
    // The roadbook's read, which the save asks whether the file is still what was read.
    const io::FileBytes *lettura() const { return lettura_.get(); }

private:
    bool verboso_;
    esito::Rifiuto rifiuto_;
    std::shared_ptr<const io::FileBytes> lettura_;
};

Esito rifiutato(const esito::Rifiuto &rifiuto, const char *esito, int codice)
{
    return {esito, codice, {}, esito::titoloErrore(), rifiuto.testo, righe(rifiuto.dettagli)};
}

// The save of what an operation made (an esito::Deviazione or esito::Prolungamento), or with
// --dry-run what the save would refuse before writing; a refusal, of the operation or of the
// save, goes to standard error like the window's warning.
template <typename Fatta>
Esito concludi(const Comando &comando, const FronteRiga &fronte, const std::optional<Fatta> &fatta,
               const char *prefisso)
{
    if (!fatta)
        return rifiutato(fronte.rifiuto(), "rifiutato", kRifiutato);
    const QString percorso =
        esito::percorsoRisultato(fatta->roadbook, QString::fromLatin1(prefisso));
    const roadbook::Inputs ingressi{fatta->roadbook, fatta->gpx, fronte.lettura()};
    std::optional<esito::Rifiuto> fallito;
    if (comando.prova) {
        fallito = esito::provaSalvataggio(ingressi, percorso);
    } else {
        esito::Passo<QString> salvato = esito::salva(fatta->documento, fatta->fatta.track,
                                                     fatta->fatta.notes, ingressi, percorso);
        if (!salvato.valore)
            fallito = std::move(salvato.rifiuto);
    }
    if (fallito) {
        scriviRiquadro(stderr, fallito->testo, righe(fallito->dettagli));
        return rifiutato(*fallito, "salvataggio fallito", kSalvataggioFallito);
    }
    return {comando.prova ? "prova" : "salvato",
            kSalvato,
            percorso,
            esito::titoloRiuscita(),
            comando.prova ? esito::testoProva(percorso) : esito::testoSalvato(percorso),
            righe(fatta->dettagli.join(u'\n'))};
}

Esito operazione(const Comando &comando, FronteRiga &fronte)
{
    const QStringList &a = comando.argomenti;
    if (comando.operazione == Operazione::Deviazione)
        return concludi(comando, fronte,
                        esito::deviazione(fronte, {a.value(0), a.value(1), a.value(2), a.value(3)}),
                        esito::kPrefissoDeviazione);
    return concludi(comando, fronte, esito::prolungamento(fronte, {a.value(0), a.value(1)}),
                    esito::kPrefissoProlungamento);
}

} // namespace

int esegui(const Comando &comando)
{
    FronteRiga fronte(comando.verboso);
    const Esito e = operazione(comando, fronte);
    if (comando.json)
        scriviJson(e);
    else if (e.codice == kSalvato)
        scriviRiquadro(stdout, e.testo, e.dettagli);
    return e.codice;
}

} // namespace cli
