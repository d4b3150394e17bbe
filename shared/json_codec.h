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
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
//
// The parser's events fill the record as they come, without a tree of the whole text in between: each object or
// array being read is a frame on a stack, and a value goes to the current place of the innermost frame.

// One value without parts, as the parser reports it.
struct Scalar {
    enum class Kind { null, boolean, integer, unsigned_integer, floating, string };
    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    std::string* text = nullptr; // the parser's buffer: taken by moving
};

class Reading;

// An object or array being read.
class Frame {
public:
    virtual ~Frame() = default;
    // The key of an object's next value.
    virtual bool key(std::string& key, Reading& reading) = 0;
    virtual bool scalar(Scalar& value, Reading& reading) = 0;
    // An object or array starts at the current place.
    virtual bool object(Reading& reading) = 0;
    virtual bool array(Reading& reading) = 0;
    // The frame's own object or array ends.
    virtual bool end(Reading&) { return true; }
    // An object or array inside this frame's current place has ended.
    virtual bool ended(Reading&) { return true; }
    // The current place for an error: a key, "[index]", or nothing.
    virtual std::string place() const { return {}; }
};

// The parser's event handler: strict JSON, and a key given twice in an object fails at any depth.
class Reading {
public:
    using number_integer_t = Dom::number_integer_t;
    using number_unsigned_t = Dom::number_unsigned_t;
    using number_float_t = Dom::number_float_t;
    using string_t = Dom::string_t;
    using binary_t = Dom::binary_t;

    explicit Reading(std::string& error, std::vector<LeftOut>* left_out = nullptr)
        : error_(error)
        , left_out_(left_out) { }

    bool push(std::unique_ptr<Frame> frame) {
        frames_.push_back(std::move(frame));
        return true;
    }
    // Keeps `why` after the places of every open frame; false, which stops the parser.
    bool fail(const std::string& why);
    // A day or time text that names none the program can hold: the record of a list that holds it is left out, and
    // the rest is read on. True, which goes on.
    bool refuse(const Scalar& scalar, LeftOut::Why why);
    // Whether a value was refused since the last call; clears it.
    bool refused() const { return refused_; }
    bool take_refused() {
        refused_key_.clear();
        refused_value_.clear();
        return std::exchange(refused_, false);
    }
    // Leaves the record with this id out, for the first value refused in it; clears the refusal.
    void leave_out(std::string id);

    bool null() { return scalar({ Scalar::Kind::null }); }
    bool boolean(bool value) { return scalar({ .kind = Scalar::Kind::boolean, .boolean = value }); }
    bool number_integer(number_integer_t value) { return scalar({ .kind = Scalar::Kind::integer, .integer = value }); }
    bool number_unsigned(number_unsigned_t value) {
        return scalar({ .kind = Scalar::Kind::unsigned_integer, .unsigned_integer = value });
    }
    bool number_float(number_float_t, const string_t&) { return scalar({ Scalar::Kind::floating }); }
    bool string(string_t& value) { return scalar({ .kind = Scalar::Kind::string, .text = &value }); }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return frames_.back()->object(*this); }
    bool start_array(std::size_t) { return frames_.back()->array(*this); }
    bool key(string_t& value) { return frames_.back()->key(value, *this); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception);

private:
    bool scalar(Scalar value) { return frames_.back()->scalar(value, *this); }
    bool end();

    std::string& error_;
    std::vector<LeftOut>* left_out_;
    std::vector<std::unique_ptr<Frame>> frames_;
    bool refused_ = false;
    std::string refused_key_;
    std::string refused_value_;
    LeftOut::Why refused_why_ = LeftOut::Why::beyond_years;
};

// An object or array whose values are not read; its objects still may not repeat a key.
class Skipped : public Frame {
public:
    bool key(std::string& key, Reading& reading) override;
    bool scalar(Scalar&, Reading&) override { return true; }
    bool object(Reading& reading) override;
    bool array(Reading& reading) override;

private:
    std::set<std::string> keys_;
};

// Reading one value of each type: `take` stores a scalar of the right kind and `expected` names the kind.
bool take(std::string& value, Scalar& scalar);
bool take(bool& value, Scalar& scalar);
bool take(QUuid& value, Scalar& scalar);
bool take(Day& value, Scalar& scalar);
bool take(Timestamp& value, Scalar& scalar);
inline std::string expected(const std::string*) {
    return "expected a string";
}
inline std::string expected(const bool*) {
    return "expected true or false";
}
inline std::string expected(const QUuid*) {
    return "expected a UUID";
}
inline std::string expected(const Day*) {
    return "expected a day";
}
inline std::string expected(const Timestamp*) {
    return "expected an RFC 3339 timestamp";
}
// Why a scalar that `take` refused is refused alone: a text where a day or time belongs. None: it fails the text.
template <class T> std::optional<LeftOut::Why> refusal(const T*, const Scalar&) {
    return std::nullopt;
}
std::optional<LeftOut::Why> refusal(const Day*, const Scalar& scalar);
std::optional<LeftOut::Why> refusal(const Timestamp*, const Scalar& scalar);

// Integers only from a number without fraction or exponent that fits the width.
template <std::integral T>
requires(!std::same_as<T, bool>) bool take(T& value, Scalar& scalar) {
    if (scalar.kind == Scalar::Kind::unsigned_integer) {
        if (scalar.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return false;
        value = static_cast<T>(scalar.unsigned_integer);
        return true;
    }
    if (scalar.kind == Scalar::Kind::integer) {
        if (scalar.integer < std::numeric_limits<T>::min() || scalar.integer > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(scalar.integer);
        return true;
    }
    return false;
}
template <std::integral T>
requires(!std::same_as<T, bool>) std::string expected(const T*) {
    return "expected an integer of " + std::to_string(sizeof(T) * 8) + " bits";
}

// How a value of type T is read from each kind of event; a scalar type by default.
template <class T> struct Value {
    static bool scalar(T& value, Scalar& scalar, Reading& reading) {
        if (take(value, scalar))
            return true;
        if (const auto why = refusal(&value, scalar))
            return reading.refuse(scalar, *why);
        return reading.fail(expected(&value));
    }
    static bool object(T& value, Reading& reading) { return reading.fail(expected(&value)); }
    static bool array(T& value, Reading& reading) { return reading.fail(expected(&value)); }
};

template <class T> struct Value<std::optional<T>> {
    static bool scalar(std::optional<T>& value, Scalar& scalar, Reading& reading) {
        if (scalar.kind == Scalar::Kind::null) {
            value.reset();
            return true;
        }
        return Value<T>::scalar(value.emplace(), scalar, reading);
    }
    static bool object(std::optional<T>& value, Reading& reading) { return Value<T>::object(value.emplace(), reading); }
    static bool array(std::optional<T>& value, Reading& reading) { return Value<T>::array(value.emplace(), reading); }
};

template <class T> class List : public Frame {
public:
    explicit List(std::vector<T>& values)
        : values_(values) { }
    bool key(std::string&, Reading&) override { return false; }
    bool scalar(Scalar& value, Reading& reading) override {
        return Value<T>::scalar(values_.emplace_back(), value, reading);
    }
    bool object(Reading& reading) override { return Value<T>::object(values_.emplace_back(), reading); }
    bool array(Reading& reading) override { return Value<T>::array(values_.emplace_back(), reading); }
    // A record that holds a value the program cannot hold is left out of the list; only that one, and it is told.
    bool ended(Reading& reading) override {
        if constexpr (Record<T>) {
            if (!values_.empty() && reading.refused()) {
                std::string id;
                if constexpr (requires { values_.back().id; })
                    id = uuid_text(values_.back().id);
                reading.leave_out(std::move(id));
                values_.pop_back();
            }
        }
        return true;
    }
    std::string place() const override { return "[" + std::to_string(values_.size() - 1) + "]"; }

private:
    std::vector<T>& values_;
};

template <class T> struct Value<std::vector<T>> {
    static bool scalar(std::vector<T>&, Scalar&, Reading& reading) { return reading.fail("expected an array"); }
    static bool object(std::vector<T>&, Reading& reading) { return reading.fail("expected an array"); }
    static bool array(std::vector<T>& values, Reading& reading) {
        values.clear();
        return reading.push(std::make_unique<List<T>>(values));
    }
};

// A record's fields by their keys: each at most once, every required one in the end, and the record's own rules.
template <Record R> class Fields : public Frame {
public:
    explicit Fields(R& record)
        : record_(record) { }

    bool key(std::string& key, Reading& reading) override {
        field_ = -1;
        int index = 0;
        auto find = [&](std::string_view name, auto&, Need = Need::required) {
            if (field_ < 0 && name == key) {
                field_ = index;
                place_ = name;
            }
            ++index;
        };
        describe(record_, find);
        if (field_ >= 0) {
            const auto bit = std::uint64_t { 1 } << field_;
            if (seen_ & bit)
                return reading.fail("duplicate key " + key);
            seen_ |= bit;
            return true;
        }
        auto [unknown, inserted] = unknown_.insert(std::move(key));
        place_ = *unknown;
        return inserted || reading.fail("duplicate key " + *unknown);
    }

    bool scalar(Scalar& value, Reading& reading) override {
        if (field_ < 0)
            return true;
        return with_field([&]<class F>(F& field) { return Value<F>::scalar(field, value, reading); });
    }
    bool object(Reading& reading) override {
        if (field_ < 0)
            return reading.push(std::make_unique<Skipped>());
        return with_field([&]<class F>(F& field) { return Value<F>::object(field, reading); });
    }
    bool array(Reading& reading) override {
        if (field_ < 0)
            return reading.push(std::make_unique<Skipped>());
        return with_field([&]<class F>(F& field) { return Value<F>::array(field, reading); });
    }

    bool end(Reading& reading) override {
        // Absent optionals are none; absent defaulted fields keep the record's default.
        std::string_view missing;
        int index = 0;
        auto first_missing = [&]<class F>(std::string_view name, F&, Need need = Need::required) {
            if (!is_optional<F>::value && need == Need::required && !(seen_ >> index & 1) && missing.empty())
                missing = name;
            ++index;
        };
        describe(record_, first_missing);
        if (!missing.empty()) {
            place_ = missing;
            return reading.fail("missing");
        }
        place_ = {};
        return check(record_) || reading.fail("value out of range");
    }

    std::string place() const override { return std::string(place_); }

private:
    template <class Op> bool with_field(Op op) {
        bool result = true;
        int index = 0;
        auto at_field = [&](std::string_view, auto& field, Need = Need::required) {
            if (index++ == field_)
                result = op(field);
        };
        describe(record_, at_field);
        return result;
    }

    R& record_;
    // The field the next value goes to, by its order in the description; -1 for a key outside the record.
    int field_ = -1;
    std::uint64_t seen_ = 0;
    std::set<std::string> unknown_;
    std::string_view place_;
};

template <Record R> struct Value<R> {
    static bool scalar(R&, Scalar&, Reading& reading) { return reading.fail("expected an object"); }
    static bool object(R& record, Reading& reading) { return reading.push(std::make_unique<Fields<R>>(record)); }
    static bool array(R&, Reading& reading) { return reading.fail("expected an object"); }
};

// The whole text: one value of type T.
template <class T> class Root : public Frame {
public:
    explicit Root(T& value)
        : value_(value) { }
    bool key(std::string&, Reading&) override { return false; }
    bool scalar(Scalar& value, Reading& reading) override { return Value<T>::scalar(value_, value, reading); }
    bool object(Reading& reading) override { return Value<T>::object(value_, reading); }
    bool array(Reading& reading) override { return Value<T>::array(value_, reading); }

private:
    T& value_;
};

// Parses the text as one value of type T followed only by white space.
bool parse(std::string_view text, Reading& reading);

template <class T> std::optional<T> read(std::string_view text, std::string* error, std::vector<LeftOut>* left_out) {
    std::string problem;
    if (left_out)
        left_out->clear();
    try {
        T value {};
        Reading reading { problem, left_out };
        reading.push(std::make_unique<Root<T>>(value));
        // A refused value outside any list's record refuses the whole text.
        if (parse(text, reading)) {
            if (!reading.take_refused())
                return value;
            problem = "value beyond the representable years";
        }
    } catch (const std::exception& exception) {
        problem = exception.what();
    }
    if (error)
        *error = problem;
    // Nothing of a text that fails is used.
    if (left_out)
        left_out->clear();
    return std::nullopt;
}

} // namespace shared::json_codec

namespace shared {

// Instantiated for each record type next to its description.
template <class T>
std::optional<T> from_json(std::string_view text, std::string* error, std::vector<LeftOut>* left_out) {
    return json_codec::read<T>(text, error, left_out);
}

} // namespace shared

// Defines the writer and instantiates the reader of one record type (in namespace shared).
#define BRINDLOW_JSON_RECORD(Type)                                                                                     \
    void write_json(std::string& out, const Type& record) {                                                            \
        json_codec::write_value(out, record);                                                                          \
    }                                                                                                                  \
    template std::optional<Type> from_json<Type>(std::string_view, std::string*, std::vector<LeftOut>*);
