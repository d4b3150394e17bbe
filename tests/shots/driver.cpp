/*
 * Brings a live Qt Quick window into a known state and then works it by mouse, keys and calls into
 * QML. `start` resets what an earlier picture may have left behind; the other methods find pages
 * and items by name and act on them. Names are looked up at run time, so a wrong one appears as a
 * `std::runtime_error` instead of failing to compile. `start`, `page` and `find` wait through
 * `until`, which keeps the event loop running and throws when time runs out.
 */
#include "tests/shots/driver.h"

#include "tests/shots/fixture.h"
#include "ui/account.h"
#include "ui/preferences.h"
#include "ui/store.h"
#include "ui/updater.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <array>
#include <stdexcept>

namespace shots {

namespace {

// Where the pointer rests: on the Today timeline, beside every dialog.
constexpr QPoint rest_from_corner { 100, 100 };

// Scene coordinates are the window's own, which the QTest mouse functions expect.
QPoint point_in(QQuickItem& item, QPointF at) { return item.mapToScene(at).toPoint(); }

void collect(QObject* object, const QString& name, std::vector<QQuickItem*>& found) {
    // Items hang below their visual parent; a Loader's item and a Repeater's rows only there.
    std::vector<QObject*> children;
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (auto* child : item->childItems())
            children.push_back(child);
    // Items are left out here because their visual parent already leads to them; one whose two
    // parents agree would be found twice.
    for (auto* child : object->children())
        if (!qobject_cast<QQuickItem*>(child))
            children.push_back(child);
    for (auto* child : children) {
        // A match does not end the descent: a parent comes before its descendants, and matches
        // nested in a match are found too.
        if (auto* item = qobject_cast<QQuickItem*>(child); item && child->objectName() == name)
            found.push_back(item);
        collect(child, name, found);
    }
}

} // namespace

Driver::Driver(Harness& harness, QString fixture)
    : harness(harness)
    , store(*ui::Store::create(nullptr, nullptr))
    , account(*ui::Account::create(nullptr, nullptr))
    , preferences(*ui::Preferences::create(nullptr, nullptr))
    , updater(*ui::Updater::create(nullptr, nullptr))
    , m_fixture(std::move(fixture)) { }

void Driver::start(int theme, int language) {
    // The sign-out ends asynchronously, so it is waited for before the core restarts.
    if (account.signed_in()) {
        account.sign_out();
        until([this] { return !account.signed_in(); }, "signed out");
    }
    auto& root = window();
    for (const char* layer : { "showing_menu", "adding", "drafting", "completing", "editing_goal", "showing_settings" })
        set(root, layer, false);
    // The clock is set first, so the core restarts on the fixture's own day.
    harness.set_now(QString::fromLatin1(now));
    harness.restart_from(m_fixture);
    account.dismiss();
    set(preferences, "theme", theme);
    set(preferences, "language", language);
    set(preferences, "week_start", 0);
    preferences.save();

    root.setVisible(true);
    // Undoes the 860 by 600 of the smallest-window pictures.
    root.resize(1120, 760);
    root.requestActivate();
    until([&root] { return root.isActive(); }, "the window is active");
    set(root, "tab", 0);
    auto& today = page("today");
    set(today, "placing", false);
    set(today, "picking", false);
    call(today, "end_drag");
    // Offset 0 is today. The selection set next is a row counted from 0: after the fixture's three
    // finished tasks, `done_count()` is 3, the first open one.
    call(today, "show", { 0 });
    set(today, "selected", store.done_count());
    // Pages not visited yet are made when their tab is first shown.
    if (auto* plan = get(root, "plan").value<QObject*>()) {
        set(*plan, "selected_routine", -1);
        set(*plan, "selected_day", 0);
        call(*plan, "end_drag");
    }
    if (auto* goals = get(root, "goals").value<QObject*>()) {
        set(*goals, "selected", 0);
        call(*goals, "reset");
    }
    if (auto* focus = get(root, "focus_page").value<QObject*>())
        set(*focus, "showing_description", false);
    // The turn is relative, so an offset of -1 is undone by a turn of 1.
    store.statistics_turn(-store.statistics_offset());
    call(root, "focus_tab");
    // At 1120 by 760 this is the point (1020, 660).
    QTest::mouseMove(&root, QPoint(root.width(), root.height()) - rest_from_corner);
}

QQuickWindow& Driver::window() const {
    auto* window = qobject_cast<QQuickWindow*>(harness.root());
    if (!window)
        throw std::runtime_error("there is no window");
    return *window;
}

// Waiting does not open the page: for one not visited yet, the caller sets the tab first, as
// `edit_routine` does before asking for "plan".
QObject& Driver::page(const char* name) {
    auto& root = window();
    until([&] { return get(root, name).value<QObject*>() != nullptr; }, name);
    return *get(root, name).value<QObject*>();
}

QQuickItem& Driver::find(const QString& name, QObject* under) {
    QQuickItem* found = nullptr;
    // Each try walks the tree anew, so an item made or shown during the wait is found.
    // `isVisible()` is also false when a parent is hidden.
    until(
        [&] {
            for (auto* item : find_all(name, under ? under : window().contentItem()))
                if (item->isVisible())
                    return (found = item) != nullptr;
            return false;
        },
        qPrintable(name));
    return *found;
}

// Unlike `find`, this neither waits nor skips hidden items; without a match the result is empty.
std::vector<QQuickItem*> Driver::find_all(const QString& name, QObject* under) {
    std::vector<QQuickItem*> found;
    collect(under, name, found);
    return found;
}

QVariant Driver::call(QObject& object, const char* function, const QVariantList& arguments) {
    const auto* meta = object.metaObject();
    // Inherited methods have the lower indices, so going backwards meets an object's own function
    // before one of its base type.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const auto method = meta->method(i);
        if (method.name() != function || method.parameterCount() != arguments.size())
            continue;
        // Each argument as its parameter's type; a QVariant parameter takes the value as it is.
        QVariantList values = arguments;
        // These hold only pointers, so `values` must outlive the invoke. Slots left empty mark the
        // end of the arguments.
        std::array<QGenericArgument, 10> generic {};
        for (qsizetype k = 0; k < values.size(); ++k) {
            auto& value = values[k];
            const auto type = method.parameterMetaType(static_cast<int>(k));
            if (type.id() == QMetaType::QVariant) {
                generic[static_cast<std::size_t>(k)] = QGenericArgument("QVariant", &value);
                continue;
            }
            // Converts in place, which is why `values` is a copy of the caller's list.
            if (!value.convert(type))
                throw std::runtime_error(std::string("an argument of ") + function + " has the wrong type");
            generic[static_cast<std::size_t>(k)]
                = QGenericArgument(method.parameterTypeName(static_cast<int>(k)).constData(), value.data());
        }
        // The result needs storage of the exact return type before the call. A void function
        // leaves it an invalid QVariant.
        const auto type = method.returnMetaType();
        QVariant result;
        QGenericReturnArgument returned;
        if (type.id() == QMetaType::QVariant) {
            returned = QGenericReturnArgument("QVariant", &result);
        } else if (type.isValid() && type.id() != QMetaType::Void) {
            result = QVariant(type);
            returned = QGenericReturnArgument(method.typeName(), result.data());
        }
        // A direct connection runs the function before `invoke` returns, so the result is there to
        // read and the argument pointers still hold.
        if (!method.invoke(&object, Qt::DirectConnection, returned, generic[0], generic[1], generic[2], generic[3],
                generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]))
            throw std::runtime_error(std::string(function) + " could not be called");
        return result;
    }
    throw std::runtime_error(std::string("no function ") + function);
}

void Driver::set(QObject& object, const char* property, const QVariant& value) {
    // `setProperty` returns false for a name the object does not declare as well as for a value it
    // cannot convert.
    if (!object.setProperty(property, value))
        throw std::runtime_error(std::string("cannot set ") + property);
}

QVariant Driver::get(const QObject& object, const char* property) const {
    const auto value = object.property(property);
    if (!value.isValid())
        throw std::runtime_error(std::string("no property ") + property);
    return value;
}

// The button stays down until `release`, which lets a picture show a drag under way; a click takes
// both calls.
void Driver::press(QQuickItem& item, QPointF at) {
    QTest::mousePress(&window(), Qt::LeftButton, Qt::NoModifier, point_in(item, at));
}

void Driver::move(QQuickItem& item, QPointF at) { QTest::mouseMove(&window(), point_in(item, at)); }

void Driver::release(QQuickItem& item, QPointF at) {
    QTest::mouseRelease(&window(), Qt::LeftButton, Qt::NoModifier, point_in(item, at));
}

void Driver::key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&window(), static_cast<Qt::Key>(key), modifiers);
}

// Meant for plain ASCII, one click per character; `toLatin1()` gives 0 for anything outside
// Latin-1. Line breaks go through `key` with `Qt::Key_Return`.
void Driver::type(const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(&window(), c.toLatin1());
}

void Driver::wait(int ms) { QTest::qWait(ms); }

void Driver::until(const std::function<bool()>& done, const char* what, int ms) {
    // The condition is tested before any waiting, so one that already holds costs no time; `what`
    // serves only the error text.
    if (!QTest::qWaitFor(done, ms))
        throw std::runtime_error(std::string("waited in vain for ") + what);
}

} // namespace shots
