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

// The arc run backwards: from beside the final note to beside the start note.
json::Value arcoRovescio()
{
    return lista({{kLat + kScarto, kLonFinal},
                  {45.004, 9.020},
                  {45.004, 9.000},
                  {kLat + kScarto, kLonStart}});
}

// A deviation of the fixture whose core removed the notes numbered `numeri`, at `indici` into
// the road (a negative one is an idx that is no index), and found the GPX reversed or not.
std::optional<schizzo::Fatti> deviazioneConNote(const json::Value &gpx,
                                                const std::vector<int> &numeri,
                                                const std::vector<std::int64_t> &indici,
                                                bool rovesciato = false)
{
    roadbook::Deviation d = deviationOf(strada(), gpx, kStart, kFinal);
    for (std::size_t i = 0; i < numeri.size(); ++i) {
        d.removed.push_back(json::Value(numeri[i]));
        d.removedIdx.push_back(indici[i] < 0 ? std::nullopt
                                             : std::optional<std::int64_t>(indici[i]));
    }
    d.reversed = rovesciato;
    return schizzo::fattiDeviazione(strada(), gpx, d, QStringLiteral("4"), QStringLiteral("6"));
}

// How many pixels of the kind lie in column x within `mezzo` device pixels of row y.
int spessore(const QImage &img, int x, double y, bool (*tipo)(QRgb), int mezzo = 24)
{
    int n = 0;
    for (int yy = static_cast<int>(y) - mezzo; yy <= static_cast<int>(y) + mezzo; ++yy)
        n += img.valid(x, yy) && tipo(img.pixel(x, yy)) ? 1 : 0;
    return n;
}

// Whether a line drawn west to east at row y, around column x, carries an arrowhead pointing
// east: the head's wide base lies behind its point, so the line is thicker on the west side
// of the head than on the east side. -1 for west, 0 for no head.
int frecciaVerso(const QImage &img, double x, double y, bool (*tipo)(QRgb))
{
    const int c = static_cast<int>(std::lround(x));
    const int lato = static_cast<int>(6 * kDpr);
    int ovest = 0, est = 0;
    for (int d = 1; d <= lato; ++d) {
        ovest += spessore(img, c - d, y, tipo);
        est += spessore(img, c + d, y, tipo);
    }
    if (std::abs(ovest - est) < lato)
        return 0;
    return ovest > est ? 1 : -1;
}

// From the first to the last pixel of the kind in column x within `mezzo` device pixels of
// row y, both included; 0 for none.
int campata(const QImage &img, int x, double y, bool (*tipo)(QRgb), int mezzo = 24)
{
    int primo = 0, ultimo = -1;
    for (int yy = static_cast<int>(y) - mezzo; yy <= static_cast<int>(y) + mezzo; ++yy) {
        if (img.valid(x, yy) && tipo(img.pixel(x, yy))) {
            if (ultimo < 0)
                primo = yy;
            ultimo = yy;
        }
    }
    return ultimo < 0 ? 0 : ultimo - primo + 1;
}

QImage grigi(const QImage &img)
{
    return img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}
bool segnato(QRgb c)
{
    return qGray(c) < 200;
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
    int larghezzaImmagine = 0; // in device pixels
    int caratteri = 0, caratteriBox = 0;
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
    v.larghezzaImmagine = label->pixmap().width();
    v.dprBox = box.devicePixelRatioF();
    v.caratteri = QFontInfo(label->font()).pixelSize();
    v.caratteriBox = QFontInfo(box.font()).pixelSize();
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
    void legend_data();
    void legend();
    void directionOfTravel();
    void removedNotes_data();
    void removedNotes();
    void removedNotesAsTheBoxWordsThem();
    void removedNoteAsTheCoreFindsIt();
    void extensionOldEnd();
    void crowdedEndInset_data();
    void crowdedEndInset();
    void labelsNeverCollide_data();
    void labelsNeverCollide();
    void readableInGrey();
    void hiddenStretchShows();
    void sizeFromFontAndScreen();
    void labelsInTheGivenFont();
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
    // The map, and the legend's strip below it.
    QCOMPARE(img.width(), schizzo::kLarghezza * 2);
    QVERIFY(img.height() > schizzo::kAltezza * 2);
    const int mappa = schizzo::kAltezza * 2;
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
    // Blue nowhere in the map's margin (the line's half width, its arrowheads and its
    // antialiasing aside).
    const double bordo = (schizzo::kMargine - 7) * kDpr;
    for (int y = 0; y < mappa; ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (x < bordo || x > img.width() - bordo || y < bordo || y > mappa - bordo)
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
    for (int yy = static_cast<int>(mappa - schizzo::kMargine * kDpr); yy < mappa; ++yy) {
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

// The legend names what the picture draws and nothing else, in the strip below the map, and
// the description says the same; a GPX track found reversed is said to run against the road.
void TestSchizzo::legend_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QStringList>("nomi");
    QTest::addColumn<QStringList>("assenti");
    QTest::addColumn<bool>("giunzione");
    QTest::newRow("deviation without far junctions")
        << 0
        << QStringList{"nota e il suo numero", "strada", "tratto sostituito", "traccia GPX",
                       "senso di marcia"}
        << QStringList{"giunzione oltre 50 m", "punto GPX escluso", "al contrario", "nota rimossa",
                       "inizio della strada",  "fine della strada", "ingrandimento"}
        << false;
    QTest::newRow("reversed deviation with its two jumps")
        << 1 << QStringList{"nota e il suo numero", "strada",          "tratto sostituito",
                            "traccia GPX",          "senso di marcia", "giunzione oltre 50 m",
                            "al contrario"}
        << QStringList{"punto GPX escluso", "nota rimossa"} << true;
    QTest::newRow("extension, its GPX point left out")
        << 2
        << QStringList{"nota e il suo numero", "strada", "traccia GPX", "punto GPX escluso",
                       "fine della strada"}
        << QStringList{"tratto sostituito", "giunzione oltre 50 m", "nota rimossa",
                       "inizio della strada"}
        << false;
    QTest::newRow("deviation from the road's first point")
        << 3
        << QStringList{"nota e il suo numero", "strada", "traccia GPX", "giunzione oltre 50 m",
                       "inizio della strada"}
        << QStringList{"fine della strada", "punto GPX escluso"} << true;
}

void TestSchizzo::legend()
{
    QFETCH(int, caso);
    QFETCH(QStringList, nomi);
    QFETCH(QStringList, assenti);
    QFETCH(bool, giunzione);
    const std::optional<schizzo::Fatti> fatti =
        caso == 0   ? deviazione(arco())
        : caso == 1 ? deviazioneConNote(arcoRovescio(), {}, {}, true)
        : caso == 2
            ? prolungamento_(lista({{kLat, 9.0202}, {45.003, 9.021}, {45.003, 9.0}}))
            : schizzo::fattiDeviazione(strada(), arco(), deviationOf(strada(), arco(), 0, kFinal),
                                       QStringLiteral("1"), QStringLiteral("6"));
    QVERIFY(fatti);
    const QString legenda = schizzo::legendaDescritta(*fatti);
    const QString descrizione = schizzo::descrizione(*fatti);
    QVERIFY2(descrizione.contains(QStringLiteral("Legenda: ") + legenda), qPrintable(descrizione));
    for (const QString &nome : nomi) {
        if (nome != QStringLiteral("al contrario"))
            QVERIFY2(legenda.contains(nome), qPrintable(nome));
        QVERIFY2(descrizione.contains(nome), qPrintable(nome));
    }
    for (const QString &nome : assenti)
        QVERIFY2(!descrizione.contains(nome), qPrintable(nome));
    // The strip below the map: its samples, orange only for a junction drawn.
    const QImage img = immagine(fatti);
    const QImage striscia =
        img.copy(0, schizzo::kAltezza * 2, img.width(), img.height() - schizzo::kAltezza * 2);
    QVERIFY(quanti(striscia, blu) > 0);
    QVERIFY(quanti(striscia, scuro) > 0); // the names
    QCOMPARE(quanti(striscia, arancione) > 0, giunzione);
}

// Arrowheads show the way: the road runs east, from the start note to the final one; the
// GPX arc runs east along its top leg, or west when it is reversed.
void TestSchizzo::directionOfTravel()
{
    const Inquadratura &r = kInquadratura;
    for (const bool rovescio : {false, true}) {
        const QImage img = immagine(deviazione(rovescio ? arcoRovescio() : arco()));
        const QPointF gpx = r.pixel(45.004, 9.010);
        QCOMPARE(frecciaVerso(img, gpx.x(), gpx.y(), blu), rovescio ? -1 : 1);
        const QPointF strada = r.pixel(kLat, 9.010);
        QCOMPARE(frecciaVerso(img, strada.x(), strada.y(), grigio), 1);
        // On a grey copy, the heads at least three times as wide as the widest line: the GPX
        // track's, away from its heads.
        const QImage g = grigi(img);
        const QPointF linea = r.pixel(45.004, 9.005);
        const int larghezza = campata(g, static_cast<int>(linea.x()), linea.y(), segnato);
        for (const QPointF testa : {gpx, strada}) {
            int piu = 0;
            for (int dx = -static_cast<int>(12 * kDpr); dx <= 12 * kDpr; ++dx)
                piu =
                    std::max(piu, campata(g, static_cast<int>(testa.x()) + dx, testa.y(), segnato));
            QVERIFY2(larghezza > 0 && piu >= 3 * larghezza,
                     qPrintable(QStringLiteral("%1 against %2").arg(piu).arg(larghezza)));
        }
    }
    // Where the road begins, when the picture reaches it: a stretch from the road's first
    // point has a dark bar there; the fixture's stretch does not.
    const json::Value gpx = arco();
    const std::optional<schizzo::Fatti> dall_inizio =
        schizzo::fattiDeviazione(strada(), gpx, deviationOf(strada(), gpx, 0, kFinal),
                                 QStringLiteral("1"), QStringLiteral("6"));
    QVERIFY(dall_inizio && dall_inizio->inizio_strada);
    QVERIFY(!deviazione(gpx)->inizio_strada);
    // Beyond the dot of note 1, which stands on that point.
    QVERIFY(vicino(immagine(dall_inizio), r.pixel(kLat, 9.0) - QPointF(9 * kDpr, 0), scuro, 2));
}

// The notes removed, a cross on the stretch where each stood: each numbered when few; when
// many, each marked and the stretch labelled once, by the box's rule, from the lowest number to
// the highest with the count, whatever their order; one whose idx is no index is told but not
// drawn.
void TestSchizzo::removedNotes_data()
{
    QTest::addColumn<QList<int>>("numeri");
    QTest::addColumn<QList<qint64>>("indici");
    QTest::addColumn<QList<qint64>>("segnati");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("etichetta");
    QTest::newRow("the ford, note 5") << QList<int>{5} << QList<qint64>{10} << QList<qint64>{10}
                                      << QStringLiteral("5") << QStringLiteral("5");
    QTest::newRow("two notes, each numbered")
        << QList<int>{5, 7} << QList<qint64>{8, 12} << QList<qint64>{8, 12}
        << QStringLiteral("5, 7") << QStringLiteral("7");
    QTest::newRow("many notes out of number order, lowest to highest")
        << QList<int>{7, 2, 19, 5} << QList<qint64>{7, 9, 11, 13} << QList<qint64>{7, 9, 11, 13}
        << QStringLiteral("da 2 a 19, 4 note") << QStringLiteral("rimosse 2\u201319, 4 note");
    QTest::newRow("idx past the track told, not drawn")
        << QList<int>{5} << QList<qint64>{400} << QList<qint64>{} << QStringLiteral("5")
        << QString();
}

void TestSchizzo::removedNotes()
{
    QFETCH(QList<int>, numeri);
    QFETCH(QList<qint64>, indici);
    QFETCH(QList<qint64>, segnati);
    QFETCH(QString, testo);
    QFETCH(QString, etichetta);
    const std::optional<schizzo::Fatti> fatti =
        deviazioneConNote(arco(), {numeri.begin(), numeri.end()}, {indici.begin(), indici.end()});
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    const Inquadratura &r = kInquadratura;
    for (int i = kStart + 1; i < static_cast<int>(kFinal); ++i) {
        const QPointF dove = r.pixel(kLat, 9.0 + i * 0.001);
        QCOMPARE(vicino(img, dove, scuro), segnati.contains(i));
    }
    const QString descrizione = schizzo::descrizione(*fatti);
    QVERIFY2(descrizione.contains(
                 QStringLiteral("Note rimosse, segnate con una croce sul tratto sostituito: ") +
                 testo + "."),
             qPrintable(descrizione));
    QCOMPARE(schizzo::legendaDescritta(*fatti).contains(QStringLiteral("nota rimossa, croce")),
             !segnati.isEmpty());
    // The label, once, on the stretch between the notes that bound it, clear of their dots.
    const std::vector<schizzo::Posata> posate = schizzo::etichette(*fatti, kDpr);
    const auto trovata = std::find_if(posate.begin(), posate.end(), [&](const schizzo::Posata &p) {
        return p.testo == etichetta;
    });
    QCOMPARE(trovata != posate.end(), !etichetta.isEmpty());
    if (trovata != posate.end() && numeri.size() > 3) {
        const QPointF start = r.pixel(kLat, kLonStart) / kDpr,
                      final = r.pixel(kLat, kLonFinal) / kDpr;
        const QRectF &e = trovata->dove;
        QVERIFY2(e.center().x() > start.x() && e.center().x() < final.x(), qPrintable(etichetta));
        QVERIFY(std::abs(e.center().y() - start.y()) < 40);
        for (const QPointF &dot : {start, final})
            QVERIFY(!e.intersects(QRectF(dot - QPointF(6, 6), QSizeF(12, 12))));
    }
}

// The box and the sketch word the removed notes by one rule: eleven notes out of number order,
// through the window, give the same lowest and highest numbers and count in both.
void TestSchizzo::removedNotesAsTheBoxWordsThem()
{
    // Notes 1 and 30 bound the stretch; the eleven between them run 7, 2, 19, ...
    const int numeri[] = {7, 2, 19, 3, 4, 5, 6, 9, 10, 11, 8};
    QByteArray note = "{\"num\": 1, \"idx\": 1}";
    for (int i = 0; i < 11; ++i)
        note += ", {\"num\": " + QByteArray::number(numeri[i]) +
                ", \"idx\": " + QByteArray::number(2 + i) + "}";
    note += ", {\"num\": 30, \"idx\": 14}";
    QByteArray roadbook = roadbookDellaStrada();
    roadbook.replace(roadbook.indexOf("\"notes\""), roadbook.size(), "\"notes\": [" + note + "]}");
    Inputs in;
    QVERIFY(in.write(roadbook,
                     gpx11({"45.0003 9.001", "45.004 9.000", "45.004 9.020", "45.0003 9.014"})));
    Visto visto;
    const Outcome o = [&] {
        MainWindow w;
        w.show();
        fillDeviation(w, in.roadbook, in.gpx, QStringLiteral("1"), QStringLiteral("30"));
        return clickProcedi(w.pagina_deviazione, [&](QMessageBox &box) { visto = guarda(box); });
    }();
    QCOMPARE(o.boxes.size(), 1);
    QVERIFY2(o.boxes[0].informative.contains(QStringLiteral("Note rimosse: da 2 a 19, 11 note.")),
             qPrintable(o.boxes[0].informative));
    QVERIFY(visto.presente);
    QVERIFY2(visto.descrizione.contains(QStringLiteral("da 2 a 19, 11 note")),
             qPrintable(visto.descrizione));
}

// The deviation itself gives the notes removed and where they stood: the fixture's note 5, at
// idx 10, marked there.
void TestSchizzo::removedNoteAsTheCoreFindsIt()
{
    const json::Value documento = parsed(roadbookDellaStrada());
    const json::Value gpx = arco();
    const roadbook::DeviationAnswer risposta =
        roadbook::deviate(documento, json::Value(4), json::Value(6), gpx);
    QVERIFY(!risposta.refusal);
    const std::optional<schizzo::Fatti> fatti = schizzo::fattiDeviazione(
        *documento.find("track"), gpx, risposta.done, QStringLiteral("4"), QStringLiteral("6"));
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    QVERIFY(vicino(img, kInquadratura.pixel(kLat, 9.010), scuro));
    QVERIFY(!vicino(img, kInquadratura.pixel(kLat, 9.009), scuro));
    QVERIFY(schizzo::descrizione(*fatti).contains(
        QStringLiteral("Note rimosse, segnate con una croce sul tratto sostituito: 5.")));
}

// The extension's old end: the input's last note keeps its own dot there, labelled beside it
// with its number, when that note has one; two notes on one point (a GPX track that ends where
// the road ended) are labelled once.
void TestSchizzo::extensionOldEnd()
{
    const json::Value gpx = lista({{kLat, 9.0202}, {45.003, 9.021}, {45.003, 9.0}});
    const Inquadratura r{kLat, 9.0202, kLat, 45.003, 9.0, 9.021};
    for (const bool numerata : {true, false}) {
        roadbook::Extension e = extensionOf(strada(), gpx);
        if (numerata)
            e.lastNumber = json::Value(6);
        const std::optional<schizzo::Fatti> fatti =
            schizzo::fattiProlungamento(strada(), gpx, e, QStringLiteral("7"));
        QVERIFY(fatti);
        const std::vector<schizzo::Posata> posate = schizzo::etichette(*fatti, kDpr);
        const QPointF fine = r.pixel(kLat, 9.020) / kDpr;
        const auto sei = std::find_if(posate.begin(), posate.end(),
                                      [](const schizzo::Posata &p) { return p.testo == "6"; });
        QCOMPARE(sei != posate.end(), numerata);
        QCOMPARE(vicino(immagine(fatti), r.pixel(kLat, 9.020), scuro, 2), numerata);
        if (numerata) {
            // Beside the old end: within a few label heights of it.
            const QPointF d = sei->dove.center() - fine;
            QVERIFY2(std::hypot(d.x(), d.y()) < 60, qPrintable(QString::number(d.x())));
            QVERIFY(schizzo::descrizione(*fatti).contains(QStringLiteral("numero 6")));
        }
    }
    // Run back to where the road ended: notes 6 and 7 on one point, one label.
    const json::Value indietro = lista({{45.003, 9.0}, {45.003, 9.021}, {kLat, 9.020}});
    roadbook::Extension e = extensionOf(strada(), indietro);
    e.lastNumber = json::Value(6);
    const std::optional<schizzo::Fatti> fatti =
        schizzo::fattiProlungamento(strada(), indietro, e, QStringLiteral("7"));
    QVERIFY(fatti);
    QStringList testi;
    for (const schizzo::Posata &p : schizzo::etichette(*fatti, kDpr))
        testi << p.testo;
    QVERIFY2(testi.contains(QStringLiteral("6, 7")) && !testi.contains(QStringLiteral("6")) &&
                 !testi.contains(QStringLiteral("7")),
             qPrintable(testi.join(" / ")));
}

// An end too crowded to label at the map's scale is drawn again in a magnified inset, with its
// own scale bar: each note there labelled once more, its marks apart; an end with room gets
// none.
void TestSchizzo::crowdedEndInset_data()
{
    QTest::addColumn<int>("caso");
    QTest::addColumn<QStringList>("ripetute");
    QTest::newRow("extension, the GPX point left out 16 m from note 6") << 0 << QStringList{"6"};
    QTest::newRow("detour of 20 km, notes 4, 5 and 6 in a few pixels")
        << 1 << QStringList{"4", "5", "6"};
    QTest::newRow("the fixture's detour, room at both ends") << 2 << QStringList{};
}

void TestSchizzo::crowdedEndInset()
{
    QFETCH(int, caso);
    QFETCH(QStringList, ripetute);
    std::optional<schizzo::Fatti> fatti;
    if (caso == 0) {
        const json::Value gpx = lista({{kLat, 9.0202}, {45.003, 9.021}, {45.003, 9.0}});
        roadbook::Extension e = extensionOf(strada(), gpx);
        e.lastNumber = json::Value(6);
        fatti = schizzo::fattiProlungamento(strada(), gpx, e, QStringLiteral("7"));
    } else {
        // Out 10 km north of the stretch's middle and back: the stretch's 630 m in a few pixels.
        fatti = deviazioneConNote(
            caso == 1
                ? lista({{kLat + kScarto, kLonStart}, {45.09, 9.010}, {kLat + kScarto, kLonFinal}})
                : arco(),
            {5}, {10});
    }
    QVERIFY(fatti);
    const std::vector<schizzo::Posata> posate = schizzo::etichette(*fatti, kDpr);
    for (const QString &numero : ripetute) {
        std::vector<QRectF> dove;
        for (const schizzo::Posata &p : posate) {
            if (p.testo == numero)
                dove.push_back(p.dove);
        }
        QVERIFY2(dove.size() == 2, qPrintable(numero));
    }
    // In the inset, the labels of neighbouring notes stand apart from each other by more than
    // they did in the map: their centres at least a label's height apart.
    if (caso == 1) {
        std::vector<QPointF> dentro;
        for (const char *n : {"4", "5", "6"}) {
            const auto ultima =
                std::find_if(posate.rbegin(), posate.rend(),
                             [&](const schizzo::Posata &p) { return p.testo == n; });
            dentro.push_back(ultima->dove.center());
        }
        for (std::size_t i = 0; i < dentro.size(); ++i) {
            for (std::size_t j = i + 1; j < dentro.size(); ++j)
                QVERIFY(QLineF(dentro[i], dentro[j]).length() > 12);
        }
    }
    const QString legenda = schizzo::legendaDescritta(*fatti);
    QCOMPARE(legenda.contains(QStringLiteral("ingrandimento")), !ripetute.isEmpty());
    if (!ripetute.isEmpty())
        QVERIFY2(legenda.contains(
                     QRegularExpression(QStringLiteral("ingrandimento, .*scala di \\d+ (m|km)"))),
                 qPrintable(legenda));
}

// No label overlaps another, the legend or a line: each label's box holds no point of the
// road, the GPX track or a junction, as this test projects them, where the picture has room.
void TestSchizzo::labelsNeverCollide_data()
{
    QTest::addColumn<int>("caso");
    QTest::newRow("GPX starting 239 m from its note") << 0;
    QTest::newRow("reversed detour, two jumps on one line") << 1;
    QTest::newRow("extension's junction label across its line") << 2;
    QTest::newRow("many notes removed beside the notes") << 3;
}

void TestSchizzo::labelsNeverCollide()
{
    QFETCH(int, caso);
    const double nord = 239 / kMetriPerGrado;
    json::Value gpx;
    std::optional<schizzo::Fatti> fatti;
    std::vector<std::pair<double, double>> punti; // every line's corners, as drawn, in order
    std::vector<std::size_t> spezza;              // where a new line starts in `punti`
    Inquadratura r = kInquadratura;
    switch (caso) {
    case 0:
        gpx = lista(
            {{kLat + nord, kLonStart}, {45.004, 9.0}, {45.004, 9.02}, {kLat + kScarto, kLonFinal}});
        fatti = deviazione(gpx);
        punti = {{kLat, kLonStart},
                 {kLat + nord, kLonStart},
                 {45.004, 9.0},
                 {45.004, 9.02},
                 {kLat + kScarto, kLonFinal}};
        spezza = {0, 1};
        break;
    case 1:
        // Its ends 4 m from the notes: each jump runs from one note to the other's side.
        gpx = lista({{kLat + 4 / kMetriPerGrado, kLonFinal},
                     {45.004, 9.020},
                     {45.004, 9.000},
                     {kLat + 4 / kMetriPerGrado, kLonStart}});
        fatti = deviazioneConNote(gpx, {5}, {10}, true);
        punti = {{kLat, kLonFinal}, {45.004, 9.020}, {45.004, 9.000}, {kLat, kLonStart}};
        spezza = {0};
        break;
    case 2:
        gpx = lista({{45.0015, 9.0202}, {45.003, 9.021}, {45.003, 9.0}});
        fatti = prolungamento_(gpx);
        r = Inquadratura{45.0015, 9.0202, kLat, 45.003, 9.0, 9.021};
        punti = {{kLat, 9.020}, {45.0015, 9.0202}, {kLat, 9.020}, {45.003, 9.021}, {45.003, 9.0}};
        spezza = {0, 2};
        break;
    default:
        fatti = deviazioneConNote(arco(), {5, 6, 7, 8, 9}, {7, 8, 10, 12, 13});
        punti = {{kLat + kScarto, kLonStart},
                 {45.004, 9.0},
                 {45.004, 9.02},
                 {kLat + kScarto, kLonFinal}};
        spezza = {0};
        break;
    }
    QVERIFY(fatti);
    // The road, from a quarter of the stretch before it to a quarter after it.
    spezza.push_back(punti.size());
    punti.push_back({kLat, caso == 2 ? 9.001 : kLonStart - 0.002});
    punti.push_back({kLat, caso == 2 ? 9.020 : kLonFinal + 0.002});
    spezza.push_back(punti.size());
    const std::vector<schizzo::Posata> posate = schizzo::etichette(*fatti, kDpr);
    QVERIFY(!posate.empty());
    for (std::size_t i = 0; i < posate.size(); ++i) {
        const QRectF &e = posate[i].dove;
        QVERIFY2(e.bottom() <= schizzo::kAltezza, qPrintable(posate[i].testo)); // not the legend
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(!e.intersects(posate[j].dove),
                     qPrintable(posate[i].testo + " / " + posate[j].testo));
        // Every logical pixel along each line, against the label's box less its halo.
        const QRectF dentro = e.adjusted(1, 1, -1, -1);
        for (std::size_t l = 0; l + 1 < spezza.size(); ++l) {
            for (std::size_t k = spezza[l]; k + 1 < spezza[l + 1]; ++k) {
                const QPointF a = r.pixel(punti[k].first, punti[k].second) / kDpr;
                const QPointF b = r.pixel(punti[k + 1].first, punti[k + 1].second) / kDpr;
                const int passi = static_cast<int>(QLineF(a, b).length()) + 1;
                for (int t = 0; t <= passi; ++t)
                    QVERIFY2(!dentro.contains(a + (b - a) * (static_cast<double>(t) / passi)),
                             qPrintable(posate[i].testo));
            }
        }
    }
    if (caso == 1) {
        // The two jumps, one label with both lengths.
        QCOMPARE(std::count_if(posate.begin(), posate.end(),
                               [](const schizzo::Posata &p) { return p.testo.contains(" e "); }),
                 1);
    }
}

// Without colour: on a grey copy the GPX line is wider than the road, the stretch replaced
// breaks into dashes and a junction into dots.
void TestSchizzo::readableInGrey()
{
    const Inquadratura &r = kInquadratura;
    const QImage img = grigi(immagine(deviazione(arco())));
    const QPointF strada = r.pixel(kLat, 9.0045);
    const QPointF gpx = r.pixel(45.004, 9.005);
    const int larghezzaStrada = spessore(img, static_cast<int>(strada.x()), strada.y(), segnato);
    const int larghezzaGpx = spessore(img, static_cast<int>(gpx.x()), gpx.y(), segnato);
    QVERIFY2(larghezzaStrada > 0 && larghezzaGpx >= larghezzaStrada * 3 / 2,
             qPrintable(QStringLiteral("%1 against %2").arg(larghezzaGpx).arg(larghezzaStrada)));
    // Along the stretch, away from the notes and its arrowhead.
    const int y = static_cast<int>(std::lround(r.pixel(kLat, kLonStart).y()));
    int cambi = 0;
    for (int x = static_cast<int>(r.pixel(kLat, kLonStart).x()) + 14;
         x < static_cast<int>(r.pixel(kLat, 9.009).x()); ++x)
        cambi += segnato(img.pixel(x, y)) != segnato(img.pixel(x + 1, y)) ? 1 : 0;
    QVERIFY2(cambi >= 6, qPrintable(QString::number(cambi)));
    // A junction of 200 m due north of the extension's road end: dots up its middle half.
    const double nord = 200 / kMetriPerGrado;
    const QImage prol = grigi(
        immagine(prolungamento_(lista({{kLat + nord, 9.020}, {45.003, 9.021}, {45.003, 9.0}}))));
    const Inquadratura p{kLat + nord, 9.020, kLat, 45.003, 9.0, 9.021};
    const QPointF giu = p.pixel(kLat, 9.020), su = p.pixel(kLat + nord, 9.020);
    int punti = 0;
    for (double t = 0.25; t < 0.75; t += 0.002) {
        const QPointF a = giu + (su - giu) * t, b = giu + (su - giu) * (t + 0.002);
        punti += segnato(prol.pixel(a.toPoint())) != segnato(prol.pixel(b.toPoint())) ? 1 : 0;
    }
    QVERIFY2(punti >= 6, qPrintable(QString::number(punti)));
    // A junction along the GPX track's own first leg (a GPX track run back towards the road's
    // end): its dots still break the line on a grey copy.
    const QImage lungo = grigi(immagine(prolungamento_(
        lista({{kLat, 9.040}, {kLat, 9.035}, {45.003, 9.03}, {kLat + kScarto, 9.0205}}))));
    const Inquadratura q{kLat, 9.040, kLat, 45.003, 9.0, 9.040};
    int cambi_sul_gpx = 0;
    for (double lon = 9.022; lon < 9.033; lon += 0.00005) {
        const QPointF a = q.pixel(kLat, lon), b = q.pixel(kLat, lon + 0.00005);
        cambi_sul_gpx +=
            segnato(lungo.pixel(a.toPoint())) != segnato(lungo.pixel(b.toPoint())) ? 1 : 0;
    }
    QVERIFY2(cambi_sul_gpx >= 6, qPrintable(QString::number(cambi_sul_gpx)));
}

// The stretch replaced that the GPX track hides, a detour 5 m beside the road, is drawn over
// it: its dashes break the blue line.
void TestSchizzo::hiddenStretchShows()
{
    const double accanto = 5 / kMetriPerGrado;
    const std::optional<schizzo::Fatti> fatti =
        deviazione(lista({{kLat + accanto, kLonStart}, {kLat + accanto, kLonFinal}}));
    QVERIFY(fatti);
    const QImage img = immagine(fatti);
    const Inquadratura r{kLat,           kLonStart,         kLat,
                         kLat + accanto, kLonStart - 0.002, kLonFinal + 0.002};
    int grigi_sul_blu = 0;
    for (double lon = kLonStart + 0.001; lon < kLonFinal - 0.001; lon += 0.00002)
        grigi_sul_blu += vicino(img, r.pixel(kLat, lon), grigio, 0) ? 1 : 0;
    QVERIFY2(grigi_sul_blu > 20, qPrintable(QString::number(grigi_sul_blu)));
    QVERIFY(schizzo::legendaDescritta(*fatti).contains(QStringLiteral("tratto sostituito")));
}

// The sketch's size comes from the box's font and the screen alone: twice the font, twice the
// map's width; within the screen's width and its height's share; none on a screen with no
// room; the same for any text of the box.
void TestSchizzo::sizeFromFontAndScreen()
{
    const std::optional<schizzo::Fatti> fatti = deviazione(arco());
    QVERIFY(fatti);
    QFont piccolo, grande;
    piccolo.setPixelSize(12);
    grande.setPixelSize(24);
    const std::optional<schizzo::Misura> uno = schizzo::misura(*fatti, piccolo, {1600, 1000});
    const std::optional<schizzo::Misura> due = schizzo::misura(*fatti, grande, {3200, 2000});
    QVERIFY(uno && due);
    QCOMPARE(uno->scala, 1.0);
    QCOMPARE(due->scala, 2.0);
    QCOMPARE(uno->altezza * 2, due->altezza);
    // A screen of 800x500: as wide as the font asks, the map less high, all within the screen.
    const std::optional<schizzo::Misura> basso = schizzo::misura(*fatti, piccolo, {800, 500});
    QVERIFY(basso);
    QCOMPARE(basso->scala, 1.0);
    const QImage img = schizzo::disegna(*fatti, 1, basso->scala, piccolo, basso->altezza);
    QVERIFY2(img.height() <= 500 * schizzo::kAltezzaSchermo + 1,
             qPrintable(QString::number(img.height())));
    QVERIFY(img.width() <= 800);
    QVERIFY(!schizzo::misura(*fatti, piccolo, {300, 200}));
}

// The labels in the font given, at its pixel size, not shrunk with a smaller map: a label's
// box is as tall as the font's line.
void TestSchizzo::labelsInTheGivenFont()
{
    const std::optional<schizzo::Fatti> fatti = deviazione(arco());
    QVERIFY(fatti);
    for (const int pixel : {12, 24}) {
        QFont f;
        f.setPixelSize(pixel);
        for (const qreal scala : {0.5, 1.0}) {
            const std::vector<schizzo::Posata> posate = schizzo::etichette(*fatti, kDpr, scala, f);
            QVERIFY(!posate.empty());
            QFont grassetto = f;
            grassetto.setBold(true);
            QCOMPARE(posate.front().dove.height(), QFontMetricsF(grassetto).height() + 2);
        }
    }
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
    // At its full width whatever the box's texts and the screen's scale: on a screen of
    // doubled scale, twice as many device pixels.
    QVERIFY2(visto.larghezzaImmagine >= schizzo::kLarghezza * visto.dprBox,
             qPrintable(QString::number(visto.larghezzaImmagine)));
    // The labels in the box's own text size, whatever the screen's scale.
    QCOMPARE(visto.caratteri, visto.caratteriBox);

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
