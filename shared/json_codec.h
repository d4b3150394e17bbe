#pragma once

// Internal to brindlow_shared: writing and reading records that describe their fields in order.
// A record type R provides, found by argument-dependent lookup,
//   void describe(is<R> auto& record, auto& visit)
// calling visit(key, field) or visit(key, field, Need::defaulted) for each field in written order.
// It may also provide `bool check(const R&)` for rules beyond the field types.

#include "shared/json.h"
#include "shared/values.h"

#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace shared::json_codec {

template <class R, class T>
concept is = std::same_as<std::remove_const_t<R>, T>;

enum class Need { required, defaulted };

using Dom = nlohmann::json;

// A visitor that does nothing; used to tell record types apart.
struct Probe {
    template <class T> void operator()(std::string_view, T&, Need = Need::required) { }
};

template <class R>
concept Record = requires(R& record, Probe& probe) {
    describe(record, probe);
};

template <class T> struct is_optional : std::false_type { };
template <class T> struct is_optional<std::optional<T>> : std::true_type { };

// Records without rules of their own.
template <class R> bool check(const R&) {
    return true;
}

// ---- Writing

void write_string(std::string& out, std::string_view text);
void write_value(std::string& out, const std::string& value);
void write_value(std::string& out, bool value);
void write_value(std::string& out, std::int64_t value);
void write_value(std::string& out, const QUuid& value);
void write_value(std::string& out, Day value);
void write_value(std::string& out, Timestamp value);

template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>) void write_value(std::string& out, T value) {
    write_value(out, static_cast<std::int64_t>(value));
}

template <class T> void write_value(std::string& out, const std::optional<T>& value);
template <class T> void write_value(std::string& out, const std::vector<T>& values);
template <Record R> void write_value(std::string& out, const R& record);

template <class T> void write_value(std::string& out, const std::optional<T>& value) {
    if (value)
        write_value(out, *value);
    else
        out += "null";
}

template <class T> void write_value(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        write_value(out, values[i]);
    }
    out += ']';
}

struct Writer {
    std::string& out;
    bool first = true;

    template <class T> void operator()(std::string_view key, const T& value, Need = Need::required) {
        if (!first)
            out += ',';
        first = false;
        write_string(out, key);
        out += ':';
        write_value(out, value);
    }
};

template <Record R> void write_value(std::string& out, const R& record) {
    out += '{';
    Writer writer { out };
    describe(record, writer);
    out += '}';
}

// ---- Reading

// Parses one JSON value followed only by white space; a key given twice in an object fails.
std::optional<Dom> parse(std::string_view text, std::string& error);

bool read_value(const Dom& dom, std::string& value, std::string& error);
bool read_value(const Dom& dom, bool& value, std::string& error);
bool read_value(const Dom& dom, QUuid& value, std::string& error);
bool read_value(const Dom& dom, Day& value, std::string& error);
bool read_value(const Dom& dom, Timestamp& value, std::string& error);

// Integers only from a number without fraction or exponent that fits the width.
template <std::integral T>
requires(!std::same_as<T, bool>) bool read_value(const Dom& dom, T& value, std::string& error) {
    if (dom.is_number_unsigned()) {
        auto number = dom.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            value = static_cast<T>(number);
            return true;
        }
    } else if (dom.is_number_integer()) {
        auto number = dom.get<std::int64_t>();
        if (number >= std::numeric_limits<T>::min() && number <= std::numeric_limits<T>::max()) {
            value = static_cast<T>(number);
            return true;
        }
    }
    error = "expected an integer of " + std::to_string(sizeof(T) * 8) + " bits";
    return false;
}

template <class T> bool read_value(const Dom& dom, std::optional<T>& value, std::string& error);
template <class T> bool read_value(const Dom& dom, std::vector<T>& values, std::string& error);
template <Record R> bool read_value(const Dom& dom, R& record, std::string& error);

template <class T> bool read_value(const Dom& dom, std::optional<T>& value, std::string& error) {
    if (dom.is_null()) {
        value.reset();
        return true;
    }
    T inner {};
    if (!read_value(dom, inner, error))
        return false;
    value = std::move(inner);
    return true;
}

template <class T> bool read_value(const Dom& dom, std::vector<T>& values, std::string& error) {
    if (!dom.is_array()) {
        error = "expected an array";
        return false;
    }
    values.clear();
    values.reserve(dom.size());
    for (std::size_t i = 0; i < dom.size(); ++i) {
        T element {};
        if (!read_value(dom[i], element, error)) {
            error = "[" + std::to_string(i) + "]: " + error;
            return false;
        }
        values.push_back(std::move(element));
    }
    return true;
}

class Reader {
public:
    Reader(const Dom& object, std::string& error)
        : object_(object)
        , error_(error) { }

    bool ok() const { return ok_; }

    template <class T> void operator()(std::string_view key, T& field, Need need = Need::required) {
        if (!ok_)
            return;
        auto found = object_.find(std::string(key));
        if (found == object_.end()) {
            // Absent optionals are none; absent defaulted fields keep the record's default.
            if constexpr (!is_optional<T>::value) {
                if (need == Need::required)
                    fail(key, "missing");
            }
            return;
        }
        if (!read_value(*found, field, error_))
            fail(key, error_);
    }

private:
    void fail(std::string_view key, const std::string& why) {
        ok_ = false;
        error_ = std::string(key) + ": " + why;
    }

    const Dom& object_;
    std::string& error_;
    bool ok_ = true;
};

template <Record R> bool read_value(const Dom& dom, R& record, std::string& error) {
    if (!dom.is_object()) {
        error = "expected an object";
        return false;
    }
    Reader reader { dom, error };
    describe(record, reader);
    if (!reader.ok())
        return false;
    if (!check(record)) {
        error = "value out of range";
        return false;
    }
    return true;
}

template <class T> std::optional<T> read(std::string_view text, std::string* error) {
    std::string problem;
    try {
        auto dom = parse(text, problem);
        if (dom) {
            T value {};
            if (read_value(*dom, value, problem))
                return value;
        }
    } catch (const std::exception& exception) {
        problem = exception.what();
    }
    if (error)
        *error = problem;
    return std::nullopt;
}

} // namespace shared::json_codec

namespace shared {

// Instantiated for each record type next to its description.
template <class T> std::optional<T> from_json(std::string_view text, std::string* error) {
    return json_codec::read<T>(text, error);
}

} // namespace shared

// Defines the writer and instantiates the reader of one record type (in namespace shared).
#define BRINDLOW_JSON_RECORD(Type)                                                                                     \
    void write_json(std::string& out, const Type& record) {                                                            \
        json_codec::write_value(out, record);                                                                          \
    }                                                                                                                  \
    template std::optional<Type> from_json<Type>(std::string_view, std::string*);
