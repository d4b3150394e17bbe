// The decoders of stored and received values: days, timestamps (wire and stored forms), UUIDs, colours and the
// preferences. Each reads the whole input; a value one accepts must be written and read back unchanged, in its own
// form and in the other forms it travels in.

#include "fuzz/fuzz.h"

#include "app/src/color.h"
#include "app/src/database/encoding.h"
#include "app/src/database/manager.h"
#include "shared/values.h"

#include <string>

namespace {

namespace preferences = database::manager::preferences;

template <class T> bool same(const database::Result<T>& read, const T& value) {
    return read && *read == value;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void day(std::string_view text) {
    const auto day = shared::parse_day(text);
    if (!day)
        return;
    fuzz::require(shared::day_text(*day) == text, "a day is read only in the form it is written in");
    fuzz::require(same(database::parse_date(shared::day_text(*day)), *day), "a day reads back from the stored form");
}

// Both forms of a timestamp, whichever one it was read from.
void travels(shared::Timestamp time) {
    fuzz::require(shared::parse_rfc3339(shared::rfc3339(time)) == time, "a timestamp reads back from the wire form");
    fuzz::require(same(database::parse_timestamp(database::timestamp_text(time)), time),
        "a timestamp reads back from the stored form");
    fuzz::require(same(preferences::synced_at(preferences::synced_at_text(time)), time),
        "a time of sync reads back from its stored form");
}

void timestamp(std::string_view text) {
    if (const auto time = shared::parse_rfc3339(text))
        travels(*time);
    if (const auto time = database::parse_timestamp(text))
        travels(*time);
    if (const auto time = preferences::synced_at(text))
        travels(*time);
}

void uuid(std::string_view text) {
    const auto id = shared::parse_uuid(text);
    if (!id)
        return;
    const auto written = shared::uuid_text(*id);
    fuzz::require(written == lower(text), "a UUID is written as read, in lower case");
    fuzz::require(shared::parse_uuid(written) == id, "a UUID reads back");
}

void color(std::string_view text) {
    const QColor color = app::color(text);
    fuzz::require(color.isValid() && color.alpha() == 255, "every colour text gives an opaque colour");
    fuzz::require(app::color(color.name().toStdString()) == color, "a colour reads back from its name");
}

template <class T, class Read> void number(std::string_view text, Read read) {
    const database::Result<T> value = read(text);
    if (value)
        fuzz::require(same(read(std::to_string(*value)), *value), "a stored number reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    day(text);
    timestamp(text);
    uuid(text);
    color(text);
    number<std::int32_t>(text, preferences::number);
    number<std::int64_t>(text, preferences::cursor);
    (void)preferences::flag(text);
    return 0;
}
