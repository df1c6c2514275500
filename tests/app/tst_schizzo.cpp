// The sketch of a splice: its pixels against positions this test projects by itself, the
// junctions the warnings' threshold marks, the points it cannot draw, and its place in the
// success box.
#include "app/schizzo/schizzo.h"
#include "support/splice.h"
#include "support/window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <numbers>

namespace {

// The projection as the sketch states it: metres east and north of the reference point, the
// longitude scaled by the cosine of the reference latitude, on a sphere of 6,371 km.
constexpr double kMetriPerGrado = 6371000.0 * std::numbers::pi / 180.0;
constexpr double kDpr = 2;

// The fixture: a straight road of 21 points along latitude 45, 0.001 degrees (79 m) of
// longitude apart, from 9.000 to 9.020; the stretch replaced runs from index 6 to index 14.
// The GPX track leaves 33 m north of the start note's point, climbs to latitude 45.004 at the
// road's west end, runs to its east end and comes down 33 m north of the final note's point,
// so that its box holds the whole road, whatever part of it is drawn.
constexpr double kLat = 45.0;
constexpr std::size_t kStart = 6, kFinal = 14;
constexpr double kLonStart = 9.006, kLonFinal = 9.014;
constexpr double kScarto = 0.0003; // 33 m of latitude

json::Value punto(double lat, double lon)
{
    json::Value p = json::Value::object();
    p.set("lat", lat);
    p.set("lon", lon);
    return p;
}

json::Value strada()
{
    json::Value track = json::Value::array();
    for (int i = 0; i <= 20; ++i)
        track.push_back(punto(kLat, 9.0 + i * 0.001));
    return track;
}

json::Value lista(std::initializer_list<std::pair<double, double>> punti)
{
    json::Value gpx = json::Value::array();
    for (const auto &[lat, lon] : punti)
        gpx.push_back(punto(lat, lon));
    return gpx;
}

json::Value arco()
{
    return lista({{kLat + kScarto, kLonStart},
                  {45.004, 9.000},
                  {45.004, 9.020},
                  {kLat + kScarto, kLonFinal}});
}

// Where a place falls in the picture, in device pixels, given the box of everything drawn:
// the box less the margin, at one scale, centred.
struct Inquadratura {
    double lat0, lon0;                     // the reference point
    double latMin, latMax, lonMin, lonMax; // the box of what is drawn

    double x(double lon) const
    {
        return (lon - lon0) * std::cos(lat0 * std::numbers::pi / 180) * kMetriPerGrado;
    }
    double y(double lat) const { return (lat - lat0) * kMetriPerGrado; }
    double k() const
    {
        return std::min((schizzo::kLarghezza - 2.0 * schizzo::kMargine) / (x(lonMax) - x(lonMin)),
                        (schizzo::kAltezza - 2.0 * schizzo::kMargine) / (y(latMax) - y(latMin)));
    }
    QPointF pixel(double lat, double lon) const
    {
        const double cx = (x(lonMin) + x(lonMax)) / 2, cy = (y(latMin) + y(latMax)) / 2;
        return kDpr * QPointF(schizzo::kLarghezza / 2.0 + (x(lon) - cx) * k(),
                              schizzo::kAltezza / 2.0 - (y(lat) - cy) * k());
    }
};

// The fixture's box: the road and the arc, from latitude 45 to 45.004, longitude 9 to 9.02.
constexpr Inquadratura kInquadratura{kLat, kLonStart, kLat, 45.004, 9.0, 9.020};

bool blu(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 140;
}
bool arancione(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) > 40 && qGreen(c) < 170 && qBlue(c) < 90;
}
bool grigio(QRgb c)
{
    return std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12 &&
           qRed(c) < 200;
}
bool scuro(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool bianco(QRgb c)
{
    return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}

// Whether a pixel within `raggio` device pixels of `dove` is of the kind.
bool vicino(const QImage &img, QPointF dove, bool (*tipo)(QRgb), int raggio = 1)
{
    const int x0 = static_cast<int>(std::lround(dove.x()));
    const int y0 = static_cast<int>(std::lround(dove.y()));
    for (int y = y0 - raggio; y <= y0 + raggio; ++y) {
        for (int x = x0 - raggio; x <= x0 + raggio; ++x) {
            if (img.valid(x, y) && tipo(img.pixel(x, y)))
                return true;
        }
    }
    return false;
}

int quanti(const QImage &img, bool (*tipo)(QRgb))
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            n += tipo(img.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

QImage immagine(const std::optional<schizzo::Fatti> &fatti)
{
    return fatti ? schizzo::disegna(*fatti, kDpr) : QImage();
}

std::optional<schizzo::Fatti> deviazione(const json::Value &gpx)
{
    return schizzo::fattiDeviazione(strada(), gpx, deviationOf(strada(), gpx, kStart, kFinal),
                                    QStringLiteral("4"), QStringLiteral("6"));
}

std::optional<schizzo::Fatti> prolungamento_(const json::Value &gpx)
{
    return schizzo::fattiProlungamento(strada(), gpx, extensionOf(strada(), gpx),
                                       QStringLiteral("7"));
}

// The roadbook of the fixture, as a file, with notes 4 and 6 at the stretch's ends.
QByteArray roadbookDellaStrada(const QByteArray &puntoExtra = {})
{
    QByteArray track;
    for (int i = 0; i <= 20; ++i)
        track += (i ? "," : "") + QByteArray("{\"lat\": 45.0, \"lon\": ") +
                 QByteArray::number(9.0 + i * 0.001, 'f', 3) + puntoExtra + "}";
    return "{\"track\": [" + track +
           "], \"notes\": [{\"num\": 4, \"idx\": 6}, {\"num\": 5, \"idx\": 10}, "
           "{\"num\": 6, \"idx\": 14}]}";
}

QByteArray gpxDellArco()
{
    return gpx11({"45.0003 9.006", "45.004 9.000", "45.004 9.020", "45.0003 9.014"});
}

// The sketch in a box, as the user sees it: none when the box has none.
struct Visto {
    bool presente = false;
    QString nome, descrizione;
    bool sottoIDettagli = false, sopraIPulsanti = false, nelloSchermo = false;
    qreal dprImmagine = 0, dprBox = 0;
};

Visto guarda(QMessageBox &box)
{
    Visto v;
    const auto *label = box.findChild<QLabel *>(QStringLiteral("sentrova_schizzo"));
    if (!label)
        return v;
    v.presente = true;
    v.nome = label->accessibleName();
    v.descrizione = label->accessibleDescription();
    const auto *dettagli = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    const auto *pulsanti = box.findChild<QDialogButtonBox *>();
    v.sottoIDettagli =
        label->isVisible() && dettagli && label->geometry().top() >= dettagli->geometry().bottom();
    v.sopraIPulsanti = pulsanti && label->geometry().bottom() <= pulsanti->geometry().top();
    v.nelloSchermo = box.screen()->availableGeometry().contains(box.frameGeometry());
    v.dprImmagine = label->pixmap().devicePixelRatio();
    v.dprBox = box.devicePixelRatioF();
    return v;
}

} // namespace

class TestSchizzo : public QObject
{
    Q_OBJECT

private slots:
    void deviation();
    void reversedGpx();
    void junctions_data();
    void junctions();
    void extension();
    void undrawable_data();
    void undrawable();
    void hugeGpxKeepsItsCorners();
    void scaleLengths();
    void inTheSuccessBox();
    void noSketchInTheBox_data();
    void noSketchInTheBox();
};

// The GPX line at its own places and nowhere in the margin; the stretch dashed between the
// two dots, the road kept solid beside it and not drawn beyond a quarter of the stretch; the
// scale bar as long as its label says.
void TestSchizzo::deviation()
{
    const std::optional<schizzo::Fatti> fatti = deviazione(arco());
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    QCOMPARE(img.size(), QSize(schizzo::kLarghezza * 2, schizzo::kAltezza * 2));
    QCOMPARE(img.devicePixelRatio(), kDpr);
    const Inquadratura &r = kInquadratura;

    // Along each leg of the GPX track.
    const std::pair<double, double> arco[] = {
        {kLat + kScarto, kLonStart}, {45.004, 9.0}, {45.004, 9.02}, {kLat + kScarto, kLonFinal}};
    for (int leg = 0; leg < 3; ++leg) {
        for (const double t : {0.25, 0.5, 0.75}) {
            const double lat = arco[leg].first + t * (arco[leg + 1].first - arco[leg].first);
            const double lon = arco[leg].second + t * (arco[leg + 1].second - arco[leg].second);
            QVERIFY2(vicino(img, r.pixel(lat, lon), blu), qPrintable(QString::number(leg)));
        }
    }
    // Blue nowhere in the margin (the line's half width and its antialiasing aside).
    const double bordo = (schizzo::kMargine - 3) * kDpr;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (x < bordo || x > img.width() - bordo || y < bordo || y > img.height() - bordo)
                QVERIFY2(!blu(img.pixel(x, y)), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }

    // The notes' dots at the stretch's ends.
    const QPointF start = r.pixel(kLat, kLonStart);
    const QPointF final = r.pixel(kLat, kLonFinal);
    QVERIFY(vicino(img, start, scuro));
    QVERIFY(vicino(img, final, scuro));
    // Between them, away from the dots, the road's row changes between grey and white again
    // and again: dashes.
    const int y = static_cast<int>(std::lround(start.y()));
    int cambi = 0;
    for (int x = static_cast<int>(start.x()) + 14; x < static_cast<int>(final.x()) - 14; ++x)
        cambi += grigio(img.pixel(x, y)) != grigio(img.pixel(x + 1, y)) ? 1 : 0;
    QVERIFY2(cambi >= 8, qPrintable(QString::number(cambi)));
    // The road kept: solid for a quarter of the stretch (two road points) on either side...
    for (double d = 0.0004; d <= 0.0017; d += 0.0001) {
        QVERIFY(vicino(img, r.pixel(kLat, kLonStart - d), grigio, 0));
        QVERIFY(vicino(img, r.pixel(kLat, kLonFinal + d), grigio, 0));
    }
    // ...and not beyond a point more.
    QVERIFY(bianco(img.pixel(r.pixel(kLat, kLonStart - 0.0035).toPoint())));
    QVERIFY(bianco(img.pixel(r.pixel(kLat, kLonFinal + 0.0035).toPoint())));
    // No junction is far.
    QCOMPARE(quanti(img, arancione), 0);

    // The scale bar, ticks and all: the longest dark run in the bottom margin, against its
    // label.
    const QRegularExpressionMatch scala =
        QRegularExpression(QStringLiteral("scala di (\\d+) (m|km)\\.$"))
            .match(schizzo::descrizione(*fatti));
    QVERIFY(scala.hasMatch());
    const double metri = scala.captured(1).toDouble() * (scala.captured(2) == "km" ? 1000 : 1);
    int barra = 0;
    for (int yy = static_cast<int>(img.height() - schizzo::kMargine * kDpr); yy < img.height();
         ++yy) {
        int corsa = 0;
        for (int x = 0; x < img.width(); ++x) {
            corsa = scuro(img.pixel(x, yy)) ? corsa + 1 : 0;
            barra = std::max(barra, corsa);
        }
    }
    QVERIFY2(std::abs(barra - metri * r.k() * kDpr) <= 3,
             qPrintable(QStringLiteral("%1 px for %2 m").arg(barra).arg(metri)));
}

// Run backwards, the GPX track starts at the final note's end: the line is drawn there, and
// each junction crosses the stretch from one note to the other end of the track.
void TestSchizzo::reversedGpx()
{
    const std::optional<schizzo::Fatti> fatti = deviazione(lista({{kLat + kScarto, kLonFinal},
                                                                  {45.004, 9.020},
                                                                  {45.004, 9.000},
                                                                  {kLat + kScarto, kLonStart}}));
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    const Inquadratura &r = kInquadratura;
    // The first leg, from beside the final note up to the north-east corner.
    QVERIFY(vicino(img, r.pixel(kLat + kScarto + (0.004 - kScarto) / 3, kLonFinal + 0.002), blu));
    // From the start note to the GPX's first point, beside the final note: a quarter of the
    // way, and the same from the final note to its last point.
    const double t = 0.25;
    QVERIFY(vicino(img, r.pixel(kLat + t * kScarto, kLonStart + t * (kLonFinal - kLonStart)),
                   arancione));
    QVERIFY(vicino(img, r.pixel(kLat + t * kScarto, kLonFinal - t * (kLonFinal - kLonStart)),
                   arancione));
    QCOMPARE(fatti->giunzioni.size(), std::size_t{2});
}

// The warnings' threshold: more than 50 m as shown is marked, 50 m as shown is not; at the
// start of a deviation and at the road's end for an extension.
void TestSchizzo::junctions_data()
{
    QTest::addColumn<bool>("prolungamento");
    QTest::addColumn<double>("metri");
    QTest::addColumn<bool>("segnata");
    QTest::newRow("near start unmarked") << false << 40.0 << false;
    QTest::newRow("50 m as shown unmarked") << false << 50.4 << false;
    QTest::newRow("51 m as shown marked") << false << 50.6 << true;
    QTest::newRow("2 km away marked") << false << 2000.0 << true;
    QTest::newRow("extension near end unmarked") << true << 50.4 << false;
    QTest::newRow("extension far end marked") << true << 200.0 << true;
}

void TestSchizzo::junctions()
{
    QFETCH(bool, prolungamento);
    QFETCH(double, metri);
    QFETCH(bool, segnata);
    // Due north of the start note's point, or of the road's end.
    const double lat = kLat + metri / kMetriPerGrado;
    const std::optional<schizzo::Fatti> fatti =
        prolungamento
            ? prolungamento_(lista({{lat, 9.020}, {45.003, 9.021}, {45.003, 9.0}}))
            : deviazione(lista(
                  {{lat, kLonStart}, {45.004, 9.0}, {45.004, 9.02}, {kLat + kScarto, kLonFinal}}));
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    QCOMPARE(quanti(img, arancione) > 0, segnata);
    QCOMPARE(schizzo::descrizione(*fatti).contains(QStringLiteral("giunzione")), segnata);
}

// The road's last stretch solid, the GPX added from the road's end, the first GPX point left
// out as a hollow ring, the new final note as a dot.
void TestSchizzo::extension()
{
    // Left out 16 m east of the road's end; then north and back west above the whole road.
    const std::optional<schizzo::Fatti> fatti =
        prolungamento_(lista({{kLat, 9.0202}, {45.003, 9.021}, {45.003, 9.0}}));
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    const Inquadratura r{kLat, 9.0202, kLat, 45.003, 9.0, 9.021};
    for (double lon = 9.001; lon < 9.019; lon += 0.001)
        QVERIFY(vicino(img, r.pixel(kLat, lon), grigio, 0));
    QVERIFY(vicino(img, r.pixel(45.003, 9.0105), blu));
    QVERIFY(vicino(img, r.pixel(45.0015, 9.0205), blu)); // from the road's end up
    // The ring: white inside, blue on its rim, 5 logical pixels out.
    const QPointF escluso = r.pixel(kLat, 9.0202);
    QVERIFY(bianco(img.pixel(escluso.toPoint())));
    int anello = 0;
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        anello += vicino(img, escluso + 5 * kDpr * QPointF(std::cos(a), std::sin(a)), blu) ? 1 : 0;
    }
    QVERIFY2(anello >= 6, qPrintable(QString::number(anello)));
    QVERIFY(vicino(img, r.pixel(45.003, 9.0), scuro));
    QCOMPARE(quanti(img, arancione), 0);
    QVERIFY(schizzo::descrizione(*fatti).startsWith(
        QStringLiteral("Schema del prolungamento: ") /* then what it shows */));
    QVERIFY(schizzo::descrizione(*fatti).contains(QStringLiteral("nuova nota finale 7")));
}

// Points without numeric, finite lat and lon are skipped; with fewer than two drawable
// points of road or of GPX there is no sketch.
void TestSchizzo::undrawable_data()
{
    QTest::addColumn<bool>("prolungamento");
    QTest::addColumn<QByteArray>("track");
    QTest::addColumn<QByteArray>("gpx");
    QTest::addColumn<bool>("schizzo");
    const QByteArray arco = R"([{"lat": 45.0003, "lon": 9.006}, {"lat": 45.004, "lon": 9.0},
                                {"lat": 45.004, "lon": 9.02}, {"lat": 45.0003, "lon": 9.014}])";
    // 21 points; `punto` for every index, `altro` at odd ones when given.
    const auto track = [](const QByteArray &punto, const QByteArray &altro = {}) {
        QByteArray t = "[";
        for (int i = 0; i <= 20; ++i) {
            const QByteArray lon = QByteArray::number(9.0 + i * 0.001, 'f', 3);
            t += (i ? "," : "") +
                 QByteArray(i % 2 && !altro.isEmpty() ? altro : punto).replace("LON", lon);
        }
        return t + "]";
    };
    const QByteArray buono = R"({"lat": 45.0, "lon": LON})";
    QTest::newRow("road without coordinates") << false << track(R"({"ele": 3})") << arco << false;
    QTest::newRow("road coordinates as strings")
        << false << track(R"({"lat": "45.0", "lon": "LON"})") << arco << false;
    QTest::newRow("road latitude infinite")
        << false << track(R"({"lat": 1e400, "lon": LON})") << arco << false;
    QTest::newRow("road latitude boolean")
        << false << track(R"({"lat": true, "lon": LON})") << arco << false;
    QTest::newRow("road of one drawable point")
        << false << QByteArray(R"([{"lon": 9.0}, {"lat": 45.0, "lon": 9.001}, {"lon": 9.002}])")
        << arco << false;
    QTest::newRow("GPX of one drawable point")
        << false << track(buono)
        << QByteArray(R"([{"lat": 45.0003, "lon": 9.006}, {"lat": 45.004}, {"lon": 9.0}])")
        << false;
    QTest::newRow("gaps in the road skipped")
        << false << track(buono, R"({"lat": "no", "lon": LON})") << arco << true;
    QTest::newRow("latitude overflowing its metres skipped")
        << false << track(buono, R"({"lat": -1e308, "lon": LON})") << arco << true;
    QTest::newRow("points that are no objects skipped")
        << false << track(buono, "[45.0, 9.0]") << arco << true;
    QTest::newRow("extension road without coordinates")
        << true << track(R"({"ele": 3})") << arco << false;
    QTest::newRow("extension GPX of one point drawable")
        << true << track(buono) << QByteArray(R"([{"lat": 45.0}, {"lat": 45.001, "lon": 9.03}])")
        << false;
}

void TestSchizzo::undrawable()
{
    QFETCH(bool, prolungamento);
    QFETCH(QByteArray, track);
    QFETCH(QByteArray, gpx);
    QFETCH(bool, schizzo);
    // Nothing the painter would warn about, such as a place that is not a number.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const json::Value t = parsed(track);
    const json::Value g = parsed(gpx);
    const std::optional<schizzo::Fatti> fatti =
        prolungamento ? schizzo::fattiProlungamento(t, g, extensionOf(t, g), QStringLiteral("7"))
                      : schizzo::fattiDeviazione(
                            t, g,
                            deviationOf(t, g, std::min<std::size_t>(kStart, t.size() - 1),
                                        std::min<std::size_t>(kFinal, t.size() - 1)),
                            QStringLiteral("4"), QStringLiteral("6"));
    QCOMPARE(fatti.has_value(), schizzo);
    if (fatti)
        QVERIFY(quanti(immagine(fatti), blu) > 0);
}

// A GPX track of 400,000 points along the fixture's arc: no more points drawn than the
// budget, and the arc's corners and legs still where they are.
void TestSchizzo::hugeGpxKeepsItsCorners()
{
    const std::pair<double, double> angoli[] = {
        {kLat + kScarto, kLonStart}, {45.004, 9.0}, {45.004, 9.02}, {kLat + kScarto, kLonFinal}};
    constexpr int kPerLato = 400000 / 3;
    json::Value gpx = json::Value::array();
    gpx.reserve(3 * kPerLato + 1);
    for (int leg = 0; leg < 3; ++leg) {
        const auto [lat0, lon0] = angoli[leg];
        const auto [lat1, lon1] = angoli[leg + 1];
        for (int i = 0; i < kPerLato; ++i) {
            const double t = static_cast<double>(i) / kPerLato;
            gpx.push_back(punto(lat0 + t * (lat1 - lat0), lon0 + t * (lon1 - lon0)));
        }
    }
    gpx.push_back(punto(angoli[3].first, angoli[3].second));
    const std::optional<schizzo::Fatti> fatti = deviazione(gpx);
    QVERIFY(fatti);
    QVERIFY(fatti->gpx.size() <= schizzo::kPuntiPerLinea);
    const QImage img = immagine(fatti);
    const Inquadratura &r = kInquadratura;
    QVERIFY(vicino(img, r.pixel(45.004, 9.0), blu));
    QVERIFY(vicino(img, r.pixel(45.004, 9.02), blu));
    QVERIFY(vicino(img, r.pixel(45.004, 9.01), blu));
    QVERIFY(vicino(img, r.pixel((45.004 + kLat + kScarto) / 2, 9.017), blu));
}

// The scale bar's lengths: 1, 2 or 5 times a power of ten, the largest within the room, and
// labelled as people write them.
void TestSchizzo::scaleLengths()
{
    QCOMPARE(schizzo::lunghezzaTonda(453), 200.0);
    QCOMPARE(schizzo::lunghezzaTonda(500), 500.0);
    QCOMPARE(schizzo::lunghezzaTonda(999), 500.0);
    QCOMPARE(schizzo::lunghezzaTonda(1000), 1000.0);
    QCOMPARE(schizzo::lunghezzaTonda(2600), 2000.0);
    QCOMPARE(schizzo::lunghezzaTonda(0.3), 1.0);
    QCOMPARE(schizzo::lunghezzaTonda(1e300), 1e7);
    QCOMPARE(schizzo::testoScala(500), QStringLiteral("500 m"));
    QCOMPARE(schizzo::testoScala(2000), QStringLiteral("2 km"));
    QCOMPARE(schizzo::testoScala(20000), QStringLiteral("20 km"));
}

// Through the window: the success box keeps its texts, icon and single button, and shows the
// sketch below its details, at the screen's pixel ratio, named and described, within the
// screen.
void TestSchizzo::inTheSuccessBox()
{
    Inputs in;
    QVERIFY(in.write(roadbookDellaStrada(), gpxDellArco()));
    Visto visto;
    const Outcome o = [&] {
        MainWindow w;
        w.show();
        fillDeviation(w, in.roadbook, in.gpx, QStringLiteral("4"), QStringLiteral("6"));
        return clickProcedi(w.pagina_deviazione, [&](QMessageBox &box) { visto = guarda(box); });
    }();
    verifyOutcome(o.boxes, QStringLiteral("OK"), in.dir.filePath(QStringLiteral("DEV_rally.json")),
                  in.dir.path(), {});
    QVERIFY(visto.presente);
    QCOMPARE(visto.nome, QStringLiteral("Schema della deviazione"));
    QVERIFY2(visto.descrizione.startsWith(
                 QStringLiteral("Schema della deviazione: tratto sostituito tra le note 4 e 6")),
             qPrintable(visto.descrizione));
    QVERIFY(visto.sottoIDettagli);
    QVERIFY(visto.sopraIPulsanti);
    QVERIFY(visto.nelloSchermo);
    QCOMPARE(visto.dprImmagine, visto.dprBox);

    Visto prolungato;
    const Outcome e = [&] {
        MainWindow w;
        w.show();
        fillExtension(w, in.roadbook, in.gpx);
        return clickProcedi(w.pagina_prolungamento,
                            [&](QMessageBox &box) { prolungato = guarda(box); });
    }();
    QCOMPARE(e.boxes.size(), 1);
    QCOMPARE(e.boxes[0].icon, QMessageBox::Information);
    QVERIFY(prolungato.presente);
    QCOMPARE(prolungato.nome, QStringLiteral("Schema del prolungamento"));
}

// No sketch: a roadbook whose points cannot be drawn leaves the success box as it was, and a
// warning box never has one.
void TestSchizzo::noSketchInTheBox_data()
{
    QTest::addColumn<QByteArray>("puntoExtra");
    QTest::addColumn<bool>("salvataggioFallito");
    QTest::newRow("road points with string latitudes") << QByteArray(", \"lat\": \"45\"") << false;
    QTest::newRow("warning box of a failed save") << QByteArray() << true;
}

void TestSchizzo::noSketchInTheBox()
{
    QFETCH(QByteArray, puntoExtra);
    QFETCH(bool, salvataggioFallito);
    Inputs in;
    // A later "lat" replaces the first one: the road's points lose their latitude.
    QVERIFY(in.write(roadbookDellaStrada(puntoExtra), gpxDellArco()));
    if (salvataggioFallito)
        QVERIFY(QDir(in.dir.path()).mkdir(QStringLiteral("DEV_rally.json")));
    QList<Visto> visti;
    const Outcome o = [&] {
        MainWindow w;
        w.show();
        fillDeviation(w, in.roadbook, in.gpx, QStringLiteral("4"), QStringLiteral("6"));
        return clickProcedi(w.pagina_deviazione, [&](QMessageBox &box) { visti << guarda(box); });
    }();
    QCOMPARE(o.boxes.size(), 1);
    QCOMPARE(visti.size(), 1);
    QVERIFY(!visti[0].presente);
    QCOMPARE(o.boxes[0].icon, salvataggioFallito ? QMessageBox::Warning : QMessageBox::Information);
    if (!salvataggioFallito)
        QCOMPARE(o.boxes[0].text, "File salvato correttamente:\n" +
                                      in.dir.filePath(QStringLiteral("DEV_rally.json")));
}

QTEST_MAIN(TestSchizzo)
#include "tst_schizzo.moc"
