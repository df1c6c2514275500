/*
 * Reads a roadbook's file into a document and answers questions about that document without
 * changing it. readDocument gives the parser the file's bytes together with an adapter through
 * which it asks for blocks. Note lookups and number ranges run through walkNotes, whose visitor
 * ends the walk by returning true, and numbers are ordered and matched by compareNumbers.
 * formatDefect inspects `notes` directly, because the walk passes over anything but a non-empty
 * list.
 */
#include "roadbook/roadbook.h"

namespace roadbook {

namespace {

// A roadbook's file as the reader's live text.
class LiveFile final : public json::LiveText
{
public:
    // Shares ownership, so the bytes the parser views stay alive as long as it holds this object.
    explicit LiveFile(std::shared_ptr<const io::FileBytes> file) : file_(std::move(file)) {}
    bool ensure(std::size_t from, std::size_t to) noexcept override
    {
        return file_->ensure(from, to);
    }
    void release(std::size_t from, std::size_t to) noexcept override { file_->release(from, to); }

private:
    std::shared_ptr<const io::FileBytes> file_;
};

} // namespace

std::optional<json::Value> readDocument(std::shared_ptr<const io::FileBytes> file,
                                        json::ParseError *error)
{
    // The view is taken before `file` is moved from; it stays valid because the LiveFile then owns
    // the same object.
    const std::string_view text(file->data(), file->size());
    return json::parseLive(text, std::make_shared<LiveFile>(std::move(file)), error);
}

bool isEmpty(const json::Value &v)
{
    switch (v.type()) {
    case json::Value::Type::Null:
        return true;
    case json::Value::Type::Bool:
        return !v.asBool();
    case json::Value::Type::Integer:
    case json::Value::Type::Double:
        // Compared by value, so 0 and 0.0 are both empty, while NaN equals nothing and is not.
        return compareNumbers(v, json::Value(0)) == json::Order::Equal;
    case json::Value::Type::String:
        return v.asString().empty();
    case json::Value::Type::Array:
    case json::Value::Type::Object:
        return v.size() == 0;
    }
    return false;
}

const json::Value *notes(const json::Value &document)
{
    const json::Value *list = document.find("notes");
    return list && list->isArray() && list->size() > 0 ? list : nullptr;
}

bool trackIsEmpty(const json::Value &document)
{
    const json::Value *track = document.find("track");
    return !track || isEmpty(*track);
}

bool hasNumber(const json::Value *num, const json::Value &number)
{
    return num && compareNumbers(*num, number) == json::Order::Equal;
}

std::optional<json::Value> FoundNote::idx() const
{
    const json::Value *value = note.find("idx");
    if (!value)
        return std::nullopt;
    return *value;
}

std::optional<FoundNote> findNote(const json::Value &document, const json::Value &number)
{
    std::optional<json::Value> found;
    const std::optional<std::size_t> position =
        walkNotes(document, [&](const json::Value &note, const json::Value *num) {
            if (!hasNumber(num, number))
                return false;
            // The note is copied out because the walk's own copy ends with its step.
            found = note;
            return true;
        });
    if (!position)
        return std::nullopt;
    return FoundNote{*position, std::move(*found)};
}

std::optional<std::int64_t> trackIndex(const std::optional<json::Value> &idx, std::size_t size)
{
    std::optional<std::int64_t> i = idx ? idx->asInt64() : std::nullopt;
    // With 5 points 0 to 4 pass; with none nothing does.
    if (!i || *i < 0 || static_cast<std::uint64_t>(*i) >= size)
        return std::nullopt;
    return i;
}

bool isNumbered(const json::Value *num)
{
    return num && num->isNumber();
}

void NumberRange::add(const json::Value *num)
{
    // NaN is not equal even to itself. Kept as the first number, it would be neither above nor
    // below later ones, and the range would never move.
    if (!num || compareNumbers(*num, *num) != json::Order::Equal)
        return; // not a number, or NaN
    if (!lowest || compareNumbers(*num, *lowest) == json::Order::Less)
        lowest = *num;
    if (!highest || compareNumbers(*num, *highest) == json::Order::Greater)
        highest = *num;
    ++count;
}

void NumberRange::merge(const NumberRange &other)
{
    // Summed first, since each add() below raises `count` by one: merging counts 2 and 5 would
    // otherwise leave 4, not 7.
    const std::size_t both = count + other.count;
    add(other.lowest ? &*other.lowest : nullptr);
    add(other.highest ? &*other.highest : nullptr);
    count = both;
}

NumberRange numberRange(const json::Value &document)
{
    NumberRange range;
    walkNotes(document, [&](const json::Value &, const json::Value *num) {
        range.add(num);
        return false;
    });
    return range;
}

NumberRange rangeOf(const std::vector<json::Value> &numbers)
{
    NumberRange range;
    for (const json::Value &n : numbers)
        range.add(&n);
    return range;
}

namespace {

// The forms of "no notes": an empty array, an empty string or an empty object.
bool noNotes(const json::Value &list)
{
    // Narrower than isEmpty: null, false and 0 are defects as `notes`, though formatDefect accepts
    // them as `track`.
    return (list.isArray() || list.isString() || list.isObject()) && isEmpty(list);
}

} // namespace

std::optional<FormatDefect> formatDefect(const json::Value &document)
{
    using Kind = FormatDefect::Kind;
    if (!document.isObject())
        return FormatDefect{Kind::DocumentNotObject, document.type()};
    const json::Value *track = document.find("track");
    if (track && !isEmpty(*track) && !track->isArray())
        return FormatDefect{Kind::TrackNotList, track->type()};
    const json::Value *list = document.find("notes");
    if (list && !list->isArray() && !noNotes(*list))
        return FormatDefect{Kind::NotesNotList, list->type()};
    // Stops at the first note that is not an object, so `position` is the lowest such index.
    for (std::size_t i = 0; list && list->isArray() && i < list->size(); ++i) {
        if (const json::Value::Type type = list->typeAt(i); type != json::Value::Type::Object)
            return FormatDefect{Kind::NoteNotObject, type, i};
    }
    return std::nullopt;
}

} // namespace roadbook
