#pragma once

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <utility>
#include <vector>

namespace ui {

// Change signals held back until the owner has set every value of a refresh.
template <typename T> class Changes {
public:
    using Signal = void (T::*)();

    // Stores value into field and remembers the signal when the value differs.
    template <typename V, typename U> void assign(V& field, U&& value, Signal signal) {
        if (field == value)
            return;
        field = std::forward<U>(value);
        mark(signal);
    }

    void mark(Signal signal) {
        if (std::find(m_pending.begin(), m_pending.end(), signal) == m_pending.end())
            m_pending.push_back(signal);
    }

    // Emits each remembered signal once, in the order of the first change.
    void emit_all(T* owner) {
        // A slot may set values again; those are collected for the next call.
        auto pending = std::exchange(m_pending, {});
        for (auto signal : pending)
            (owner->*signal)();
    }

    bool empty() const { return m_pending.empty(); }

private:
    std::vector<Signal> m_pending;
};

// The instance QML gets for a global: the one the App registered, else one owned by the engine so
// that components still load with the start values (component tests, previews).
template <typename T> T* singleton(const QPointer<T>& registered, QQmlEngine* engine, QJSEngine* js) {
    if (registered) {
        QJSEngine::setObjectOwnership(registered.data(), QJSEngine::CppOwnership);
        return registered.data();
    }
    QObject* owner = engine ? static_cast<QObject*>(engine) : static_cast<QObject*>(js);
    return new T(owner);
}

} // namespace ui
