// Italian numbers and values, the kinds of values, distances and lengths as the details say
// them, and positions in a file.
#include "parole/parole.h"

#include "text/utf8.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace parole {

namespace {

// Turns counts, measures and file positions into Italian phrases that callers join into the
// details of a message. Whole numbers go through numero, which uses the one locale made here, so
// their grouping agrees everywhere; valore bypasses it and keeps the JSON spelling. Distances meet
// in testoDistanza, and functions that put a loss into words pass it a positive length. The prefix
// that avviso writes is what rigaDiAvviso later looks for when avvisiPrima reorders the lines.
QLocale italiano()
{
    return QLocale(QLocale::Italian);
}

} // namespace

QString numero(std::int64_t n)
{
    return italiano().toString(static_cast<qlonglong>(n));
}

QString conteggio(std::int64_t n, const char *singolare, const char *plurale)
{
    return numero(n) + u' ' + QString::fromUtf8(n == 1 ? singolare : plurale);
}

QString valore(const json::Value &v)
{
    return QString::fromStdString(json::writeCompact(v));
}

QString notaInPosizione(std::size_t i)
{
    return QStringLiteral("La nota in posizione %1").arg(numero(static_cast<std::int64_t>(i) + 1));
}

QString tipo(const json::Value &v)
{
    return tipo(v.type());
}

QString tipo(json::Value::Type t)
{
    switch (t) {
    case json::Value::Type::Null:
        return QStringLiteral("null");
    case json::Value::Type::Bool:
        return QStringLiteral("un valore booleano");
    case json::Value::Type::Integer:
    case json::Value::Type::Double:
        return QStringLiteral("un numero");
    case json::Value::Type::String:
        return QStringLiteral("una stringa");
    case json::Value::Type::Array:
        return QStringLiteral("una lista");
    case json::Value::Type::Object:
        return QStringLiteral("un oggetto");
    }
    // Reached only by a value outside the enumerators above; the result is then a null string.
    return {};
}

QString variazioneTrack(double metri)
{
    // Rounds as testoDistanza does, so -0.4 counts as no change instead of reading as a loss of 0
    // m, while 0.5 rounds to 1 and is reported.
    if (std::round(std::abs(metri)) == 0)
        return QStringLiteral("la lunghezza della track non cambia.");
    if (metri > 0)
        return QStringLiteral("la track ") + allungamento(metri);
    // The sign must go: testoDistanza takes any negative number as less than 1000, so -1200 would
    // show as metres and not as "1,2 km".
    return QStringLiteral("la track si accorcia di %1.").arg(testoDistanza(-metri));
}

QString allungamento(double metri)
{
    return QStringLiteral("si allunga di %1.").arg(testoDistanza(metri));
}

std::optional<QString> spostamento(double metri)
{
    if (std::round(std::abs(metri)) == 0)
        return std::nullopt;
    return testoDistanza(std::abs(metri)) +
           (metri > 0 ? QStringLiteral(" in più") : QStringLiteral(" in meno"));
}

QString distanzeInvariate()
{
    return QStringLiteral("Le distanze scritte nel roadbook (km) non sono state cambiate.");
}

QString alContrario()
{
    return avviso(QStringLiteral("il GPX sembra percorso al contrario."));
}

namespace {
// Shared by avviso and rigaDiAvviso, so a new wording here keeps writing and recognising in step.
const QString kAttenzione = QStringLiteral("Attenzione:");
}

QString avviso(const QString &frase)
{
    return kAttenzione + u' ' + frase;
}

bool rigaDiAvviso(QStringView riga)
{
    return riga.startsWith(kAttenzione);
}

QString avvisiPrima(const QString &dettagli)
{
    QStringList avvisi;
    QStringList altre;
    // Warnings are sorted line by line, so each must fit on one line. "a", "Attenzione: b", "c"
    // become "Attenzione: b", "a", "c"; blank lines are kept among the others.
    for (const QString &riga : dettagli.split(u'\n'))
        (rigaDiAvviso(riga) ? avvisi : altre) << riga;
    return (avvisi + altre).join(u'\n');
}

QString testoDistanza(double metri)
{
    const double interi = std::round(metri);
    if (interi < 1000)
        return numero(static_cast<std::int64_t>(interi)) + QStringLiteral(" m");
    // Divides the unrounded metres, so rounding happens once: 1249.6 becomes 1.2496 and shows "1,2
    // km".
    return italiano().toString(metri / 1000.0, 'f', 1) + QStringLiteral(" km");
}

QString posizione(std::string_view testo, std::size_t offset)
{
    const text::LineColumn a = text::lineColumnAt(testo, offset);
    return testoPosizione(a.line(), a.column());
}

QString testoPosizione(std::int64_t riga, std::int64_t colonna)
{
    return QStringLiteral("Riga %1, colonna %2").arg(numero(riga), numero(colonna));
}

QString byteNonUtf8(std::string_view testo, std::size_t offset)
{
    const text::LineColumn a = text::lineColumnAt(testo, offset);
    return byteNonUtf8(a.line(), a.column(), offset);
}

QString byteNonUtf8(std::int64_t riga, std::int64_t colonna, std::size_t offset)
{
    const auto o = static_cast<std::int64_t>(offset);
    return QStringLiteral("%1: il file contiene byte che non sono UTF-8, il primo all'offset %2 "
                          "(il %3° byte del file).")
        .arg(testoPosizione(riga, colonna), numero(o), numero(o + 1));
}

} // namespace parole
