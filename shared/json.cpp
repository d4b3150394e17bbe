/*
 * Writes values as JSON text and supplies the parts of reading that do not depend on a record
 * type. The parser reports events to a `Reading`, which keeps a stack of frames, one for each open
 * object or array. Scalars become members through the `take` overloads, and `refusal` tells why a
 * day or time text was not taken. `Reading` notes such a refusal until the element it belongs to
 * is left out, whereas `fail` ends the whole parse.
 */
#include "shared/json_codec.h"

#include <array>
#include <charconv>

namespace shared::json_codec {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Bytes after the lead of a UTF-8 sequence have the form 10xxxxxx.
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at `pos`, or 0 when the bytes there are not one.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    std::size_t left = text.size() - pos;
    unsigned char lead = byte(0);
    // Leads C0 and C1 are missing because they could only begin overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The length is tested first, so that `byte` does not read past the end of a sequence cut
        // short.
        if (left < 3 || !continuation(byte(1)) || !continuation(byte(2)))
            return 0;
        if (lead == 0xE0 && byte(1) < 0xA0)
            return 0; // overlong
        if (lead == 0xED && byte(1) > 0x9F)
            return 0; // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(byte(1)) || !continuation(byte(2)) || !continuation(byte(3)))
            return 0;
        if (lead == 0xF0 && byte(1) < 0x90)
            return 0; // overlong
        if (lead == 0xF4 && byte(1) > 0x8F)
            return 0; // beyond U+10FFFF
        return 4;
    }
    // Bytes 80 to C1 and F5 to FF begin no sequence.
    return 0;
}

} // namespace

// The output is well-formed UTF-8 whatever bytes come in. A three-byte sequence cut after E2 82
// becomes two replacement characters, one for each byte.
void write_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            std::size_t length = sequence_length(text, pos);
            if (length == 0) {
                out += replacement;
                // Only the bad byte is skipped, so what follows it is still read: C3 41 gives a
                // replacement and then "A".
                ++pos;
            } else {
                out += text.substr(pos, length);
                pos += length;
            }
            continue;
        }
        ++pos;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex_digits[c >> 4];
                out += hex_digits[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void write_value(std::string& out, const std::string& value) {
    write_string(out, value);
}

void write_value(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void write_value(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    std::array<char, 24> buffer {};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    out.append(buffer.data(), end);
}

// Quoted without escaping, as are days and timestamps below; this relies on their texts holding no
// quote, backslash or control character.
void write_value(std::string& out, const QUuid& value) {
    out += '"';
    out += uuid_text(value);
    out += '"';
}

void write_value(std::string& out, Day value) {
    out += '"';
    out += day_text(value);
    out += '"';
}

void write_value(std::string& out, Timestamp value) {
    out += '"';
    out += rfc3339(value);
    out += '"';
}

// Puts the places of the open frames before the reason, outermost first: places "a" and "b" with
// reason "c" give "a: b: c". Returns false so that a handler can pass it on and stop the parser.
bool Reading::fail(const std::string& why) {
    error_.clear();
    for (const auto& frame : frames_) {
        if (auto place = frame->place(); !place.empty())
            error_.append(place).append(": ");
    }
    error_ += why;
    return false;
}

// Keeps only the first refusal until it is taken, and returns true so that parsing goes on. A
// scalar without text leaves the noted value empty.
bool Reading::refuse(const Scalar& scalar, LeftOut::Why why) {
    if (!refused_) {
        refused_ = true;
        refused_key_ = frames_.back()->place();
        refused_value_.clear();
        if (scalar.text)
            write_string(refused_value_, *scalar.text);
        refused_why_ = why;
    }
    return true;
}

void Reading::leave_out(std::string id) {
    // The list is the innermost frame; the key it stands under is its parent's place.
    std::string list = frames_.size() >= 2 ? frames_[frames_.size() - 2]->place() : std::string();
    if (left_out_)
        left_out_->push_back({ std::move(list), std::move(id), refused_key_, refused_value_, refused_why_ });
    // Done even when nobody collects the left-out elements, so that this refusal is not charged to
    // the next one.
    take_refused();
}

bool Reading::end() {
    // The frame closes while still on the stack, so an error it reports includes its own place.
    // Its parent is told only after the pop, and only if closing succeeded; the outermost frame
    // has no parent to tell.
    const bool ended = frames_.back()->end(*this);
    frames_.pop_back();
    return ended && (frames_.empty() || frames_.back()->ended(*this));
}

bool Reading::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
    error_ = exception.what();
    return false;
}

// The message uses the key held in the set, since the argument has been given up to the insertion.
bool Skipped::key(std::string& key, Reading& reading) {
    auto [known, inserted] = keys_.insert(std::move(key));
    return inserted || reading.fail("duplicate key " + *known);
}

// Nested values get a `Skipped` of their own, so duplicate keys are refused at any depth of a
// value that is otherwise ignored.
bool Skipped::object(Reading& reading) {
    return reading.push(std::make_unique<Skipped>());
}

bool Skipped::array(Reading& reading) {
    return reading.push(std::make_unique<Skipped>());
}

bool take(std::string& value, Scalar& scalar) {
    if (scalar.kind != Scalar::Kind::string)
        return false;
    // Moves the text out, so the scalar must not be read for it after success.
    value = std::move(*scalar.text);
    return true;
}

bool take(bool& value, Scalar& scalar) {
    if (scalar.kind != Scalar::Kind::boolean)
        return false;
    value = scalar.boolean;
    return true;
}

namespace {

// A value read from a text with `parse`, when the scalar is a text that reads.
template <class T, class Parse> bool take_parsed(T& value, Scalar& scalar, Parse parse) {
    // On failure both the target and the scalar's text are unchanged, so the text can still be
    // examined and quoted in a refusal.
    if (scalar.kind != Scalar::Kind::string)
        return false;
    auto parsed = parse(*scalar.text);
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}

} // namespace

bool take(QUuid& value, Scalar& scalar) {
    return take_parsed(value, scalar, parse_uuid);
}

bool take(Day& value, Scalar& scalar) {
    return take_parsed(value, scalar, parse_day);
}

bool take(Timestamp& value, Scalar& scalar) {
    return take_parsed(value, scalar, parse_rfc3339);
}

// The pointer only selects the overload. A text always gets a reason, even one that would parse,
// so ask only after `take` has failed; a scalar of another kind gets none.
std::optional<LeftOut::Why> refusal(const Day*, const Scalar& scalar) {
    if (scalar.kind != Scalar::Kind::string)
        return std::nullopt;
    return beyond_representable_day(*scalar.text) ? LeftOut::Why::beyond_years : LeftOut::Why::not_a_day;
}

std::optional<LeftOut::Why> refusal(const Timestamp*, const Scalar& scalar) {
    if (scalar.kind != Scalar::Kind::string)
        return std::nullopt;
    return beyond_representable_rfc3339(*scalar.text) ? LeftOut::Why::beyond_years : LeftOut::Why::not_a_time;
}

// False from a handler ends the parse and is the result here.
bool parse(std::string_view text, Reading& reading) {
    // Strict: only white space may follow the value; comments are not JSON.
    return Dom::sax_parse(
        text.data(), text.data() + text.size(), &reading, nlohmann::json::input_format_t::json, true, false);
}

} // namespace shared::json_codec
