// One PROCEDI through the real window, measured from the outside, in a process of its own.
//
// The parent writes the inputs and starts a child (the benchmark or a test program again,
// with the arguments of childArguments()). The child fills the page's fields, clicks PROCEDI,
// closes the one box as a user would, and prints one line: the time of the click, its own
// peak resident memory from the click to the box and the box. A child that overruns its cap
// is killed, so a hang costs the cap and no more. Each run in a fresh process makes its peak
// memory its own.
#pragma once

#include "app/finestra.h"
#include "support/window.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace drive {

// The peak resident memory of this process in kB. The high-water mark of its own address
// space (VmHWM): getrusage's figure carries over, through exec, the pages a child shared with
// its parent at fork, so a child of a large parent would show the parent's size.
inline long peakKb()
{
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = -1;
        while (kb < 0 && std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kb = std::atol(line + 6);
        }
        std::fclose(status);
        if (kb >= 0)
            return kb;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts the high-water mark of peakKb() again from the memory this process holds now, so
// that a peak taken afterwards is that of what follows (Linux: "5" to clear_refs resets
// VmHWM); nothing where the system has no such file.
inline void resetPeak()
{
    if (std::FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

enum class Operation { Deviation, Extension };

struct Outcome {
    double seconds = 0; // the click, from the press to the box closed
    double peakMb = 0;  // the child's peak resident memory from the click on, in MB of 10^6 bytes
    int boxes = 0;
    QString title; // of the last box
    QString text;
    QString informative; // the last box's details, its line breaks as spaces
    double afterBox = 0; // from the last box closed to the click's return
};

// Notes when a message box is hidden, as closing it does, on the clock of the click.
class BoxClosed : public QObject
{
public:
    explicit BoxClosed(const QElapsedTimer &clock) : clock_(clock) {}
    qint64 at = -1; // nanoseconds on the clock

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<QMessageBox *>(object))
            at = clock_.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &clock_;
};

inline constexpr const char *kChildFlag = "--procedi";
inline constexpr const char *kOutcomeMark = "procedi-outcome";

// Arguments for a child that runs one operation: start and final matter for a deviation.
inline QStringList childArguments(Operation op, const QString &roadbook, const QString &gpx,
                                  int start = 1, int final = 2)
{
    return {QString::fromLatin1(kChildFlag),
            op == Operation::Deviation ? QStringLiteral("dev") : QStringLiteral("prl"),
            roadbook,
            gpx,
            QString::number(start),
            QString::number(final)};
}

// In the child: whether these are a child's arguments.
inline bool isChild(int argc, char **argv)
{
    return argc == 7 && qstrcmp(argv[1], kChildFlag) == 0;
}

// In the child: the operation as a user does it, and the outcome line on standard output.
inline int runChild(char **argv)
{
    const bool deviation = qstrcmp(argv[2], "dev") == 0;
    MainWindow w;
    w.show();
    QPushButton *procedi =
        deviation
            ? fillDeviation(w, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                            QString::fromLatin1(argv[5]), QString::fromLatin1(argv[6]))
            : fillExtension(w, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    QElapsedTimer clock;
    BoxClosed closed(clock);
    QApplication::instance()->installEventFilter(&closed);
    resetPeak();
    clock.start();
    const QList<Box> boxes = boxesDuring([procedi] { QTest::mouseClick(procedi, Qt::LeftButton); });
    const qint64 end = clock.nsecsElapsed();
    QApplication::instance()->removeEventFilter(&closed);
    const double seconds = static_cast<double>(end) / 1e9;
    const double afterBox = closed.at < 0 ? 0 : static_cast<double>(end - closed.at) / 1e9;
    const Box last = boxes.isEmpty() ? Box{} : boxes.back();
    auto oneLine = [](QString text) { return text.replace('\n', ' ').replace('\t', ' '); };
    std::printf("\n%s\t%.6f\t%ld\t%lld\t%s\t%s\t%.6f\t%s\n", kOutcomeMark, seconds, peakKb(),
                static_cast<long long>(boxes.size()), qPrintable(last.title),
                qPrintable(oneLine(last.text)), afterBox, qPrintable(oneLine(last.informative)));
    std::fflush(stdout);
    return 0;
}

// In the parent: runs `program` with `arguments`, killed after `capSeconds`. No outcome when
// it was killed, crashed or printed none.
inline std::optional<Outcome> runInChild(const QString &program, const QStringList &arguments,
                                         double capSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setProcessEnvironment([] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }());
    child.start(program, arguments);
    if (!child.waitForFinished(static_cast<int>(capSeconds * 1000))) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 8 || f[0] != kOutcomeMark)
            continue;
        return Outcome{
            f[1].toDouble(),         f[2].toDouble() * 1024 / 1e6, f[3].toInt(),
            QString::fromUtf8(f[4]), QString::fromUtf8(f[5]),      QString::fromUtf8(f[7]),
            f[6].toDouble()};
    }
    return std::nullopt;
}

} // namespace drive
