#pragma once

// Storage errors travel as values up to the transaction and its caller.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace database {

// A failed statement, decoding or transaction step, with the storage engine's or decoder's text.
struct Error {
    std::string message;
    // The system's error number where the system refused a step on a path (the message is its text); 0 otherwise.
    int system = 0;
    // The folder or link on the way that `closed_way` refuses, which other users may change; empty otherwise.
    std::string refused;

    bool operator==(const Error&) const = default;
};

// A value of T or the Error that prevented it.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : state(std::in_place_index<0>, std::move(value)) { }
    Result(Error error)
        : state(std::in_place_index<1>, std::move(error)) { }

    // Whether it holds a value; for Result<bool> this is success, not the value.
    explicit operator bool() const { return state.index() == 0; }

    T& value() & { return std::get<0>(state); }
    const T& value() const& { return std::get<0>(state); }
    T&& value() && { return std::get<0>(std::move(state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state); }

private:
    std::variant<T, Error> state;
};

// Success or the Error of the first failing step.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : failure(std::move(error)) { }

    explicit operator bool() const { return !failure; }
    const Error& error() const { return *failure; }

private:
    std::optional<Error> failure;
};

} // namespace database
