#include "shared/json_codec.h"

#include <array>
#include <charconv>

namespace shared::json_codec {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at `pos`, or 0 when the bytes there are not one.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    std::size_t left = text.size() - pos;
    unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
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
    return 0;
}

// Builds the value tree from parser events and refuses a key that its object already has.
class DomBuilder {
public:
    using number_integer_t = Dom::number_integer_t;
    using number_unsigned_t = Dom::number_unsigned_t;
    using number_float_t = Dom::number_float_t;
    using string_t = Dom::string_t;
    using binary_t = Dom::binary_t;

    explicit DomBuilder(std::string& error)
        : error_(error) { }

    Dom take() { return std::move(root_); }

    bool null() { return add(Dom(nullptr)); }
    bool boolean(bool value) { return add(Dom(value)); }
    bool number_integer(number_integer_t value) { return add(Dom(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Dom(value)); }
    bool number_float(number_float_t value, const string_t&) { return add(Dom(value)); }
    bool string(string_t& value) { return add(Dom(std::move(value))); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Dom::object()); }
    bool start_array(std::size_t) { return open(Dom::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& value) {
        if (stack_.back()->contains(value)) {
            error_ = "duplicate key " + value;
            return false;
        }
        key_ = std::move(value);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
        error_ = exception.what();
        return false;
    }

private:
    // Places a value into the open container (or makes it the root); returns where it lives.
    Dom* place(Dom&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Dom& container = *stack_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        auto [position, inserted] = container.get_ref<Dom::object_t&>().emplace(std::move(key_), std::move(value));
        (void)inserted;
        return &position->second;
    }

    bool add(Dom&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Dom&& container) {
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    std::string& error_;
    Dom root_;
    std::vector<Dom*> stack_;
    std::string key_;
};

} // namespace

void write_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        auto c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x80) {
            std::size_t length = sequence_length(text, pos);
            if (length == 0) {
                out += replacement;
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
    std::array<char, 24> buffer {};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)ec;
    out.append(buffer.data(), end);
}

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

std::optional<Dom> parse(std::string_view text, std::string& error) {
    DomBuilder builder { error };
    // Strict: only white space may follow the value; comments are not JSON.
    if (!Dom::sax_parse(
            text.data(), text.data() + text.size(), &builder, nlohmann::json::input_format_t::json, true, false))
        return std::nullopt;
    return builder.take();
}

bool read_value(const Dom& dom, std::string& value, std::string& error) {
    if (!dom.is_string()) {
        error = "expected a string";
        return false;
    }
    value = dom.get_ref<const std::string&>();
    return true;
}

bool read_value(const Dom& dom, bool& value, std::string& error) {
    if (!dom.is_boolean()) {
        error = "expected true or false";
        return false;
    }
    value = dom.get<bool>();
    return true;
}

bool read_value(const Dom& dom, QUuid& value, std::string& error) {
    std::optional<QUuid> id;
    if (dom.is_string())
        id = parse_uuid(dom.get_ref<const std::string&>());
    if (!id) {
        error = "expected a UUID";
        return false;
    }
    value = *id;
    return true;
}

bool read_value(const Dom& dom, Day& value, std::string& error) {
    std::optional<Day> day;
    if (dom.is_string())
        day = parse_day(dom.get_ref<const std::string&>());
    if (!day) {
        error = "expected a day";
        return false;
    }
    value = *day;
    return true;
}

bool read_value(const Dom& dom, Timestamp& value, std::string& error) {
    std::optional<Timestamp> time;
    if (dom.is_string())
        time = parse_rfc3339(dom.get_ref<const std::string&>());
    if (!time) {
        error = "expected an RFC 3339 timestamp";
        return false;
    }
    value = *time;
    return true;
}

} // namespace shared::json_codec
