/*
 * Tests the C++ objects that QML sees as singletons: whether QML gets the registered instances,
 * whether its calls reach the handlers set in C++ and bring back their results, and when change
 * signals fire. The fixture makes the six objects and an engine, registers the objects before a
 * test loads QML and unregisters them afterwards. Most tests load an inline snippet, act on one
 * side through setters, handlers, models or a QML function, and read the outcome on the other.
 * Values set from C++ are announced by emit_changes, so a test that expects signals calls it after
 * the setters.
 */
#include "ui/about.h"
#include "ui/account.h"
#include "ui/names.h"
#include "ui/preferences.h"
#include "ui/store.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The registered instance belongs to the class and not to an object, so it stays from one test to
// the next until it is replaced. Null for all six undoes the registration.
void register_all(ui::Store* store, ui::Preferences* preferences, ui::Account* account, ui::Updater* updater,
    ui::About* about, ui::Names* names) {
    ui::Store::register_instance(store);
    ui::Preferences::register_instance(preferences);
    ui::Account::register_instance(account);
    ui::Updater::register_instance(updater);
    ui::About::register_instance(about);
    ui::Names::register_instance(names);
}

// The globals as the App holds them: owned by one parent, registered before QML loads.
class Globals : public testing::Test {
protected:
    void SetUp() override {
        register_all(store, preferences, account, updater, about, names);
        // Lets the engine find the module of the snippets in the resources. Not every Qt 6 has
        // this path among its default import paths.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // Runs before the members are destroyed, so that no class keeps a pointer to an object that is
    // deleted together with app.
    void TearDown() override { register_all(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }

    // Compiles a snippet and creates its root object, which the caller owns. On a QML error
    // create() gives null: the expectation reports the error text, but the test goes on, which is
    // why each caller asserts the result before using it. The URL only names the inline source in
    // messages and serves as the base of relative paths.
    std::unique_ptr<QObject> load(const char* qml) {
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    // Declared first and so destroyed last. The six objects below are its children and are deleted
    // with it, by which time the engine, declared last, is already gone together with whatever
    // referred to them.
    std::unique_ptr<QObject> app = std::make_unique<QObject>();
    ui::Store* store = new ui::Store(app.get());
    ui::Preferences* preferences = new ui::Preferences(app.get());
    ui::Account* account = new ui::Account(app.get());
    ui::Updater* updater = new ui::Updater(app.get());
    ui::About* about = new ui::About(app.get());
    ui::Names* names = new ui::Names(app.get());
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
};

// Gives null where the property does not exist or holds no object. A property of a derived type,
// such as the Repeater ones below, converts too.
QObject* object_of(QObject* object, const char* property) {
    return object->property(property).value<QObject*>();
}

// The id is what ties a row to its delegate across a refresh, so the same id with another title
// stands for a changed task and not for a new one.
ui::Task task(const QString& id, const QString& title) {
    ui::Task task;
    task.id = id;
    task.title = title;
    return task;
}

// Qt has no public C++ class for Repeater, so itemAt is called by name. The result stays null if
// the call fails or there is no such row.
QQuickItem* item_at(QObject* repeater, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

TEST_F(Globals, QmlReadsTheInstancesOfTheApp) {
    about->set_version(QStringLiteral("0.18.1"));
    about->emit_changes();
    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            property QtObject store: Store
            property QtObject preferences: Preferences
            property QtObject account: Account
            property QtObject updater: Updater
            property QtObject about: About
            property QtObject names: Names
            property string version: About.version
        }
    )");
    ASSERT_TRUE(object);
    // These compare addresses: QML has to see the very objects of the fixture, not others of the
    // same type that the engine made.
    EXPECT_EQ(object_of(object.get(), "store"), store);
    EXPECT_EQ(object_of(object.get(), "preferences"), preferences);
    EXPECT_EQ(object_of(object.get(), "account"), account);
    EXPECT_EQ(object_of(object.get(), "updater"), updater);
    EXPECT_EQ(object_of(object.get(), "about"), about);
    EXPECT_EQ(object_of(object.get(), "names"), names);
    EXPECT_EQ(object->property("version").toString(), "0.18.1");

    // The engine never owns them: they outlive it.
    object.reset();
    engine.reset();
    // Objects given to deleteLater go only when their event is delivered, and no event loop runs
    // here. Without this line a global that the engine had scheduled for deletion would still be
    // counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A destroyed child leaves its parent's list, so six children mean that all six globals are
    // still there.
    EXPECT_EQ(app->children().size(), 6);
}

TEST_F(Globals, WithoutAnAppQmlSeesTheStartValues) {
    // Has to come before the load: an engine asks for a singleton's instance at its first use and
    // then keeps it.
    register_all(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            property QtObject store: Store
            property bool seconds: Preferences.seconds
            property int language: Preferences.language
            property int theme: Preferences.theme
            property int from: Preferences.timeline_from
            property int to: Preferences.timeline_to
            property int week_start: Preferences.week_start
            property int synced: Account.synced_minutes
            property int sync_state: Account.sync_state
            property int sessions: Account.sessions.count
            property int state: Updater.state
            property string version: About.version
            property var titles: Names.menu_titles
            property int offset: Store.shown_day.offset
            property bool running: Store.running
            property int tasks: Store.tasks.count
            property real now: Store.now
        }
    )");
    ASSERT_TRUE(object);
    // QML still gets a Store, but one of its own, so the values below are those of fresh objects
    // and not of the fixture's.
    EXPECT_NE(object_of(object.get(), "store"), store);
    const std::pair<const char*, QVariant> expected[] = {
        { "seconds", true },
        { "language", 0 },
        { "theme", 0 },
        { "from", 5 },
        { "to", 21 },
        { "week_start", 0 },
        { "synced", -1 },
        { "sync_state", 0 },
        { "sessions", 0 },
        { "state", 0 },
        { "version", QString() },
        { "offset", 0 },
        { "running", false },
        { "tasks", 0 },
        { "now", 0.0 },
    };
    for (const auto& [name, value] : expected) {
        // Names the property in a failure, as the expectation is the same line for every row of
        // the table.
        SCOPED_TRACE(name);
        EXPECT_EQ(object->property(name), value);
    }
    EXPECT_EQ(object->property("titles").toStringList(), QStringList({ "Pause", "Done", "Show Brindlow" }));
}

TEST_F(Globals, CallbacksFromQmlReachTheConnectedHandlersAndReturnTheirValues) {
    ui::Task added;
    int added_day = 0;
    bool added_top = false;
    // The handlers write into locals of this test by reference and stay connected until the
    // fixture is destroyed, so nothing may call them once the body has returned.
    store->handlers.add = [&](const ui::Task& task, int day, bool top) {
        added = task;
        added_day = day;
        added_top = top;
        return QStringLiteral("new-id");
    };
    // The result is in minutes: 9 * 60 + 5 = 545. The trim lets the padded text that QML passes
    // match.
    store->handlers.clock = [](const QString& text) { return text.trimmed() == "9:05" ? 545 : -1; };
    // The third field is the offset, so the 6 that QML passes has to come back as the offset of
    // the date.
    store->handlers.date = [](int day) { return ui::Date { 14, 4, day, 2 }; };
    // The routine is looked up in the plan rows.
    ui::Routine run;
    run.id = QStringLiteral("r1");
    run.title = QStringLiteral("Run");
    run.variants = { "short", "long" };
    ui::Day monday;
    monday.routines = { run };
    // The routine sits in the second day, so the lookup of "r1" has to get past a day without
    // routines.
    store->days()->set(QList<ui::Day> { ui::Day {}, monday });
    QColor saved;
    store->handlers.goal_save
        = [&](const QString&, const QString&, const QString&, const QColor& color) { saved = color; };
    QList<QString> drafted;
    store->handlers.routine_draft = [&](const QList<QString>& variants) { drafted = variants; };
    // One of the two entries is an invalid QVariant. QML has to count it as well, hence the 2
    // expected for blocks.
    store->handlers.markdown = [](const QString&) {
        return QList<QVariant> { QVariant::fromValue(ui::Block { "one", {}, 1, 2 }), QVariant() };
    };
    QString registered;
    account->handlers.register_account = [&](const QString& email, const QString&) { registered = email; };
    // Starts with a text that QML does not pass, so a sign_in that never arrives fails the check
    // at the end.
    QString code = "unset";
    account->handlers.sign_in = [&](const QString&, const QString&, const QString& given) { code = given; };
    int saves = 0;
    preferences->handlers.save = [&] { ++saves; };
    int installs = 0;
    updater->handlers.install = [&] { ++installs; };
    store->set_shown_day(ui::Date { 12, 4, -2, 6 });
    store->emit_changes();

    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            property task draft
            property string added
            property int minutes
            property int offset
            property string title
            property string variant
            property int blocks
            property ui_date shown: Store.shown_day
            property int shown_offset: shown.offset
            function run() {
                draft.title = "Write"
                // Qt 6.4 writes nested value types back only when assigned whole.
                const due = draft.due
                due.offset = 3
                draft.due = due
                added = Store.add(draft, 2, true)
                minutes = Store.clock(" 9:05 ")
                offset = Store.date(6).offset
                const routine = Store.routine("r1")
                title = routine.title
                variant = routine.variants[1]
                Store.goal_save("", "Health", "", "#b8876c")
                Store.routine_draft(["one", "two"])
                blocks = Store.markdown("text").count
                Account.register("me@example.com", "secret")
                Account.sign_in("me@example.com", "secret", "")
                Preferences.save()
                Updater.install()
            }
        }
    )");
    ASSERT_TRUE(object);
    // The object lives in this thread, so the call is direct and all results are in place when it
    // returns.
    QMetaObject::invokeMethod(object.get(), "run");

    EXPECT_EQ(object->property("added").toString(), "new-id");
    EXPECT_EQ(added.title, "Write");
    EXPECT_EQ(added.due.offset, 3);
    EXPECT_EQ(added_day, 2);
    EXPECT_TRUE(added_top);
    EXPECT_EQ(object->property("minutes").toInt(), 545);
    EXPECT_EQ(object->property("shown_offset").toInt(), -2);
    EXPECT_EQ(object->property("offset").toInt(), 6);
    EXPECT_EQ(object->property("title").toString(), "Run");
    EXPECT_EQ(object->property("variant").toString(), "long");
    // QML passed the colour as a string and the drafts as a JavaScript array. Both are converted
    // to the handler's parameter types on the way.
    EXPECT_EQ(saved, QColor("#b8876c"));
    EXPECT_EQ(drafted, QList<QString>({ "one", "two" }));
    EXPECT_EQ(object->property("blocks").toInt(), 2);
    EXPECT_EQ(registered, "me@example.com");
    EXPECT_EQ(code, "");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(installs, 1);
}

// No handler is set here, so the calls without a result must simply return, and the others must
// give a neutral value: -1 for the clock and the indexes, an empty routine for an unknown id, and
// 0 for the offset and the count.
TEST_F(Globals, UnconnectedCallbacksDoNothingAndAnswerNothing) {
    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            property task draft
            property var answers: []
            function run() {
                Store.toggle()
                Store.move(0, 1)
                Store.routine_variant_remove(-1)
                Account.register("a", "b")
                Account.sign_out()
                Updater.dismiss()
                Preferences.save()
                answers = [Store.add(draft, 0, false), Store.clock("9:05"), Store.index_of("x"),
                           Store.goal_index("x"), Store.palette_index("#8c9a7c"), Store.routine("x").title,
                           Store.routine("x").variants.length, Store.date(5).offset, Store.markdown("# x").count]
            }
        }
    )");
    ASSERT_TRUE(object);
    QMetaObject::invokeMethod(object.get(), "run");
    const QVariantList answers = object->property("answers").toList();
    // An assertion and not an expectation, since the loop below uses the same index for both
    // lists. A run that broke off in QML would leave answers empty and the loop would check
    // nothing.
    ASSERT_EQ(answers.size(), 9);
    const QVariantList expected { QString(), -1, -1, -1, -1, QString(), 0, 0, 0 };
    // Compared as text, so it does not matter which number type JavaScript gave back: -1 reads the
    // same as an int and as a double.
    for (int i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers.at(i).toString(), expected.at(i).toString()) << i;
}

TEST_F(Globals, BatchedChangesSignalOnlyAtEmitChangesAndOnlyWhenChanged) {
    // The handler for the task count reads the done count, which is set after it below. If each
    // setter signalled by itself, the handler would run too early and see the old done count. The
    // start value -1 shows that it has not run.
    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            property int done_seen: -1
            property int signals: 0
            property Connections watch: Connections {
                target: Store
                function onTask_count_changed() { done_seen = Store.done_count; ++signals }
            }
        }
    )");
    ASSERT_TRUE(object);
    QSignalSpy tasks(store, &ui::Store::task_count_changed);
    QSignalSpy done(store, &ui::Store::done_count_changed);
    QSignalSpy day(store, &ui::Store::shown_day_changed);

    store->set_task_count(4);
    store->set_done_count(2);
    store->set_shown_day(ui::Date { 1, 0, 0, 0 });
    EXPECT_EQ(tasks.size() + done.size() + day.size(), 0);
    EXPECT_EQ(object->property("signals").toInt(), 0);
    store->emit_changes();
    EXPECT_EQ(tasks.size(), 1);
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(day.size(), 1);
    // The reaction to the first signal already sees the whole refresh.
    EXPECT_EQ(object->property("done_seen").toInt(), 2);

    // 4 is the value already held, so task_count must stay at one signal, while done_count goes
    // from 2 to 3 and gets its second.
    store->set_task_count(4);
    store->set_done_count(3);
    store->emit_changes();
    EXPECT_EQ(tasks.size(), 1);
    EXPECT_EQ(done.size(), 2);

    QSignalSpy minutes(account, &ui::Account::synced_minutes_changed);
    account->set_synced_minutes(5);
    EXPECT_EQ(minutes.size(), 0);
    account->emit_changes();
    EXPECT_EQ(minutes.size(), 1);
    EXPECT_EQ(account->synced_minutes(), 5);
}

// Here nobody calls emit_changes: an assignment in QML has to signal by itself. Both assigned
// values differ from the start values, 0 and true, so one signal is due for each.
TEST_F(Globals, PreferenceWritesFromTheViewsSignalAtOnce) {
    auto object = load(R"(
        import QtQuick
        import Brindlow
        QtObject {
            function pick() { Preferences.theme = 2; Preferences.seconds = false }
        }
    )");
    ASSERT_TRUE(object);
    QSignalSpy theme(preferences, &ui::Preferences::theme_changed);
    QSignalSpy seconds(preferences, &ui::Preferences::seconds_changed);
    QMetaObject::invokeMethod(object.get(), "pick");
    EXPECT_EQ(theme.size(), 1);
    EXPECT_EQ(seconds.size(), 1);
    EXPECT_EQ(preferences->theme(), 2);
    EXPECT_FALSE(preferences->seconds());
}

TEST_F(Globals, DelegatesOfRemainingRowsSurviveARefresh) {
    store->tasks()->set<ui::Task>({ task("a", "A"), task("b", "B"), task("c", "C") });
    store->variants()->set<QString>({ "x", "y" });
    // The task delegate reads the title both as a role of its own and through modelData, because a
    // changed row has to update both. The rows of strings offer their text as modelData.
    auto object = load(R"(
        import QtQuick
        import Brindlow
        Item {
            property Repeater tasks: task_rows
            property Repeater variants: variant_rows
            Repeater {
                id: task_rows
                model: Store.tasks
                delegate: Item {
                    required property string title
                    required property var modelData
                    property string shown: title
                    property string whole: modelData.title
                }
            }
            Repeater {
                id: variant_rows
                model: Store.variants
                delegate: Item {
                    required property string modelData
                    property string shown: modelData
                }
            }
        }
    )");
    ASSERT_TRUE(object);
    QObject* rows = object_of(object.get(), "tasks");
    // A QPointer turns null when its item is destroyed, so a deleted delegate shows up even if a
    // new one were to get the same address.
    QPointer<QQuickItem> b = item_at(rows, 1);
    QPointer<QQuickItem> c = item_at(rows, 2);
    ASSERT_TRUE(b && c);

    // a goes, b changes, d comes.
    store->tasks()->set<ui::Task>({ task("b", "B2"), task("c", "C"), task("d", "D") });
    // Repeater may leave the deletion of a dropped delegate to deleteLater. Delivering those
    // events now keeps a delegate that is about to go from passing as a survivor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(b && c);
    // b has moved from row 1 to row 0 and has a new title, yet keeps its item: rows are matched by
    // id and not by place or content.
    EXPECT_EQ(item_at(rows, 0), b.data());
    EXPECT_EQ(item_at(rows, 1), c.data());
    EXPECT_EQ(b->property("shown").toString(), "B2");
    EXPECT_EQ(b->property("whole").toString(), "B2");
    EXPECT_EQ(item_at(rows, 2)->property("shown").toString(), "D");

    // A reorder moves the delegates with their rows.
    store->tasks()->set<ui::Task>({ task("c", "C"), task("b", "B2"), task("d", "D") });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(b && c);
    EXPECT_EQ(item_at(rows, 0), c.data());
    EXPECT_EQ(item_at(rows, 1), b.data());

    QObject* variants = object_of(object.get(), "variants");
    QPointer<QQuickItem> x = item_at(variants, 0);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->property("shown").toString(), "x");
    // Strings have no id. Row 0 goes from x to x2 and must keep its delegate, so a changed text
    // counts as an update in place, and z adds a third row.
    store->variants()->set<QString>({ "x2", "y", "z" });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(x);
    EXPECT_EQ(item_at(variants, 0), x.data());
    EXPECT_EQ(x->property("shown").toString(), "x2");
    EXPECT_EQ(item_at(variants, 2)->property("shown").toString(), "z");
}

// Stands in for the German translation of the status menu titles.
class German : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "Names") == 0 && qstrcmp(source, "Done") == 0)
            return QStringLiteral("Erledigt");
        // A null string means that this translator has no answer, and Qt then falls back to the
        // source text. This is why "Pause" stays as it is.
        return {};
    }
    // The base class reports empty as long as no translation data is loaded, and this class loads
    // none. Qt sends no language change event when an empty translator is installed.
    bool isEmpty() const override { return false; }
};

TEST_F(Globals, NamesFollowALanguageSwitch) {
    EXPECT_EQ(names->menu_titles(), QList<QString>({ "Pause", "Done", "Show Brindlow" }));
    QSignalSpy titles(names, &ui::Names::menu_titles_changed);
    QSignalSpy revision(names, &ui::Names::revision_changed);
    German german;
    QCoreApplication::installTranslator(&german);
    // Has to run while the translator is installed, since the titles are translated at this point.
    names->retranslate();
    // Done before the checks, so german is no longer in use when it goes out of scope. "Erledigt"
    // is expected even after the removal: the titles are kept from the last retranslate and not
    // translated on each read.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(names->menu_titles(), QList<QString>({ "Pause", "Erledigt", "Show Brindlow" }));
    EXPECT_EQ(names->revision(), 1);
    EXPECT_EQ(titles.size(), 1);
    EXPECT_EQ(revision.size(), 1);
}

} // namespace
