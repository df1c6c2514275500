// Times both operations on generated roadbooks of 10,000, 100,000 and 1,000,000 points.
//
//   sentrova_bench [N ...]                 measure each size (default 10000 100000 1000000)
//   sentrova_bench --generate N M DIR      only write DIR/rally.json and DIR/bench.gpx
//   sentrova_bench --measure dev|prl ROADBOOK GPX   one measured run
//
// The inputs are made here, deterministically, in a temporary directory. Each measurement runs
// in a fresh process, so that its peak resident memory is its own. The phases call the same
// members as the PROCEDI handlers, in the same order, without the message boxes.
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kNotesEvery = 500;
constexpr int kGpxPoints = 20000;

// A coordinate or elevation as GPS files carry them (micro-degrees, decimetres), in the
// writer's form of the number.
void number(std::string &out, double d, double scale = 1e6)
{
    json::appendDouble(out, std::round(d * scale) / scale);
}

// A roadbook of n points in the result layout, with a note every 500 points.
std::string roadbook(int n)
{
    std::string s;
    s.reserve(static_cast<std::size_t>(n) * 90 + 1024);
    s += "{\n  \"nome\": \"Rally di prova\",\n  \"versione\": 3,\n  \"track\": [\n";
    for (int i = 0; i < n; ++i) {
        s += "    {\n      \"lat\": ";
        number(s, 44.0 + i * 1e-5 + (i % 7) * 1e-7);
        s += ",\n      \"lon\": ";
        number(s, 7.5 + i * 2e-5 + (i % 11) * 1e-7);
        s += ",\n      \"ele\": ";
        number(s, 200.0 + (i % 1000) * 0.1, 10);
        s += i + 1 < n ? "\n    },\n" : "\n    }\n";
    }
    s += "  ],\n  \"notes\": [\n";
    const int notes = (n + kNotesEvery - 1) / kNotesEvery;
    for (int k = 0; k < notes; ++k) {
        const int idx = k * kNotesEvery;
        s += "    {\n      \"num\": " + std::to_string(k + 1) +
             ",\n      \"idx\": " + std::to_string(idx) + ",\n      \"lat\": ";
        number(s, 44.0 + idx * 1e-5);
        s += ",\n      \"lon\": ";
        number(s, 7.5 + idx * 2e-5);
        s += ",\n      \"testo\": \"Bivio a destra, attenzione: è più stretto — "
             "km " +
             std::to_string(k) +
             "\",\n      \"bivio\": {\n        \"tipo\": \"T\",\n"
             "        \"direzione\": \"destra\"\n      },\n      \"icons\": [\n"
             "        \"pericolo\",\n        \"bivio\"\n      ]\n";
        s += k + 1 < notes ? "    },\n" : "    }\n";
    }
    s += "  ],\n  \"autore\": \"Sentrova\",\n  \"unita\": \"km\"\n}";
    return s;
}

std::string gpx(int m)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gpx version=\"1.1\" creator=\"bench\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Deviazione</name>"
                    "<trkseg>\n";
    for (int i = 0; i < m; ++i) {
        s += "<trkpt lat=\"";
        number(s, 44.5 + i * 1e-5);
        s += "\" lon=\"";
        number(s, 7.9 + i * 1e-5);
        s += "\"><ele>";
        number(s, 300.0 + (i % 100));
        s += "</ele></trkpt>\n";
    }
    return s + "</trkseg></trk>\n</gpx>\n";
}

bool save(const QString &path, const std::string &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), static_cast<qint64>(text.size())) ==
                                               static_cast<qint64>(text.size());
}

using Clock = std::chrono::steady_clock;

struct Phases {
    std::vector<std::pair<const char *, double>> times;
    Clock::time_point last = Clock::now();
    void mark(const char *name)
    {
        const Clock::time_point now = Clock::now();
        times.emplace_back(name, std::chrono::duration<double>(now - last).count());
        last = now;
    }
};

// One measured run, in its own process: "dev" or "prl", the roadbook, the GPX file.
int measure(const char *operation, const QString &roadbookPath, const QString &gpxPath)
{
    MainWindow w;
    Phases p;
    const bool deviation = std::string(operation) == "dev";
    std::optional<json::Value> doc = w.controlla_json_valido(roadbookPath);
    p.mark("load");
    if (!doc || !w.controlla_formato_roadbook(*doc))
        return 1;
    p.mark("format check");
    if (!w.controlla_gpx_valido(gpxPath))
        return 1;
    p.mark("GPX test");
    std::int64_t start = 0, end = 0;
    json::Value startNum, finalNum;
    if (deviation) {
        // Replace the stretch between the notes a third of the way along and ten notes on.
        const json::Value *notes = MainWindow::note_del_documento(*doc);
        const std::size_t k = notes->size() / 3;
        startNum = *notes->at(k).find("num");
        finalNum = *notes->at(std::min(k + 10, notes->size() - 1)).find("num");
        if (!w.nota_esiste(*doc, startNum) || !w.nota_esiste(*doc, finalNum))
            return 1;
        start = *w.get_idx_nota(*doc, startNum)->asInt64();
        end = *w.get_idx_nota(*doc, finalNum)->asInt64();
        p.mark("note lookup");
    }
    const json::Value points = w.leggi_punti_gpx(gpxPath);
    p.mark("GPX read");
    if (MainWindow::track_vuota(*doc) || points.size() < 2)
        return 1;
    const json::Value &track = *doc->find("track");
    json::Value newTrack, newNotes;
    if (deviation) {
        newTrack = MainWindow::nuova_track_deviazione(
            track, points, static_cast<std::size_t>(start), static_cast<std::size_t>(end));
        p.mark("splice");
        newNotes = w.aggiorna_note_deviazione(*doc, startNum, finalNum, start, end,
                                              static_cast<std::int64_t>(points.size()));
        p.mark("note update");
    } else {
        newTrack = MainWindow::nuova_track_prolungamento(track, points);
        p.mark("append");
        const json::Value *notes = MainWindow::note_del_documento(*doc);
        newNotes = notes ? *notes : json::Value::array();
        std::optional<json::Value> note = w.crea_nota_finale_prolungamento(*doc, newTrack);
        if (!note)
            return 1;
        newNotes.push_back(*note);
        p.mark("new note");
    }
    std::optional<QString> out =
        deviation
            ? w.salva_json_deviazione(*doc, roadbookPath, std::move(newTrack), std::move(newNotes))
            : w.salva_json_prolungamento(*doc, roadbookPath, std::move(newTrack),
                                         std::move(newNotes));
    p.mark("write");
    if (!out)
        return 1;

    double total = 0;
    for (const auto &[name, t] : p.times)
        total += t;
    const double mb = static_cast<double>(QFileInfo(roadbookPath).size()) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peak = static_cast<double>(usage.ru_maxrss) / 1e3; // kB -> MB
    std::printf("  %s:", deviation ? "deviation" : "extension");
    for (const auto &[name, t] : p.times)
        std::printf(" %s %.3f s;", name, t);
    std::printf("\n    total %.3f s, %.1f MB of roadbook, %.0f MB/s, peak RSS %.0f MB (%.2fx)\n",
                total, mb, mb / total, peak, peak / mb);
    QFile::remove(*out);
    return 0;
}

int spawn(const char *self, const char *op, const QString &rb, const QString &g)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const QByteArray a = rb.toLocal8Bit(), b = g.toLocal8Bit();
        execl(self, self, "--measure", op, a.constData(), b.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--measure")
        return measure(argv[2], QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));

    if (argc == 5 && std::string(argv[1]) == "--generate") {
        const QDir out(QString::fromLocal8Bit(argv[4]));
        return save(out.filePath("rally.json"), roadbook(std::atoi(argv[2]))) &&
                       save(out.filePath("bench.gpx"), gpx(std::atoi(argv[3])))
                   ? 0
                   : 1;
    }
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    QTemporaryDir dir;
    const QString gpxPath = dir.filePath("bench.gpx");
    if (!save(gpxPath, gpx(kGpxPoints)))
        return 1;
    int failures = 0;
    for (int n : sizes) {
        const QString rb = dir.filePath(QStringLiteral("rally_%1.json").arg(n));
        if (!save(rb, roadbook(n)))
            return 1;
        std::printf("N = %d track points, M = %d GPX points\n", n, kGpxPoints);
        std::fflush(stdout);
        failures += spawn("/proc/self/exe", "dev", rb, gpxPath) != 0;
        failures += spawn("/proc/self/exe", "prl", rb, gpxPath) != 0;
        QFile::remove(rb);
    }
    return failures ? 1 : 0;
}
