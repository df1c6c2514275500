// Hostile shapes through the real window: each deviation ends, with a result or a warning,
// in time and memory proportional to its size. Each runs in a child process killed at a cap,
// so a shape that hangs costs seconds. The limits are generous, so that noise never trips them
// but time or memory that grows with the square of the size does: 15 times the time per MB of
// a plain roadbook of 10 MB measured in the same run, plus a floor for the fixed cost of a
// click, and a peak memory of 3 times the input's size plus 150 MB; where the hostile points
// stay in the result, the size is the result's when it is larger. Ordinary shapes take at
// most 4 times the plain time per MB; reading an element again at each of 250 levels takes
// 36 times or more.
#include "support/drive.h"
#include "support/shapes.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
// The sanitizers slow everything down, the fixed costs most, and keep freed memory in
// quarantine for a while.
constexpr double kFloorSeconds = 5;
constexpr double kMemoryPerMb = 10, kMemoryFloorMb = 600;
constexpr double kStartSeconds = 5; // to start a child, beyond the click it times
#else
constexpr double kFloorSeconds = 1;
constexpr double kMemoryPerMb = 3, kMemoryFloorMb = 150;
constexpr double kStartSeconds = 2;
#endif
constexpr double kTimesPlain = 15;

QString self()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace

class tst_Hostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsInTime_data();
    void endsInTime();

private:
    double secondsPerMb = 0;
};

void tst_Hostile::initTestCase()
{
    Inputs in;
    const std::string plain = shapes::roadbook(shapes::kPlainPoints);
    const shapes::NoteSpan span = shapes::deviationSpan(shapes::kPlainPoints);
    QVERIFY(in.write(QByteArray::fromStdString(plain),
                     QByteArray::fromStdString(shapes::simpleGpx(3))));
    const std::optional<drive::Outcome> o =
        drive::runInChild(self(),
                          drive::childArguments(drive::Operation::Deviation, in.roadbook, in.gpx,
                                                span.start, span.final),
                          60);
    QVERIFY(o);
    QVERIFY2(o->title == QStringLiteral("OK"),
             qPrintable(QStringLiteral("%1 (%2)").arg(o->text, o->informative)));
    secondsPerMb = o->seconds / (static_cast<double>(plain.size()) / 1e6);
    qInfo("plain roadbook: %.1f ms per MB", secondsPerMb * 1000);
}

void tst_Hostile::endsInTime_data()
{
    QTest::addColumn<int>("shape"); // index into shapes::hostileShapes()
    for (std::size_t i = 0; i < shapes::hostileShapes().size(); ++i)
        QTest::newRow(shapes::hostileShapes()[i].name) << static_cast<int>(i);
}

void tst_Hostile::endsInTime()
{
    QFETCH(int, shape);
    const shapes::Hostile &h = shapes::hostileShapes()[static_cast<std::size_t>(shape)];
    const shapes::Deviation d = h.make();
    Inputs in;
    QVERIFY(in.write(QByteArray::fromStdString(d.roadbook), QByteArray::fromStdString(d.gpx)));
    const double inputMb = static_cast<double>(std::max(d.roadbook.size(), d.gpx.size())) / 1e6;
    QVERIFY2(inputMb <= 10, "a hostile shape is at most 10 MB");
    // Where the hostile points stay in the result, the time and memory go by its size too.
    const double mb = std::max(inputMb, static_cast<double>(shapes::writtenSize(d)) / 1e6);
    const double limit = kTimesPlain * secondsPerMb * mb + kFloorSeconds;
    const double memoryLimit = kMemoryPerMb * mb + kMemoryFloorMb;

    const std::optional<drive::Outcome> o =
        drive::runInChild(self(),
                          drive::childArguments(drive::Operation::Deviation, in.roadbook, in.gpx,
                                                d.span.start, d.span.final),
                          limit + kStartSeconds);
    QString fault;
    if (!o)
        fault = QStringLiteral("killed at the cap of %1 s, or crashed").arg(limit + kStartSeconds);
    else if (o->boxes != 1)
        fault = QStringLiteral("%1 boxes").arg(o->boxes);
    else if (o->seconds > limit)
        fault = QStringLiteral("%1 s, over the limit of %2 s").arg(o->seconds).arg(limit);
    else if (o->peakMb > memoryLimit)
        fault = QStringLiteral("peak RSS %1 MB, over %2 MB").arg(o->peakMb).arg(memoryLimit);
    else if (h.refused && o->title != QStringLiteral("Errore"))
        fault = QStringLiteral("accepted: ") + o->text;
    else if (!h.refused && o->title != QStringLiteral("OK") && d.span.start != 1)
        fault = QStringLiteral("refused: %1 (%2)").arg(o->text, o->informative);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (drive::isChild(argc, argv))
        return drive::runChild(argv);
    tst_Hostile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile.moc"
