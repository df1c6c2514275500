// Times what users run: PROCEDI in the real window, each click in a fresh process, beside the
// same job done by RapidJSON (roadbooks) and one expat parse (GPX files) in the same run.
//
//   sentrova_bench [options] [N ...]   roadbooks of N points (default 1000000)
//     --large            roadbooks of 5,000,000 points as well
//     --gpx M,M...       GPX files of M points (default 500000,1000000)
//     --only SET         roadbooks, gpx or hostile (may be repeated; default all three)
//     --rounds R         rounds of each roadbook and GPX row, each click and yardstick in a
//                        fresh process; the median of the per-round ratios, with their spread
//                        (default 10 for roadbooks, 1 for GPX files)
//     --cap SECONDS      kill a hostile click that takes longer (default 20)
//     --cold             the roadbook rows of the first N once more in a cold round, as rows
//                        of their own: a pause of 5 s before each click and each durable copy
//     --all              every table the docs show, in one run: the roadbook rows at N and at
//                        5,000,000 points, the cold round, the GPX, refused and hostile rows,
//                        where the time of a deviation goes and the sketch, both at N points,
//                        and the README's short table of the run
//   sentrova_bench --phases N          only where the time of a deviation goes, step by step
//   sentrova_bench --sketch N          only the time of the success box's sketch at N points
//   sentrova_bench --generate N M DIR                    only write DIR/rally.json, DIR/bench.gpx
//   sentrova_bench --inputs N DIR      only write the inputs of the rows, to compare builds
//                                      by their results: DIR/layoutK.json (N points in each
//                                      layout), DIR/bench.gpx, and each hostile shape as
//                                      DIR/hostileK.json, DIR/hostileK.gpx and its two note
//                                      numbers in DIR/hostileK.span
//   sentrova_bench --measure dev|prl ROADBOOK GPX [START FINAL]   one measured click
//
// Every timed command (each click, each yardstick's run, each round of the in-process tables)
// comes after a sync, outside its timed span, and the files each command writes are removed
// before the next one runs, so that no command pays for the writeback of another's output.
//
// Roadbook rows: a deviation and an extension of a roadbook in each layout with a GPX file of
// 20,000 points, beside RapidJSON and a durable copy of the roadbook (streamed through one
// reused 1 MiB buffer into a new file beside it, fsynced and renamed over the target, as
// `dd conv=fsync` does), the floor of any job that must rewrite a file safely; "after OK" is
// the largest share of a click spent after the box closed. GPX rows: a deviation of a 10,000-point
// roadbook with a GPX file in each exporter form. Hostile rows: each shape in
// tests/support/shapes.h against its limits, 10 times the time per MB of a plain roadbook (on top
// of the time of a tiny deviation) and a peak memory of 3 times its size plus 150 MB. Sizes are in
// MB of 10^6 bytes.
#include "support/drive.h"
#include "support/shapes.h"
#include "support/splice.h"

#include "app/schizzo/schizzo.h"
#include "io/filebytes.h"
#include "roadbook/roadbook.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGpxPoints = 20000;
constexpr int kGpxRoadbookPoints = 10000;
// The cap of a click or a reference run on a large input, where slowness is measured, not
// feared.
constexpr double kLargeCap = 600;

// Rows whose click or reference run failed or was killed; any makes the run fail.
int failures = 0;

// The rows of the README's short table, as the run gives them.
std::vector<std::string> summary;

// Before every timed command, outside its timed span: what the commands before it wrote and
// did not flush (RapidJSON's result, the inputs just generated) goes to the disk now, so that
// its writeback is not paid by this command (a durable copy's fsync waits for it).
void settle()
{
    ::sync();
}

bool save(const QString &path, const std::string &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), static_cast<qint64>(text.size())) ==
                                               static_cast<qint64>(text.size());
}

double megabytes(const QString &path)
{
    return static_cast<double>(QFileInfo(path).size()) / 1e6;
}

QString sibling(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

struct Options {
    std::vector<int> roadbookPoints;
    std::vector<int> gpxPoints = {500000, 1000000};
    bool roadbooks = true, gpx = true, hostile = true;
    bool cold = false; // the roadbook rows of the first point count once more, cold
    bool all = false;  // every table, phases and sketch included
    int phases = 0;    // points of the step-by-step table, none when 0
    int sketch = 0;    // points of the sketch's table, none when 0
    int rounds = 10;   // rounds of each roadbook row
    int gpxRounds = 1; // rounds of each GPX row
    double cap = 20;
};

// A reference program's run after a sync: its own seconds, or none when it failed. The file
// it writes, `output`, is removed after it.
std::optional<drive::Outcome> reference(const char *program, const QStringList &arguments,
                                        double cap, const QString &output = {})
{
    settle();
    QProcess child;
    child.start(sibling(program), arguments);
    const bool finished = child.waitForFinished(static_cast<int>(cap * 1000));
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    if (!output.isEmpty())
        QFile::remove(output);
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\t');
    if (!finished || child.exitCode() != 0 || f.size() != 2)
        return std::nullopt;
    drive::Outcome o;
    o.seconds = f[1].toDouble();
    return o;
}

// One click in a fresh process after a sync; its result stays (--measure).
std::optional<drive::Outcome> click(drive::Operation op, const QString &roadbook,
                                    const QString &gpx, shapes::NoteSpan span, double cap)
{
    settle();
    return drive::runInChild(QCoreApplication::applicationFilePath(),
                             drive::childArguments(op, roadbook, gpx, span.start, span.final), cap);
}

// A click of a table's row: the result it wrote beside the roadbook (DEV_ or PRL_ and its
// name) is removed before the next command, its size noted in `resultMb` first when asked.
std::optional<drive::Outcome> rowClick(drive::Operation op, const QString &roadbook,
                                       const QString &gpx, shapes::NoteSpan span, double cap,
                                       double *resultMb = nullptr)
{
    const std::optional<drive::Outcome> o = click(op, roadbook, gpx, span, cap);
    const QFileInfo input(roadbook);
    const QString result = input.dir().filePath(
        (op == drive::Operation::Deviation ? QStringLiteral("DEV_") : QStringLiteral("PRL_")) +
        input.fileName());
    if (resultMb)
        *resultMb = megabytes(result);
    QFile::remove(result);
    return o;
}

// "1234 ms" or why there is no time.
std::string millis(const std::optional<drive::Outcome> &o, double cap)
{
    if (!o)
        return "killed or failed (cap " + std::to_string(static_cast<int>(cap)) + " s)";
    return std::to_string(static_cast<long>(o->seconds * 1000 + 0.5)) + " ms";
}

std::string ratio(const std::optional<drive::Outcome> &ours,
                  const std::optional<drive::Outcome> &theirs)
{
    if (!ours || !theirs)
        return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", ours->seconds / theirs->seconds);
    return buf;
}

// Whether the targets were met: the time ratio (when there is a reference) and the memory.
std::string targets(const std::optional<drive::Outcome> &ours,
                    const std::optional<drive::Outcome> &theirs, double maxRatio, double maxMb)
{
    if (!ours)
        return "MISSED";
    const char *memory = ours->peakMb <= maxMb ? "memory met" : "memory MISSED";
    if (!theirs)
        return memory;
    return std::string(ours->seconds <= maxRatio * theirs->seconds ? "time met, "
                                                                   : "time MISSED, ") +
           memory;
}

const char *flag(bool met)
{
    return met ? "met" : "MISSED";
}

// "1,000,000".
std::string grouped(long n)
{
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            text += ',';
        text += digits[k];
    }
    return text;
}

// printf into a string, for the rows of the README's short table.
__attribute__((format(printf, 1, 2))) std::string format(const char *f, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, f);
    std::vsnprintf(text, sizeof text, f, arguments);
    va_end(arguments);
    return text;
}

// The yardstick of the roadbook rows: a durable copy, the floor of any job that must rewrite a
// file safely. bench/durable_copy.cpp streams the roadbook through one reused 1 MiB buffer
// into a new file beside the target, fsyncs it and renames it over the target, as
// `dd conv=fsync` does; in its own fresh process, as each click is. None when it failed.
std::optional<drive::Outcome> durableCopy(const QString &from, const QString &to)
{
    return reference("durable_copy", {from, to}, kLargeCap, to);
}

// The time targets of a roadbook layout: against the durable copy and against RapidJSON. The
// result layout is copied most directly; other indentations and line ends are laid out again
// as they stream; minified and 17-digit roadbooks have the most to do per byte (a minified one
// is all tokens, and a 17-digit number may have to be written again).
struct TimeTarget {
    double copy;
    double rapidjson;
};

TimeTarget timeTarget(const shapes::Layout &layout)
{
    if (&layout == &shapes::roadbookLayouts().front())
        return {1.5, 0.2};
    const bool dense = layout.fullDigits || layout.indent.empty();
    return {dense ? 2.5 : 2.0, 0.2};
}

// The peak resident memory of a click, from the press to the box, whatever the roadbook's
// size: the roadbook is never held whole and keeps no value per point.
constexpr double kPeakTargetMb = 100;
// No cliff: the slowest click of a row is at most this many times the fastest.
constexpr double kCliffTarget = 1.3;

// The median and the range of a list of figures.
struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

// "2.1 [1.8-2.6]", with the figures scaled by `scale`.
std::string spreadText(const Spread &s, const char *format, double scale = 1)
{
    char median[32], low[32], high[32];
    std::snprintf(median, sizeof median, format, s.median * scale);
    std::snprintf(low, sizeof low, format, s.low * scale);
    std::snprintf(high, sizeof high, format, s.high * scale);
    return std::string(median) + " [" + low + "-" + high + "]";
}

// A cold round's pause before each click and each durable copy: a user's first click comes
// after choosing the files, by which time memory freed by earlier runs may have gone back to
// the host, and the click pays for bringing it back where the copy, which streams through one
// small buffer, does not.
constexpr unsigned kColdPause = 5;

// The time targets of a cold round against the durable copy: the result layout as warm, a
// minified roadbook with more room (its click reads back more fresh memory per byte), the
// others as warm. RapidJSON is not run in a cold round.
double coldTarget(const shapes::Layout &layout)
{
    if (layout.indent.empty() && !layout.fullDigits)
        return 3;
    return timeTarget(layout).copy;
}

// Roadbook rows: each row runs `rounds` rounds, and each round runs the click, RapidJSON and
// the durable copy one after the other, each in a fresh process, so that every ratio compares
// runs made at the same moment of the machine. A ratio is taken per round; the row shows the
// median and the range over the rounds. No cliff: the slowest click is at most kCliffTarget times
// the fastest, or within the durable copy's own spread where that is wider. In a cold round each
// click and each durable copy comes after a pause of kColdPause seconds.
void roadbookRows(const Options &opt, const QTemporaryDir &dir, bool cold)
{
    const bool haveReference = !cold && QFileInfo::exists(sibling("reference_rapidjson"));
    if (!cold && !haveReference)
        std::printf("(RapidJSON reference skipped: rapidjson-dev was not installed at build)\n");
    const QString gpx = dir.filePath("bench.gpx");
    save(gpx, shapes::simpleGpx(kGpxPoints));
    if (cold)
        std::printf("\n## Roadbooks, cold: %u s before each click and each durable copy, GPX of "
                    "%d points, %d rounds; targets: the result layout <= 1.5 x the durable copy, "
                    "minified <= 3 x, 17-digit coordinates <= 2.5 x, other layouts <= 2 x; "
                    "slowest click <= %g x the fastest; peak RSS <= %g MB\n\n",
                    kColdPause, kGpxPoints, opt.rounds, kCliffTarget, kPeakTargetMb);
    else
        std::printf(
            "\n## Roadbooks, GPX of %d points, %d rounds; targets: the result layout <= 1.5 x "
            "the durable copy, minified and 17-digit coordinates <= 2.5 x, other layouts <= 2 x; "
            "<= 0.2 x RapidJSON; slowest click <= %g x the fastest; peak RSS <= %g MB\n\n",
            kGpxPoints, opt.rounds, kCliffTarget, kPeakTargetMb);
    std::printf("| points | layout | operation | size | Sentrova | per point | durable copy | / "
                "durable copy | RapidJSON | / RapidJSON | slowest / fastest | after OK | peak "
                "RSS | targets |\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    auto pause = [cold] {
        if (cold)
            ::sleep(kColdPause);
    };
    // Median time per point by row and point count, for the check that a larger roadbook
    // costs no more per point.
    std::vector<std::pair<std::string, std::pair<int, double>>> perPoint;
    // A cold round at the first point count only: its pauses would make a run at 5,000,000
    // points last an hour more.
    const std::vector<int> points =
        cold ? std::vector<int>{opt.roadbookPoints.front()} : opt.roadbookPoints;
    for (const int n : points) {
        for (const shapes::Layout &layout : shapes::roadbookLayouts()) {
            const QString rb = dir.filePath(QStringLiteral("rally.json"));
            save(rb, shapes::roadbook(n, layout));
            const double mb = megabytes(rb);
            const TimeTarget target = cold ? TimeTarget{coldTarget(layout), 0} : timeTarget(layout);
            for (const drive::Operation op :
                 {drive::Operation::Deviation, drive::Operation::Extension}) {
                const bool dev = op == drive::Operation::Deviation;
                const shapes::NoteSpan span = shapes::deviationSpan(n);
                std::vector<double> clicks, copies, theirs, perCopy, perTheirs, afterOk;
                double peakMb = 0;
                bool failed = false;
                for (int round = 0; round < opt.rounds; ++round) {
                    pause();
                    const std::optional<drive::Outcome> ours =
                        rowClick(op, rb, gpx, span, kLargeCap);
                    // RapidJSON gets the same note numbers and makes as many points as the GPX
                    // file holds.
                    const QString out = dir.filePath(QStringLiteral("reference.json"));
                    const QStringList job =
                        dev ? QStringList{"dev",
                                          rb,
                                          QString::number(kGpxPoints),
                                          QString::number(span.start),
                                          QString::number(span.final),
                                          out}
                            : QStringList{"prl", rb, QString::number(kGpxPoints), out};
                    const std::optional<drive::Outcome> rapid =
                        haveReference ? reference("reference_rapidjson", job, kLargeCap, out)
                                      : std::nullopt;
                    pause();
                    const std::optional<drive::Outcome> copied =
                        durableCopy(rb, dir.filePath(QStringLiteral("copy.json")));
                    if (!ours || !copied || (haveReference && !rapid)) {
                        failed = true;
                        break;
                    }
                    clicks.push_back(ours->seconds);
                    afterOk.push_back(ours->afterBox / ours->seconds);
                    peakMb = std::max(peakMb, ours->peakMb);
                    copies.push_back(copied->seconds);
                    perCopy.push_back(ours->seconds / copied->seconds);
                    if (rapid) {
                        theirs.push_back(rapid->seconds);
                        perTheirs.push_back(ours->seconds / rapid->seconds);
                    }
                }
                failures += failed;
                if (failed) {
                    std::printf("| %d | %s | %s | %.1f MB | killed or failed | | | | | | | | | "
                                "MISSED |\n",
                                n, layout.name, dev ? "deviation" : "extension", mb);
                    continue;
                }
                const Spread click = spread(clicks), copy = spread(copies), rapid = spread(theirs),
                             byCopy = spread(perCopy), byRapid = spread(perTheirs),
                             ok = spread(afterOk);
                const double cliff = click.high / click.low;
                const bool timeMet = byCopy.median <= target.copy &&
                                     (theirs.empty() || byRapid.median <= target.rapidjson);
                const bool cliffMet = cliff <= std::max(kCliffTarget, copy.high / copy.low);
                const bool memoryMet = peakMb <= kPeakTargetMb;
                std::printf(
                    "| %d | %s | %s | %.1f MB | %s ms | %.0f ns | %s ms | %s | %s | %s | %.2f | "
                    "%.0f%% | %.0f MB (%.2fx) | time %s, cliff %s, memory %s, OK %s |\n",
                    n, layout.name, dev ? "deviation" : "extension", mb,
                    spreadText(click, "%.0f", 1000).c_str(), click.median / n * 1e9,
                    spreadText(copy, "%.0f", 1000).c_str(), spreadText(byCopy, "%.2f").c_str(),
                    theirs.empty() ? "-" : (spreadText(rapid, "%.0f", 1000) + " ms").c_str(),
                    theirs.empty() ? "-" : spreadText(byRapid, "%.2f").c_str(), cliff,
                    ok.high * 100, peakMb, peakMb / mb, flag(timeMet), flag(cliffMet),
                    flag(memoryMet), flag(ok.high <= 0.1));
                std::fflush(stdout);
                // The README's rows: deviations of the result layout (cold too), minified and
                // 17-digit roadbooks.
                const auto k = &layout - shapes::roadbookLayouts().data();
                if (dev && (k == 0 || (!cold && (k == 1 || k == 4)))) {
                    summary.push_back(format(
                        "| deviation, roadbook of %s points, %s%s | %.1f MB | %.0f ms | durable "
                        "copy %.0f ms | %s | %.0f MB | <= %g x: %s; memory %s |",
                        grouped(n).c_str(), layout.name, cold ? ", after a pause" : "", mb,
                        click.median * 1000, copy.median * 1000, spreadText(byCopy, "%.2f").c_str(),
                        peakMb, target.copy, flag(byCopy.median <= target.copy), flag(memoryMet)));
                    if (k == 0 && !theirs.empty())
                        summary.push_back(format(
                            "| the same, against RapidJSON | %.1f MB | %.0f ms | RapidJSON %.0f ms "
                            "| %s | %.0f MB | <= %g x: %s |",
                            mb, click.median * 1000, rapid.median * 1000,
                            spreadText(byRapid, "%.2f").c_str(), peakMb, target.rapidjson,
                            flag(byRapid.median <= target.rapidjson)));
                }
                perPoint.push_back(
                    {std::string(layout.name) + (dev ? ", deviation" : ", extension"),
                     {n, click.median / n}});
            }
            QFile::remove(rb);
        }
    }
    // A larger roadbook costs at most 1.1 times as much per point as the smallest one.
    for (const auto &[row, large] : perPoint) {
        for (const auto &[otherRow, small] : perPoint) {
            if (otherRow != row || small.first >= large.first ||
                small.first != opt.roadbookPoints.front())
                continue;
            const double r = large.second / small.second;
            std::printf("\n%s: %d points take %.2f times the time per point of %d points (target "
                        "<= 1.1): %s",
                        row.c_str(), large.first, r, small.first, flag(r <= 1.1));
        }
    }
    std::printf("\n");
}

// Where the time of a deviation goes, step by step, in this process with the program's own
// steps: read the roadbook's bytes, check and read them, splice the GPX points and the notes,
// write the result (to nowhere), save it (what saving costs beyond writing: the file and its
// commit), free the document; beside a durable copy of the roadbook. The median of three runs.
void phaseRows(int n, const QTemporaryDir &dir)
{
    const QString gpx = dir.filePath("bench.gpx");
    save(gpx, shapes::simpleGpx(kGpxPoints));
    std::printf("\n## Where the time of a deviation goes, %d points, GPX of %d points (ms, "
                "median of 3)\n\n",
                n, kGpxPoints);
    std::printf("| layout | size | open | read and check | splice | write | save | free | all | "
                "durable copy | "
                "all / durable copy |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    MainWindow w;
    const json::Value punti = w.leggi_punti_gpx(gpx);
    const shapes::NoteSpan span = shapes::deviationSpan(n);
    for (const shapes::Layout &layout : shapes::roadbookLayouts()) {
        const QString rb = dir.filePath(QStringLiteral("rally.json"));
        save(rb, shapes::roadbook(n, layout));
        constexpr int kSteps = 6;
        std::vector<double> runs[kSteps];
        for (int run = 0; run < 3; ++run) {
            settle();
            QElapsedTimer clock;
            double at[kSteps + 1];
            clock.start();
            at[0] = 0;
            auto step = [&](int k) { at[k] = static_cast<double>(clock.nsecsElapsed()) / 1e6; };
            auto file = std::make_shared<const io::FileBytes>(rb);
            step(1);
            // Read and checked as the window does: a block at a time, as the reader comes to it.
            std::optional<json::Value> documento = roadbook::readDocument(file, nullptr);
            step(2);
            const json::Value &track = *documento->find("track");
            const json::Value start(span.start), final(span.final);
            const std::int64_t da = *w.get_idx_nota(*documento, start)->asInt64();
            const std::int64_t a = *w.get_idx_nota(*documento, final)->asInt64();
            json::Value nuova_track = MainWindow::nuova_track_deviazione(
                track, punti, static_cast<std::size_t>(da), static_cast<std::size_t>(a));
            json::Value nuove_note = w.aggiorna_note_deviazione(
                *documento, start, final, da, a, static_cast<std::int64_t>(punti.size()));
            step(3);
            json::Value risultato = *documento;
            risultato.set("track", nuova_track);
            risultato.set("notes", nuove_note);
            std::size_t written = 0;
            json::write(risultato, "\n", [&written](std::string_view piece) {
                written += piece.size();
                return true;
            });
            risultato = json::Value();
            step(4);
            w.salva_json_deviazione(*documento, rb, std::move(nuova_track), std::move(nuove_note));
            step(5);
            documento.reset();
            step(6);
            for (int k = 0; k < kSteps; ++k)
                runs[k].push_back(at[k + 1] - at[k]);
            runs[4].back() -= runs[3].back(); // the save less the writing it does again
            QFile::remove(dir.filePath(QStringLiteral("DEV_rally.json")));
        }
        double median[kSteps], all = 0;
        for (int k = 0; k < kSteps; ++k) {
            std::sort(runs[k].begin(), runs[k].end());
            median[k] = runs[k][1];
            all += median[k];
        }
        const std::optional<drive::Outcome> copied =
            durableCopy(rb, dir.filePath(QStringLiteral("copy.json")));
        const std::optional<double> copy =
            copied ? std::optional<double>(copied->seconds) : std::nullopt;
        std::printf("| %s | %.1f MB | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | %.0f | "
                    "%.1f |\n",
                    layout.name, megabytes(rb), median[0], median[1], median[2], median[3],
                    median[4], median[5], all, copy ? *copy * 1000 : 0.0,
                    copy ? all / (*copy * 1000) : 0.0);
        std::fflush(stdout);
        QFile::remove(rb);
    }
}

// The sketch of the success box, in this process: gathering its facts from a roadbook read
// with its text kept and from the GPX points, and drawing them at a device pixel ratio of 2,
// for a stretch of N points, a GPX track of N points, both, and an extension by N points.
// Median, lowest and highest of 9 rounds, in ms. The target, up to 1,000,000 points: the
// median of the whole within kSketchTarget ms.
constexpr double kSketchTarget = 10;
void sketchRows(int n, const QTemporaryDir &dir)
{
    const QString rb = dir.filePath(QStringLiteral("rally.json"));
    save(rb, shapes::roadbook(n));
    const QString corto = dir.filePath(QStringLiteral("corto.gpx"));
    save(corto, shapes::simpleGpx(kGpxPoints));
    const QString lungo = dir.filePath(QStringLiteral("lungo.gpx"));
    save(lungo, shapes::simpleGpx(n));
    auto file = std::make_shared<const io::FileBytes>(rb);
    const std::optional<QByteArray> bytes = file->bytes();
    const std::optional<json::Value> documento = json::parseKeepingText(
        std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())),
        std::move(file));
    const json::Value &track = *documento->find("track");
    MainWindow w;
    const json::Value punti_corti = w.leggi_punti_gpx(corto);
    const json::Value punti_lunghi = w.leggi_punti_gpx(lungo);
    const shapes::NoteSpan span = shapes::deviationSpan(n);
    const auto tratto = static_cast<std::size_t>((span.final - span.start) * shapes::kNotesEvery);
    const std::size_t da = static_cast<std::size_t>(span.start - 1) * shapes::kNotesEvery;

    const bool targeted = n <= 1000000;
    std::printf("\n## The success box's sketch, roadbook of %d points (ms, median [lowest, "
                "highest] of 9); target: all <= %g ms up to 1,000,000 points\n\n| case | stretch "
                "| GPX | facts | drawing | all | target |\n|---|---|---|---|---|---|---|\n",
                n, kSketchTarget);
    const struct {
        const char *name;
        std::size_t start, final;
        const json::Value &punti;
        bool extension;
    } rows[] = {{"deviation, whole track replaced", 0, track.size() - 1, punti_corti, false},
                {"deviation, long GPX", da, da + tratto, punti_lunghi, false},
                {"deviation, both long", 0, track.size() - 1, punti_lunghi, false},
                {"extension, long GPX", 0, 0, punti_lunghi, true}};
    for (const auto &row : rows) {
        std::vector<double> facts, drawing, all;
        for (int run = 0; run < 9; ++run) {
            settle();
            QElapsedTimer clock;
            clock.start();
            const std::optional<schizzo::Fatti> fatti =
                row.extension
                    ? schizzo::fattiProlungamento(track, row.punti, extensionOf(track, row.punti),
                                                  QStringLiteral("2"))
                    : schizzo::fattiDeviazione(track, row.punti,
                                               deviationOf(track, row.punti, row.start, row.final),
                                               QStringLiteral("1"), QStringLiteral("2"));
            const double a = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            const QImage immagine = fatti ? schizzo::disegna(*fatti, 2) : QImage();
            const double b = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (immagine.isNull())
                ++failures;
            facts.push_back(a);
            drawing.push_back(b - a);
            all.push_back(b);
        }
        const auto cell = [](std::vector<double> &v) {
            std::sort(v.begin(), v.end());
            return format("%.1f [%.1f, %.1f]", v[v.size() / 2], v.front(), v.back());
        };
        const std::string whole = cell(all);
        const double median = all[all.size() / 2];
        const char *met = targeted ? flag(median <= kSketchTarget) : "-";
        std::printf("| %s | %zu | %zu | %s | %s | %s | %s |\n", row.name,
                    row.extension ? 0 : row.final - row.start + 1, row.punti.size(),
                    cell(facts).c_str(), cell(drawing).c_str(), whole.c_str(), met);
        std::fflush(stdout);
        if (&row == &rows[0])
            summary.push_back(format("| the success box's sketch of a %s-point stretch | | %.1f ms "
                                     "| | | | <= %g ms: %s |",
                                     grouped(n).c_str(), median, kSketchTarget, met));
    }
}

// Refused GPX files of about 10 MB in each form, explained within one expat parse of the
// same file: a GPX 1.0 file, and one cut short before its end.
void refusedGpxRows(const QString &rb, const QTemporaryDir &dir, bool haveReference)
{
    constexpr int kRefusedPoints = 36000; // about 10 MB in every form
    std::printf("\n## Refused GPX files of about 10 MB; target: ratio <= 0.1\n\n");
    std::printf("| refusal | GPX form | size | Sentrova | one expat parse | ratio | box | "
                "targets |\n|---|---|---|---|---|---|---|---|\n");
    const struct {
        const char *name;
        std::string (*make)(std::string);
    } refusals[] = {
        {"GPX 1.0",
         [](std::string t) {
             const std::string v11 = "GPX/1/1", v10 = "GPX/1/0";
             for (std::size_t at = t.find(v11); at != std::string::npos; at = t.find(v11, at))
                 t.replace(at, v11.size(), v10);
             return t;
         }},
        {"cut short", [](std::string t) { return t.substr(0, t.size() - 20); }},
    };
    for (const auto &refusal : refusals) {
        for (const shapes::GpxFormInfo &form : shapes::gpxForms()) {
            const QString gpx = dir.filePath(QStringLiteral("refused.gpx"));
            save(gpx, refusal.make(shapes::exporterGpx(kRefusedPoints, form.form)));
            const double mb = megabytes(gpx);
            const std::optional<drive::Outcome> ours =
                rowClick(drive::Operation::Deviation, rb, gpx,
                         shapes::deviationSpan(kGpxRoadbookPoints), kLargeCap);
            const std::optional<drive::Outcome> theirs =
                haveReference
                    ? reference("reference_expat", {QStringLiteral("--any"), gpx}, kLargeCap)
                    : std::nullopt;
            failures += !ours || (haveReference && !theirs);
            QFile::remove(gpx);
            std::printf("| %s | %s | %.1f MB | %s | %s | %s | %s | %s |\n", refusal.name, form.name,
                        mb, millis(ours, kLargeCap).c_str(),
                        theirs ? millis(theirs, kLargeCap).c_str() : "-",
                        ratio(ours, theirs).c_str(),
                        ours ? qPrintable(ours->title + QStringLiteral(": ") + ours->text) : "-",
                        targets(ours, theirs, 0.1, 1e9).c_str());
            std::fflush(stdout);
        }
    }
}

// GPX rows: a deviation of a small roadbook with a GPX file in each exporter form, beside one
// expat parse of the same file, then the refused files.
void gpxRows(const Options &opt, const QTemporaryDir &dir)
{
    const bool haveReference = QFileInfo::exists(sibling("reference_expat"));
    if (!haveReference)
        std::printf("(expat reference skipped: libexpat1-dev was not installed at build)\n");
    const QString rb = dir.filePath(QStringLiteral("rally.json"));
    save(rb, shapes::roadbook(kGpxRoadbookPoints));
    std::printf("\n## GPX files, deviation of a %d-point roadbook, %d rounds; targets: ratio <= "
                "0.2, slowest click <= 1.5 x fastest (or within expat's spread), peak RSS <= 0.3 "
                "x GPX size + 80 MB\n\n",
                kGpxRoadbookPoints, opt.gpxRounds);
    std::printf("| points | GPX form | size | Sentrova [min-max] | one expat parse [min-max] | "
                "ratio [min-max] | slowest / fastest | peak RSS | targets |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    for (const int m : opt.gpxPoints) {
        for (const shapes::GpxFormInfo &form : shapes::gpxForms()) {
            const QString gpx = dir.filePath(QStringLiteral("track.gpx"));
            save(gpx, shapes::exporterGpx(m, form.form));
            const double mb = megabytes(gpx);
            std::vector<double> ours, theirs, ratios;
            double peak = 0;
            bool failed = false;
            for (int round = 0; round < opt.gpxRounds; ++round) {
                const std::optional<drive::Outcome> o =
                    rowClick(drive::Operation::Deviation, rb, gpx,
                             shapes::deviationSpan(kGpxRoadbookPoints), kLargeCap);
                const std::optional<drive::Outcome> t =
                    haveReference ? reference("reference_expat", {gpx}, kLargeCap) : std::nullopt;
                failed = failed || !o || (haveReference && !t);
                if (o) {
                    ours.push_back(o->seconds);
                    peak = std::max(peak, o->peakMb);
                }
                if (t)
                    theirs.push_back(t->seconds);
                if (o && t)
                    ratios.push_back(o->seconds / t->seconds);
            }
            failures += failed;
            QFile::remove(gpx);
            const Spread s = spread(ours), e = spread(theirs), r = spread(ratios);
            const double cliff = s.low > 0 ? s.high / s.low : 0;
            const double expatCliff = e.low > 0 ? e.high / e.low : 0;
            const bool timeMet = !ratios.empty() && r.median <= 0.2;
            const bool cliffMet = cliff <= std::max(1.5, expatCliff);
            const bool memoryMet = peak <= 0.3 * mb + 80;
            std::printf("| %d | %s | %.1f MB | %.0f ms [%.0f-%.0f] | %.0f ms [%.0f-%.0f] | %.2f "
                        "[%.2f-%.2f] | %.2f (expat %.2f) | %.0f MB (%.2fx) | %s%s%s |\n",
                        m, form.name, mb, s.median * 1000, s.low * 1000, s.high * 1000,
                        e.median * 1000, e.low * 1000, e.high * 1000, r.median, r.low, r.high,
                        cliff, expatCliff, peak, peak / mb,
                        failed    ? "FAILED, "
                        : timeMet ? "time met, "
                                  : "time MISSED, ",
                        cliffMet ? "no cliff met, " : "no cliff MISSED, ",
                        memoryMet ? "memory met" : "memory MISSED");
            std::fflush(stdout);
            if (m == opt.gpxPoints.back() && &form == &shapes::gpxForms().front() &&
                !ratios.empty())
                summary.push_back(
                    format("| deviation with a GPX file of %s points | %.1f MB | %.0f "
                           "ms | expat %.0f ms | %.2f [%.2f-%.2f] | %.0f MB | <= 0.2 "
                           "x: %s; memory %s |",
                           grouped(m).c_str(), mb, s.median * 1000, e.median * 1000, r.median,
                           r.low, r.high, peak, flag(timeMet), flag(memoryMet)));
        }
    }
    refusedGpxRows(rb, dir, haveReference);
    QFile::remove(rb);
}

void hostileRows(const Options &opt, const QTemporaryDir &dir)
{
    // The yardsticks: a plain roadbook of about 10 MB for the time per MB, and a tiny
    // deviation for the fixed cost of a click.
    const QString rb = dir.filePath(QStringLiteral("rally.json"));
    const QString gpx = dir.filePath(QStringLiteral("track.gpx"));
    save(gpx, shapes::simpleGpx(3));
    save(rb, shapes::roadbook(shapes::kPlainPoints));
    const double plainMb = megabytes(rb);
    const std::optional<drive::Outcome> plain = rowClick(
        drive::Operation::Deviation, rb, gpx, shapes::deviationSpan(shapes::kPlainPoints), opt.cap);
    save(rb, shapes::roadbook(1000));
    const std::optional<drive::Outcome> tiny =
        rowClick(drive::Operation::Deviation, rb, gpx, {1, 2}, opt.cap);
    if (!plain || !tiny) {
        ++failures;
        std::printf("\n(hostile rows skipped: the plain deviation failed)\n");
        return;
    }
    const double perMb = plain->seconds / plainMb;
    std::printf(
        "\n## Hostile shapes, deviations; yardsticks: a plain roadbook of %.1f MB in %.0f ms "
        "(%.1f ms per MB), a tiny deviation in %.1f ms; limits: the tiny deviation + 10 x "
        "the plain time per MB, peak RSS <= 3 x size + 150 MB\n\n",
        plainMb, plain->seconds * 1000, perMb * 1000, tiny->seconds * 1000);
    std::printf("| input | size | time | time limit | peak RSS | RSS limit | outcome |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const shapes::Hostile &shape : shapes::hostileShapes()) {
        const shapes::Deviation d = shape.make();
        save(rb, d.roadbook);
        save(gpx, d.gpx);
        double resultMb = 0;
        const std::optional<drive::Outcome> o =
            rowClick(drive::Operation::Deviation, rb, gpx, d.span, opt.cap, &resultMb);
        // Where the hostile points stay in the result, the limits go by its size too.
        const double mb = std::max<double>({static_cast<double>(d.roadbook.size()) / 1e6,
                                            static_cast<double>(d.gpx.size()) / 1e6, resultMb});
        const double timeLimit = tiny->seconds + 10 * perMb * mb;
        const double rssLimit = 3 * mb + 150;
        std::printf(
            "| %s | %.1f MB | %s | %.0f ms | %s | %.0f MB | %s |\n", shape.name, mb,
            millis(o, opt.cap).c_str(), timeLimit * 1000,
            o ? (std::to_string(static_cast<int>(o->peakMb)) + " MB").c_str() : "-", rssLimit,
            !o ? "MISSED"
               : (std::string(flag(o->seconds <= timeLimit && o->peakMb <= rssLimit)) +
                  (o->title == "OK" ? ", result written" : ", warning " + o->text.toStdString()))
                     .c_str());
        std::fflush(stdout);
    }
}

// The inputs of the roadbook and hostile rows as files, so that two builds can be compared by
// the results of --measure on each.
bool writeInputs(int n, const QDir &out)
{
    bool ok = save(out.filePath("bench.gpx"), shapes::simpleGpx(kGpxPoints));
    int k = 0;
    for (const shapes::Layout &layout : shapes::roadbookLayouts())
        ok = ok && save(out.filePath(QStringLiteral("layout%1.json").arg(k++)),
                        shapes::roadbook(n, layout));
    k = 0;
    for (const shapes::Hostile &shape : shapes::hostileShapes()) {
        const shapes::Deviation d = shape.make();
        const QString name = QStringLiteral("hostile%1").arg(k++);
        ok = ok && save(out.filePath(name + ".json"), d.roadbook) &&
             save(out.filePath(name + ".gpx"), d.gpx) &&
             save(out.filePath(name + ".span"),
                  std::to_string(d.span.start) + " " + std::to_string(d.span.final) + "\n");
    }
    return ok;
}

// What the figures of a run depend on, at its head: when, which commit of the sources (and
// whether they were changed since), and the machine.
void printRun()
{
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), QStringLiteral(SENTROVA_SOURCE_DIR),
                                      QStringLiteral("describe"), QStringLiteral("--always"),
                                      QStringLiteral("--dirty=, changed since")});
    const QByteArray commit = git.waitForFinished() && git.exitCode() == 0
                                  ? git.readAllStandardOutput().trimmed()
                                  : QByteArray("unknown");
    QByteArray model = "unknown processor";
    QFile cpus(QStringLiteral("/proc/cpuinfo"));
    if (cpus.open(QIODevice::ReadOnly)) {
        for (QByteArray line = cpus.readLine(); !line.isEmpty(); line = cpus.readLine()) {
            if (line.startsWith("model name")) {
                model = line.mid(line.indexOf(':') + 1).trimmed();
                break;
            }
        }
    }
    const double gb = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                      static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e9;
    std::printf("# Sentrova benchmark, %s, commit %s; %ld x %s, %.0f GB\n",
                qPrintable(QDateTime::currentDateTimeUtc().toString(
                    QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))),
                commit.constData(), ::sysconf(_SC_NPROCESSORS_ONLN), model.constData(), gb);
    std::fflush(stdout);
}

int usage(const char *self)
{
    std::fprintf(stderr,
                 "usage: %s [--large] [--gpx M,M...] [--only roadbooks|gpx|hostile] "
                 "[--rounds R] [--cap SECONDS] [--cold] [--all] [N ...]\n"
                 "       %s --phases N\n"
                 "       %s --sketch N\n"
                 "       %s --generate N M DIR\n"
                 "       %s --inputs N DIR\n"
                 "       %s --measure dev|prl ROADBOOK GPX [START FINAL]\n",
                 self, self, self, self, self, self);
    return 2;
}

std::optional<Options> parseOptions(int argc, char **argv)
{
    Options opt;
    bool large = false, only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--large") {
            large = true;
        } else if (a == "--cold") {
            opt.cold = true;
        } else if (a == "--all") {
            opt.all = opt.cold = large = true;
        } else if (a == "--gpx" && hasValue) {
            opt.gpxPoints.clear();
            for (const QByteArray &m : QByteArray(argv[++i]).split(','))
                opt.gpxPoints.push_back(m.toInt());
        } else if (a == "--phases" && hasValue) {
            opt.phases = std::atoi(argv[++i]);
        } else if (a == "--sketch" && hasValue) {
            opt.sketch = std::atoi(argv[++i]);
        } else if (a == "--rounds" && hasValue) {
            opt.rounds = opt.gpxRounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cap" && hasValue) {
            opt.cap = std::atof(argv[++i]);
        } else if (a == "--only" && hasValue) {
            if (!only)
                opt.roadbooks = opt.gpx = opt.hostile = false;
            only = true;
            const std::string set = argv[++i];
            if (set != "roadbooks" && set != "gpx" && set != "hostile")
                return std::nullopt;
            (set == "roadbooks" ? opt.roadbooks : set == "gpx" ? opt.gpx : opt.hostile) = true;
        } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos) {
            opt.roadbookPoints.push_back(std::atoi(a.c_str()));
        } else {
            return std::nullopt;
        }
    }
    if (opt.roadbookPoints.empty())
        opt.roadbookPoints.push_back(1000000);
    if (large)
        opt.roadbookPoints.push_back(5000000);
    return opt;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (drive::isChild(argc, argv))
        return drive::runChild(argv);

    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
        const QDir out(QString::fromLocal8Bit(argv[4]));
        return save(out.filePath("rally.json"), shapes::roadbook(std::atoi(argv[2]))) &&
                       save(out.filePath("bench.gpx"), shapes::simpleGpx(std::atoi(argv[3])))
                   ? 0
                   : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--inputs") == 0)
        return writeInputs(std::atoi(argv[2]), QDir(QString::fromLocal8Bit(argv[3]))) ? 0 : 1;
    if ((argc == 5 || argc == 7) && std::strcmp(argv[1], "--measure") == 0) {
        const bool dev = std::strcmp(argv[2], "dev") == 0;
        const QString rb = QString::fromLocal8Bit(argv[3]);
        const shapes::NoteSpan span = argc == 7
                                          ? shapes::NoteSpan{std::atoi(argv[5]), std::atoi(argv[6])}
                                          : shapes::NoteSpan{1, 2};
        const std::optional<drive::Outcome> o =
            click(dev ? drive::Operation::Deviation : drive::Operation::Extension, rb,
                  QString::fromLocal8Bit(argv[4]), span, 3600);
        if (!o)
            return 1;
        std::printf("%s: %.3f s, %.1f MB of roadbook, peak RSS %.0f MB from the click; %s: %s\n"
                    "details: %s\n",
                    dev ? "deviation" : "extension", o->seconds, megabytes(rb), o->peakMb,
                    qPrintable(o->title), qPrintable(o->text), qPrintable(o->informative));
        return 0;
    }
    const std::optional<Options> opt = parseOptions(argc, argv);
    if (!opt)
        return usage(argv[0]);
    QTemporaryDir dir;
    QElapsedTimer run;
    run.start();
    printRun();
    if (opt->phases > 0 && !opt->all) {
        phaseRows(opt->phases, dir);
        return failures ? 1 : 0;
    }
    if (opt->sketch > 0 && !opt->all) {
        sketchRows(opt->sketch, dir);
        return failures ? 1 : 0;
    }
    if (opt->roadbooks)
        roadbookRows(*opt, dir, false);
    if (opt->roadbooks && opt->cold)
        roadbookRows(*opt, dir, true);
    if (opt->gpx)
        gpxRows(*opt, dir);
    if (opt->hostile)
        hostileRows(*opt, dir);
    if (opt->all) {
        phaseRows(opt->roadbookPoints.front(), dir);
        sketchRows(opt->roadbookPoints.front(), dir);
    }
    if (!summary.empty()) {
        std::printf("\n## The README's short table\n\n| job | size | Sentrova | yardstick | ratio "
                    "| peak memory | targets |\n|---|---|---|---|---|---|---|\n");
        for (const std::string &row : summary)
            std::printf("%s\n", row.c_str());
    }
    std::printf("\nThe run took %.1f min%s.\n", static_cast<double>(run.elapsed()) / 60000,
                failures ? ", and some rows failed" : "");
    return failures ? 1 : 0;
}
