#pragma once

// The outcome of an updater step: a value, or the message that says which step failed on what.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace update {

struct Failure {
    std::string message;
};

template <class T> class Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value)) { }
    Result(Failure failure)
        : m_state(std::in_place_index<1>, std::move(failure)) { }

    explicit operator bool() const { return m_state.index() == 0; }
    T& operator*() & { return std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T&& operator*() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }
    const std::string& error() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, Failure> m_state;
};

// A step without a value: none on success, else the message.
using Problem = std::optional<std::string>;

} // namespace update
