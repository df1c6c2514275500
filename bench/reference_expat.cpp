// One namespace-aware expat parse of a GPX file, as the yardstick for the benchmark: the file
// read whole, parsed in one call, every GPX 1.1 trkpt counted with its lat and lon found.
//
//   reference_expat [--any] GPX
//
// It prints one line: the seconds from opening the file to the end of the parse. It fails
// when the file is not well-formed or has fewer than 2 such points, unless --any is given:
// a refused file is then timed like any other.
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Count {
    long points = 0;
    long coordinates = 0;
};

void XMLCALL start(void *data, const XML_Char *name, const XML_Char **attributes)
{
    if (std::strcmp(name, "http://www.topografix.com/GPX/1/1\ttrkpt") != 0)
        return;
    auto *count = static_cast<Count *>(data);
    ++count->points;
    for (const XML_Char **a = attributes; *a; a += 2) {
        if (std::strcmp(*a, "lat") == 0 || std::strcmp(*a, "lon") == 0)
            ++count->coordinates;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const bool any = argc == 3 && std::strcmp(argv[1], "--any") == 0;
    if (argc != 2 && !any) {
        std::fprintf(stderr, "usage: %s [--any] GPX\n", argv[0]);
        return 2;
    }
    const auto begin = std::chrono::steady_clock::now();
    std::FILE *in = std::fopen(argv[argc - 1], "rb");
    if (!in)
        return 1;
    std::vector<char> text;
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.insert(text.end(), chunk, chunk + n);
    std::fclose(in);
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\t');
    Count count;
    XML_SetUserData(parser, &count);
    XML_SetStartElementHandler(parser, start);
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!any && (!ok || count.points < 2))
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("reference-outcome\t%.6f\n", seconds);
    return 0;
}
