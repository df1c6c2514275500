// The GPX selection on any bytes: no crash, the points read never outnumber the selected
// elements, reading coordinates changes neither the verdict nor the count, and the fast
// scanner gives exactly what the full XML parser gives.
#include "mainwindow.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    using L = MainWindow::LettoreXml;
    const MainWindow::SelezioneGpx test = MainWindow::seleziona_trkpt(bytes, false);
    const MainWindow::SelezioneGpx read = MainWindow::seleziona_trkpt(bytes, true);
    const MainWindow::SelezioneGpx full = MainWindow::seleziona_trkpt(bytes, true, L::Completo);
    if (read.valido != full.valido || read.elementi != full.elementi ||
        read.coordinate_illeggibili != full.coordinate_illeggibili ||
        !identical(read.punti, full.punti))
        std::abort();
    if (test.valido != read.valido || test.elementi != read.elementi)
        std::abort();
    if (static_cast<qsizetype>(read.punti.size()) > read.elementi)
        std::abort();
    for (std::size_t i = 0; i < read.punti.size(); ++i) {
        const json::Value &p = read.punti.at(i);
        if (p.size() != 2 || p.keyAt(0) != "lat" || p.keyAt(1) != "lon" ||
            !p.valueAt(0).isDouble() || !p.valueAt(1).isDouble())
            std::abort();
    }
    return 0;
}
