// The roadbook job done with RapidJSON, as the yardstick for the benchmark: a DOM parse with
// full precision, the splice of a deviation or an extension, and PrettyWriter with indent 2.
//
//   reference_rapidjson dev ROADBOOK M START FINAL OUT   replace the stretch between notes
//   reference_rapidjson prl ROADBOOK M OUT               add M - 1 points and a final note
//
// The M new points are made here, as a GPX reader would give them. It prints one line: the
// seconds from opening the roadbook to the result written.
#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using rapidjson::Document;
using rapidjson::SizeType;
using rapidjson::Value;

Value point(int i, Document::AllocatorType &a)
{
    Value p(rapidjson::kObjectType);
    p.AddMember("lat", 44.5 + i * 1e-5, a);
    p.AddMember("lon", 7.9 + i * 1e-5, a);
    return p;
}

// The note with this number, or null.
Value *note(Document &doc, std::int64_t num)
{
    for (Value &n : doc["notes"].GetArray()) {
        if (n.HasMember("num") && n["num"].IsInt64() && n["num"].GetInt64() == num)
            return &n;
    }
    return nullptr;
}

bool deviation(Document &doc, int m, std::int64_t startNum, std::int64_t finalNum)
{
    Document::AllocatorType &a = doc.GetAllocator();
    Value *start = note(doc, startNum);
    Value *final = note(doc, finalNum);
    if (!start || !final)
        return false;
    const std::int64_t from = (*start)["idx"].GetInt64();
    const std::int64_t to = (*final)["idx"].GetInt64();
    Value &track = doc["track"];
    Value spliced(rapidjson::kArrayType);
    spliced.Reserve(static_cast<SizeType>(track.Size() - (to - from + 1) + m), a);
    for (SizeType i = 0; i < track.Size(); ++i) {
        if (i == from) {
            for (int k = 0; k < m; ++k)
                spliced.PushBack(point(k, a), a);
        }
        if (i < from || i > to)
            spliced.PushBack(track[i], a);
    }
    track.Swap(spliced);
    const std::int64_t shift = m - (to - from + 1);
    Value notes(rapidjson::kArrayType);
    for (Value &n : doc["notes"].GetArray()) {
        const std::int64_t num = n["num"].GetInt64();
        if (num > startNum && num < finalNum)
            continue;
        if (num == finalNum)
            n["idx"].SetInt64(from + m - 1);
        else if (n["idx"].GetInt64() > to)
            n["idx"].SetInt64(n["idx"].GetInt64() + shift);
        notes.PushBack(n, a);
    }
    doc["notes"].Swap(notes);
    return true;
}

bool extension(Document &doc, int m)
{
    Document::AllocatorType &a = doc.GetAllocator();
    Value &track = doc["track"];
    for (int k = 1; k < m; ++k)
        track.PushBack(point(k, a), a);
    Value &notes = doc["notes"];
    if (notes.Empty())
        return false;
    Value last(notes[notes.Size() - 1], a);
    last["num"].SetInt64(last["num"].GetInt64() + 1);
    last["idx"].SetInt64(track.Size() - 1);
    last["testo"].SetString("");
    notes.PushBack(last, a);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool dev = argc == 7 && std::strcmp(argv[1], "dev") == 0;
    if (!dev && !(argc == 5 && std::strcmp(argv[1], "prl") == 0)) {
        std::fprintf(stderr, "usage: %s dev ROADBOOK M START FINAL OUT | prl ROADBOOK M OUT\n",
                     argv[0]);
        return 2;
    }
    const auto begin = std::chrono::steady_clock::now();
    std::FILE *in = std::fopen(argv[2], "rb");
    if (!in)
        return 1;
    std::vector<char> buffer(1 << 16);
    rapidjson::FileReadStream is(in, buffer.data(), buffer.size());
    Document doc;
    doc.ParseStream<rapidjson::kParseFullPrecisionFlag>(is);
    std::fclose(in);
    if (doc.HasParseError() || !doc.IsObject())
        return 1;
    const int m = std::atoi(argv[3]);
    if (!(dev ? deviation(doc, m, std::atoll(argv[4]), std::atoll(argv[5])) : extension(doc, m)))
        return 1;
    std::FILE *out = std::fopen(argv[dev ? 6 : 4], "wb");
    if (!out)
        return 1;
    rapidjson::FileWriteStream os(out, buffer.data(), buffer.size());
    rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(os);
    writer.SetIndent(' ', 2);
    const bool written = doc.Accept(writer);
    os.Flush();
    if (std::fclose(out) != 0 || !written)
        return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("reference-outcome\t%.6f\n", seconds);
    return 0;
}
