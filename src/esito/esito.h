// What a click of PROCEDI comes to, in the window's words, for both front ends, the window and
// the command line: the checks of each operation in their order, each with its refusal, the
// facts of a success as the plain lines of the box's details, and the save with its success
// or failure. On Qt Core and the layers, with no widget: a front end gives the texts of its
// fields and shows what comes back. The words of the details are those of parole.
//
// A file a job: controlli.cpp (the fields, the note numbers, the roadbook and GPX file tests
// and the refusals both operations share), deviazione.cpp and prolungamento.cpp (each
// operation's steps, its core's refusals in words and the details of its success),
// salvataggio.cpp (the result's path, the save, and the texts of its success and failure).
#pragma once

#include "io/filebytes.h"
#include "roadbook/deviation.h"
#include "roadbook/extension.h"
#include "roadbook/resultfile.h"
#include "json/json.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace esito {

// The titles of the two boxes: a warning's and the success box's.
QString titoloErrore();
QString titoloRiuscita();

// A check that refuses: the warning's text, and what can be said about the case, as plain
// lines apart by line breaks (empty when there is nothing to add).
struct Rifiuto {
    QString testo;
    QString dettagli;
};

// What a step gives, or, when it gives nothing, why it refused.
template <typename T> struct Passo {
    std::optional<T> valore;
    Rifiuto rifiuto;
};

// The fields of the two pages, by the Italian names the refusals call them.
inline constexpr char kCampoRoadbook[] = "roadbook";
inline constexpr char kCampoGpx[] = "traccia GPX";
inline constexpr char kCampoStart[] = "nota iniziale";
inline constexpr char kCampoFinal[] = "nota finale";

// The checks (controlli.cpp).
// A field as it was filled: its Italian name and its text.
struct Campo {
    QString nome;
    QString testo;
};
// Every field holds more than blanks; else the refusal names the empty ones.
std::optional<Rifiuto> campiCompilati(std::initializer_list<Campo> campi);
// A note number as typed: an optional sign, then decimal digits, of any length.
std::optional<json::Value> leggiNumeroNota(const QString &testo);
// The two note numbers as typed: both numbers, the final one above the start one.
std::optional<Rifiuto> rifiutoNumeri(const std::optional<json::Value> &numero_start,
                                     const std::optional<json::Value> &numero_final);
// A roadbook read: its document, and the read it was made from, which keeps the file open
// and which the save asks whether the file is still what was read.
struct Roadbook {
    json::Value documento;
    std::shared_ptr<const io::FileBytes> lettura;
};
// The roadbook at `percorso`, read and judged as JSON a block at a time.
Passo<Roadbook> leggiRoadbook(const QString &percorso);
// What keeps the document from being a roadbook.
std::optional<Rifiuto> controllaFormato(const json::Value &documento);
// The GPX file at `percorso`, tested and read in one walk: its track points, as the track's
// points.
Passo<json::Value> leggiGpx(const QString &percorso);
// The same points without the test's words: an empty list when the file gives none.
json::Value puntiGpx(const QString &percorso);
// The refusals of an empty track and of a GPX file of fewer than two points, which both
// operations give.
Rifiuto rifiutoTrackVuota();
Rifiuto rifiutoPuntiGpx();

// What a front end does at the steps that are its own: the two file tests (the window's show
// their own warnings, as its design has them), showing a refusal, and the diagnostic lines.
class Fronte
{
public:
    virtual ~Fronte() = default;
    // The roadbook's document, or none once the refusal has been shown.
    virtual std::optional<json::Value> roadbook(const QString &percorso) = 0;
    // The GPX file's points, or none once the refusal has been shown.
    virtual std::optional<json::Value> gpx(const QString &percorso) = 0;
    virtual void rifiuta(const Rifiuto &rifiuto) = 0;
    // Shows `rifiuto`, if there is one; whether there was.
    bool rifiutaSe(const std::optional<Rifiuto> &rifiuto)
    {
        if (rifiuto)
            rifiuta(*rifiuto);
        return rifiuto.has_value();
    }
    // One diagnostic line: a fixed label, one space, a value.
    virtual void diagnostica(std::string_view etichetta, const std::string &valore) = 0;
};

// The two files of an operation, in their order: the roadbook read and judged as a roadbook,
// then the GPX file tested and its points read; none after a refusal, shown through `fronte`.
struct Ingressi {
    json::Value documento;
    json::Value punti;
};
std::optional<Ingressi> leggiIngressi(Fronte &fronte, const QString &roadbook, const QString &gpx);

// The deviation (deviazione.cpp). Its fields as they were filled, blanks and all.
struct CampiDeviazione {
    QString roadbook;
    QString gpx;
    QString start;
    QString final;
};
// A deviation made and not yet saved: the paths as read (trimmed), the document, the GPX
// points, the two note numbers, the core's outcome and the details of the success box.
struct Deviazione {
    QString roadbook;
    QString gpx;
    json::Value documento;
    json::Value punti;
    json::Value numeroStart;
    json::Value numeroFinal;
    roadbook::Deviation fatta;
    QStringList dettagli;
};
// Every check of a deviation in its order, each refusal shown through `fronte`, which also
// writes the diagnostic lines; none after a refusal.
std::optional<Deviazione> deviazione(Fronte &fronte, const CampiDeviazione &campi);

// The extension (prolungamento.cpp), in the same way.
struct CampiProlungamento {
    QString roadbook;
    QString gpx;
};
struct Prolungamento {
    QString roadbook;
    QString gpx;
    json::Value documento;
    json::Value punti;
    roadbook::Extension fatta;
    QStringList dettagli;
};
std::optional<Prolungamento> prolungamento(Fronte &fronte, const CampiProlungamento &campi);

// The save (salvataggio.cpp).
inline constexpr char kPrefissoDeviazione[] = "DEV_";
inline constexpr char kPrefissoProlungamento[] = "PRL_";
// The path rules of this system.
#ifdef Q_OS_WIN
inline constexpr roadbook::Platform kPiattaforma = roadbook::Platform::Windows;
#else
inline constexpr roadbook::Platform kPiattaforma = roadbook::Platform::Posix;
#endif
// The result's path: the roadbook's folder joined to prefix + its file name, by this
// system's path rules.
QString percorsoRisultato(const QString &percorso_roadbook, const QString &prefisso);
// The document with its new track and notes written at `percorso`, never over an input: the
// path, or the refusal that says why it was not written.
Passo<QString> salva(const json::Value &documento, json::Value nuova_track, json::Value nuove_note,
                     const roadbook::Inputs &ingressi, const QString &percorso);
// What the save would refuse before writing anything (an input or a folder at the result's
// name, a roadbook changed since its read), found without writing.
std::optional<Rifiuto> provaSalvataggio(const roadbook::Inputs &ingressi, const QString &percorso);
// The save's warning, with why it failed when that is known.
Rifiuto rifiutoSalvataggio();
Rifiuto rifiutoSalvataggio(const QString &percorso, const roadbook::SaveFailure &motivo);
// The success box's text, naming the new file.
QString testoSalvato(const QString &percorso);
// What a trial run says instead: nothing was written, and where the file would go.
QString testoProva(const QString &percorso);

} // namespace esito
