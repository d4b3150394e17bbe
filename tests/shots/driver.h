#pragma once

// The real window and core of the Qt Quick suites' harness, driven from C++ as a person would: the pointer and
// the keys go through the window, and the pages' own functions are called through their meta-objects. (From a
// second QML engine, as a Qt Quick test has, a call of a page's function leaves its closure in the wrong engine,
// and after the window's next garbage collection the page has lost its functions.)

#include "tests/qml_support/harness.h"
#include "tests/sync/server.h"

#include <QPointF>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace ui {
class Account;
class Preferences;
class Store;
class Updater;
} // namespace ui

namespace shots {

class Driver {
public:
    // `fixture`: the database file every shot starts from a copy of.
    Driver(Harness& harness, QString fixture);

    // A fresh core on a copy of the fixture at its clock, in a theme (1 light, 2 dark) and a language (1 English,
    // 2 German), the window at its usual size with every layer closed, the pointer resting on the timeline.
    void start(int theme, int language);

    QQuickWindow& window() const;
    // A page of the window ("today", "focus_page", "plan", "goals") once it exists.
    QObject& page(const char* name);
    // The first visible item with this object name below `under`, or below the window's content.
    QQuickItem& find(const QString& name, QObject* under = nullptr);
    // Every item with this object name below `under`, in the order of the item tree.
    std::vector<QQuickItem*> find_all(const QString& name, QObject* under);

    // Runs a QML function of an object of the window with the arguments converted to its parameter types.
    QVariant call(QObject& object, const char* function, const QVariantList& arguments = {});
    void set(QObject& object, const char* property, const QVariant& value);
    QVariant get(const QObject& object, const char* property) const;

    // The left button and the pointer at a point of an item.
    void press(QQuickItem& item, QPointF at);
    void move(QQuickItem& item, QPointF at);
    void release(QQuickItem& item, QPointF at);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);

    // Lets the event loop run.
    void wait(int ms);
    // Waits until `done` holds; fails the shot after `ms`.
    void until(const std::function<bool()>& done, const char* what, int ms = 5000);

    Harness& harness;
    ui::Store& store;
    ui::Account& account;
    ui::Preferences& preferences;
    ui::Updater& updater;
    // The stand-in sync server on loopback the account pages talk to.
    sync_test::Server server;

private:
    QString m_fixture;
};

// One picture: its name, what brings the window into the state to take, and what undoes anything that would
// outlast the picture (a held mouse button, an updater state); `after` may be empty.
struct Shot {
    const char* name;
    std::function<void(Driver&)> show;
    std::function<void(Driver&)> after = {};
};

// Every picture scripts/shots takes, each in both themes and both languages.
const std::vector<Shot>& table();

} // namespace shots
