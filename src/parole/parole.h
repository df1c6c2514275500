// The Italian words of what the program says below a box's fixed text, in one namespace, a
// file a job: parole.cpp (numbers, values, distances and lengths, positions in a file),
// parole_json.cpp (why a roadbook did not read, a path that names no file, a file that could
// not be read or changed while it was read), parole_gpx.cpp (the GPX layer's facts),
// parole_roadbook.cpp (the roadbook layer's facts in a refusal), parole_salvataggio.cpp (why
// the result was not written). The measures those words report are the roadbook layer's
// (roadbook/geometry.h and the operations' cores).
//
// Counts are in the Italian form (1.001 punti), distances between track points as 350 m or
// 1,2 km, positions in a file as "Riga 3, colonna 12". Numbers the program counts (points,
// notes, lines, columns, byte offsets) are written the Italian way; values taken from a file
// (a note's `num`, an `idx`) are written as the file has them, so that the user can search
// for them.
#pragma once

#include "roadbook/resultfile.h"
#include "json/json.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace gpx {
struct Counts;
struct Refusal;
} // namespace gpx

namespace roadbook {
struct FormatDefect;
} // namespace roadbook

namespace parole {

// Numbers, values, distances and lengths, positions in a file (parole.cpp).
// A count or position in the Italian form: 1.001.
QString numero(std::int64_t n);
// A count with its noun: "1 punto", "1.001 punti".
QString conteggio(std::int64_t n, const char *singolare, const char *plurale);
// A value as the roadbook has it: 5, 5.0, "5", true.
QString valore(const json::Value &v);
// "La nota in posizione N", the note at index i of `notes`: people count from 1.
QString notaInPosizione(std::size_t i);
// The kind of a value, for saying what stands where something else should: "una lista".
QString tipo(const json::Value &v);
QString tipo(json::Value::Type t);

// How the track's length changes by `metri` (negative: shorter), as the end of a sentence:
// "la track si allunga di 300 m.", "la track si accorcia di 1,2 km.", or that it does not
// change when the change shows as 0 m.
QString variazioneTrack(double metri);
// "si allunga di 300 m.": the end of a sentence whose subject is the track.
QString allungamento(double metri);
// How far a note has moved along the track when the road before it changed by `metri`:
// "548 m in meno", "1,2 km in più"; none when the change shows as 0 m.
std::optional<QString> spostamento(double metri);
// That the distances the roadbook writes in its notes stay as they were.
QString distanzeInvariate();
// The warning for a GPX track that seems to run the wrong way.
QString alContrario();
// A line that warns: "Attenzione: " and the sentence.
QString avviso(const QString &frase);
// Whether a line of a box's details warns (it begins "Attenzione:"): the one rule by which
// every front end tells the warnings among the lines an operation gives.
bool rigaDiAvviso(QStringView riga);
// The details as every front end shows them: their lines that warn first, the others in their
// order.
QString avvisiPrima(const QString &dettagli);
// A distance as shown: whole metres below 1 km ("350 m"), else km with one decimal ("1,2 km").
// The metres are rounded first and 1,000 of them are already km, so 999.6 m shows "1,0 km"
// and no distance ever shows "1.000 m".
QString testoDistanza(double metri);
// "Riga L, colonna C", both from 1.
QString testoPosizione(std::int64_t riga, std::int64_t colonna);
// "Riga L, colonna C" of a byte offset in a UTF-8 text, both from 1, the column in
// characters. LF, CR LF and a lone CR each end a line.
QString posizione(std::string_view testo, std::size_t offset);
// What to say of a text whose first byte that is not UTF-8 stands at `offset`: where, and the
// offset counted both from 0, for programs, and from 1, for people.
QString byteNonUtf8(std::string_view testo, std::size_t offset);
// The same, with the byte's line and column already known.
QString byteNonUtf8(std::int64_t riga, std::int64_t colonna, std::size_t offset);

// Why a roadbook did not read (parole_json.cpp).
// Why a JSON text did not read, where the reader says it stopped.
QString erroreJson(std::string_view testo, const json::ParseError &errore);
// Why a path names no file to read, with the absolute path that was tried (a relative one
// is taken from the working directory): it does not exist, or it is a folder, or no
// regular file.
QString fileNonTrovato(const QString &percorso);
// The file could not be read at all.
QString fileIlleggibile();
// The file changed while it was read, so what was read is neither the old file nor the new.
QString fileCambiato();
// "Il file è vuoto." when the text holds nothing but white space.
std::optional<QString> fileVuoto(std::string_view testo);

// The GPX layer's facts (parole_gpx.cpp).
// Why the GPX layer refused a file, where it says it stopped.
QString erroreGpx(const gpx::Refusal &rifiuto);
// Why a well-formed GPX file gives fewer than two track points, from the points it holds by
// kind.
QString senzaTracciaGpx(const gpx::Counts &conteggi);

// The roadbook layer's facts in a refusal (parole_roadbook.cpp).
// What keeps a document from being a roadbook.
QString difettoDelFormato(const roadbook::FormatDefect &difetto);
// What the roadbook has, when no note carries the number asked for: how many notes, and
// their lowest and highest numbers.
QString dettagliNotaMancante(const json::Value &documento, const json::Value &numero);
// The `idx` a note has, or that it has none, against the track of `punti` points it should
// point into.
QString dettagliIndice(const json::Value &numero, const std::optional<json::Value> &idx,
                       std::size_t punti);
// The `idx` of both notes, when the final one stands before the start one.
QString dettagliOrdine(const json::Value &numero_start, const json::Value &idx_start,
                       const json::Value &numero_final, const json::Value &idx_final);
// The first note without a numeric `num`, at `posizione` in the notes, and its `num` if any.
QString dettagliNotaSenzaNumero(std::size_t posizione, const json::Value *num);

// Why the result was not written (parole_salvataggio.cpp).
// Why the result was not written: the path tried, and the reason in words (the system's own
// message where no fixed words fit); the roadbook is untouched.
QString salvataggioFallito(const QString &percorso, const roadbook::SaveFailure &motivo);

} // namespace parole
