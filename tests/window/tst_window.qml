import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Window"
    when: windowShown

    property task draft
    readonly property var window: Harness.root()

    function init() {
        Harness.restart();
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.showing_menu = false;
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.editing_goal = false;
        w.showing_settings = false;
        // Every page, created on its first visit.
        for (const tab of [4, 3, 2, 1, 0])
            w.tab = tab;
        w.mobile = false;
        w.room = Qt.size(1920, 1080);
        w.width = 1120;
        w.height = 760;
        w.today.selected = 0;
        w.today.placing = false;
        w.today.picking = false;
        w.today.reset();
        Harness.value(w, "plan").selected_routine = -1;
        Harness.value(w, "plan").selected_day = 0;
        Harness.value(w, "plan").reset();
        Harness.value(w, "goals").selected = 0;
        Harness.value(w, "goals").reset();
        w.focus_page.showing_description = false;
        w.focus_tab();
    }

    function add_goal(name: string) {
        Store.goal_save("", name, "", "#8c9a7c");
    }

    // A task of the first goal on today's list.
    function add_task(title: string) {
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        const before = Store.task_count;
        Store.add(test.draft, 0, false);
        compare(Store.task_count, before + 1, "task stored");
    }

    function test_fresh_window() {
        const w = test.window;
        compare(w.tab, 0);
        verify(w.idle);
        verify(!w.compact);
        compare(w.title, "Brindlow");
        compare(w.minimumWidth, 860);
        compare(w.minimumHeight, 600);
        verify(w.today.activeFocus);
        compare(Harness.value(w, "sections")[0].title, "File");
        compare(Harness.value(w, "sections")[4].commands.length, 9);
    }

    // The pages read on their first visit still reach the window with what they ask for.
    function test_page_requests() {
        const w = test.window;
        add_goal("Work");
        test.draft.goal_id = Store.goals.get(0).id;
        w.tab = 3;
        Harness.value(w, "plan").edit_draft(test.draft);
        verify(w.drafting, "the Plan page's draft opens the editor");
        w.drafting = false;
        Harness.value(w, "plan").add_goal();
        compare(w.tab, 4, "the Plan page's new goal goes to Goals");
        compare(Harness.value(w, "goals").count("new_goal"), 1);
        const goal = Store.goals.get(0);
        Harness.value(w, "goals").edit_goal(goal);
        verify(w.editing_goal, "the Goals page's goal opens the goal editor");
        compare(Harness.value(w, "goal").id, goal.id);
        w.editing_goal = false;
    }

    // The window's own minimum stands whatever the pages ask for: a page taller or wider than the content
    // area is left to scroll or cut itself, and the window never grows past its stated limits for it.
    function test_minimum_size_ignores_the_pages() {
        const w = test.window;
        const pages = [w.today, w.focus_page, Harness.value(w, "plan"), Harness.value(w, "goals")];
        for (const page of pages) {
            page.implicitWidth = 1500;
            page.implicitHeight = 1400;
        }
        compare(w.minimumWidth, 860);
        compare(w.minimumHeight, 600);
        compare(w.maximumHeight >= 1400, true, "no maximum below the pages");
        w.width = 860;
        w.height = 600;
        tryCompare(w.contentItem, "width", 860);
        tryCompare(w.contentItem, "height", 600);
        compare(Harness.value(w, "goals").width, 860, "a page is as wide as the window");
        compare(Harness.value(w, "goals").height, 600 - 52, "a page fills the content area below the header");
        w.mobile = true;
        compare(w.minimumWidth, 0);
        compare(w.minimumHeight, 0);
        w.mobile = false;
        for (const page of pages) {
            page.implicitWidth = 0;
            page.implicitHeight = 0;
        }
    }

    // The window opens at 1120 × 760 and keeps to 860 × 600 at least where its screen has the room, and
    // within the screen's room where it has not (a scaled screen of 1920 × 1080 px has 1280 × 720 at 1.5 and
    // 960 × 540 at 2); a shown window keeps its size when the room changes.
    function test_fits_the_screen_data() {
        return [
            { tag: "roomy", room: Qt.size(1920, 1080), size: Qt.size(1120, 760), minimum: Qt.size(860, 600) },
            { tag: "scaled 1.5", room: Qt.size(1280, 720), size: Qt.size(1120, 720), minimum: Qt.size(860, 600) },
            { tag: "scaled 2", room: Qt.size(960, 540), size: Qt.size(960, 540), minimum: Qt.size(860, 540) },
            { tag: "small", room: Qt.size(800, 500), size: Qt.size(800, 500), minimum: Qt.size(800, 500) },
            { tag: "exact", room: Qt.size(1120, 760), size: Qt.size(1120, 760), minimum: Qt.size(860, 600) }
        ];
    }

    function test_fits_the_screen(data) {
        const w = test.window;
        w.visible = false;
        w.room = data.room;
        compare(Qt.size(w.width, w.height), data.size, "first size");
        compare(Qt.size(w.minimumWidth, w.minimumHeight), data.minimum, "minimum");
        w.visible = true;
        tryCompare(w.contentItem, "width", data.size.width);
        tryCompare(w.contentItem, "height", data.size.height);
        w.room = Qt.size(700, 400);
        compare(Qt.size(w.width, w.height), data.size, "a shown window keeps its size");
        compare(Qt.size(w.minimumWidth, w.minimumHeight), Qt.size(700, 400));
    }

    // Availability and titles of the commands per tab, with one goal and two open tasks today.
    function test_commands_data() {
        return [
            { tag: "today", tab: 0, on: [0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 22],
              off: [15, 20, 21], labels: { 8: "Previous Task", 10: "Previous Day", 14: "Start", 22: "Delete" } },
            { tag: "focus", tab: 1, on: [0, 1, 2, 3, 14, 15], off: [8, 9, 10, 11, 12, 13, 16, 17, 18, 22],
              labels: { 14: "Start", 16: "Edit" } },
            { tag: "statistics", tab: 2, on: [0, 10, 11], off: [8, 9, 12, 13, 16, 18, 22],
              labels: { 10: "Previous Period", 11: "Next Period" } },
            { tag: "plan", tab: 3, on: [0, 8, 9, 10, 11, 16], off: [12, 13, 17, 18, 19, 20, 21, 22],
              labels: { 8: "Previous Day", 9: "Next Day", 10: "Previous Recurring Task", 16: "Add" } },
            { tag: "goals", tab: 4, on: [0, 8, 9, 16, 18, 19, 22], off: [10, 11, 12, 13, 17, 20, 21],
              labels: { 8: "Previous Goal", 9: "Next Goal", 22: "Archive", 16: "Edit" } }
        ];
    }

    function test_commands(data) {
        const w = test.window;
        add_goal("Work");
        add_task("One");
        add_task("Two");
        w.today.selected = 0;
        w.tab = data.tab;
        for (const n of data.on)
            verify(w.available(n), "command " + n + " available");
        for (const n of data.off)
            verify(!w.available(n), "command " + n + " unavailable");
        for (const n in data.labels)
            compare(Harness.call(w, "label", [Number(n)]), data.labels[n], "label of " + n);
        compare(Harness.call(w, "label", [2]), "Settings…");
        compare(Harness.call(w, "label", [5]), "Statistics");
    }

    function test_no_goal_new_task_starts_a_goal() {
        const w = test.window;
        verify(w.available(0));
        w.run(0);
        compare(w.tab, 4);
        verify(w.editing_goal);
        verify(!w.adding);
        verify(!w.idle);
        for (let n = 0; n < 23; ++n)
            verify(!w.available(n), "nothing while a layer is open: " + n);
        // The editor has the focus, not the Goals page.
        const layer = findChild(w, "goal_layer");
        verify(layer.item.dialog.activeFocus);
        layer.item.dialog.save("Health");
        verify(!w.editing_goal);
        compare(Harness.value(w, "goals").selected, Store.goal_count - 1);
        verify(Harness.value(w, "goals").activeFocus);
    }

    function test_keys() {
        const w = test.window;
        add_goal("Work");
        keyClick(Qt.Key_3);
        compare(w.tab, 2);
        keyClick(Qt.Key_1);
        compare(w.tab, 0);
        verify(w.today.activeFocus);
        // Shift+N is New Goal, not New Task.
        keyClick(Qt.Key_N, Qt.ShiftModifier);
        verify(w.editing_goal);
        verify(!w.adding);
        w.close_layer("editing_goal");
        w.tab = 0;
        keyClick(Qt.Key_N);
        verify(w.adding);
        verify(!w.idle);
        // With the layer open the tab keys do nothing.
        keyClick(Qt.Key_2);
        compare(w.tab, 0);
        w.close_layer("adding");
        verify(w.today.activeFocus);
        // Ctrl+1 is no command.
        keyClick(Qt.Key_2, Qt.ControlModifier);
        compare(w.tab, 0);
    }

    function test_keys_with_a_text_field_focused() {
        const w = test.window;
        add_goal("Work");
        add_task("One");
        w.today.field.forceActiveFocus();
        keyClick(Qt.Key_N);
        keyClick(Qt.Key_2);
        verify(!w.adding, "typed letters stay in the field");
        compare(w.tab, 0);
        compare(w.today.field.text, "n2");
        // The field leaves Return alone: Edit runs once.
        keyClick(Qt.Key_Return);
        verify(w.drafting);
        compare(w.today.count("edit"), 1);
    }

    function test_action_menu() {
        const w = test.window;
        add_goal("Work");
        keyClick(Qt.Key_F10);
        verify(w.showing_menu);
        verify(!w.idle);
        verify(!w.available(0));
        const layer = findChild(w, "menu_layer");
        const menu = layer.item.children[1];
        verify(menu.activeFocus);
        compare(menu.width, 360);
        // The menu's functions are held in untyped properties: the harness runs them in the window's engine.
        const call = (name, n) => Harness.call(menu, name, [n]);
        verify(call("available", 0), "rows judge without the open menu");
        compare(call("keys", 1), "Shift+N");
        compare(call("keys", 15), "Ctrl+");
        verify(call("return_key", 15) && call("return_key", 16) && !call("return_key", 14));
        compare(call("keys", 22), "Del");
        keyClick(Qt.Key_Up);
        compare(menu.selected, 22);
        keyClick(Qt.Key_Down);
        compare(menu.selected, 0);
        keyClick(Qt.Key_Return);
        verify(!w.showing_menu);
        verify(w.adding, "New Task ran after the menu closed");
        w.close_layer("adding");
        keyClick(Qt.Key_F10);
        keyClick(Qt.Key_Escape);
        verify(!w.showing_menu);
        verify(w.today.activeFocus);
        w.mobile = true;
        w.width = 300;
        w.showing_menu = true;
        tryCompare(findChild(w, "menu_layer").item.children[1], "width", 276);
        mouseClick(w.contentItem, 290, 700);
        verify(!w.showing_menu);
    }

    function test_layers() {
        const w = test.window;
        add_goal("Work");
        w.run(2);
        verify(w.showing_settings);
        compare(w.settings_page, 0);
        const settings = findChild(w, "settings_layer").item;
        compare(settings.dialog_width, 820);
        compare(settings.dialog_height, 696);
        settings.dialog.page = 2;
        compare(w.settings_page, 2);
        // A click on the dimmed area closes it and gives the page the keys again.
        mouseClick(w.contentItem, 20, 300);
        verify(!w.showing_settings);
        verify(w.today.activeFocus);

        add_task("One");
        w.today.selected = 0;
        w.run(17);
        verify(w.completing);
        const completing = findChild(w, "completing_layer").item;
        compare(completing.dialog.first_title, Store.tasks.get(0).title, "the task is there at start-up");
        compare(completing.dialog_width, 480);
        completing.dialog.close();
        verify(!w.completing);

        w.today.reset();
        w.run(16);
        verify(w.drafting);
        const drafting = findChild(w, "drafting_layer").item;
        compare(drafting.dialog_height, 760 - 64, "the editor is capped by the window");
        drafting.dialog.wide = true;
        compare(drafting.dialog_width, 880);
        drafting.dialog.close();
        verify(!w.drafting);
    }

    // The dialog layers are made after the first frame. A key that opens a dialog before they are there builds it
    // at once: the dialog has the keys, and the key typed next reaches it. (While their types are still read:
    // early_dialog_test, in a process of its own.)
    function test_early_key_data() {
        return [
            { tag: "quick add", key: Qt.Key_N, modifiers: Qt.NoModifier, layer: "adding_layer" },
            { tag: "settings", key: Qt.Key_Comma, modifiers: Qt.NoModifier, layer: "settings_layer" },
            { tag: "new goal", key: Qt.Key_N, modifiers: Qt.ShiftModifier, layer: "goal_layer" }
        ];
    }

    function test_early_key(data) {
        const w = test.window;
        add_goal("Work");
        const layers = findChild(w, "dialog_layers");
        // The window as its start leaves it until the first frame.
        w.dialogs_wanted = false;
        compare(layers.status, Loader.Null, "no layers yet");
        // The key's command as the window's key handler runs it: a key sent by the test also runs the event loop,
        // where the next frame would make the layers before the dialog is looked at.
        verify(w.dispatch(data.key, data.modifiers), "the key runs its command");
        compare(layers.status, Loader.Ready, "the layers are there at once");
        // The layers the test took away may linger until the loop runs: the ones shown are searched.
        const layer = findChild(w.contentItem, data.layer);
        verify(layer && layer.item, "the dialog is built at once");
        const dialog = layer.item.dialog;
        verify(dialog.activeFocus, "the dialog has the keys");
        keyClick(Qt.Key_A);
        compare(dialog.typed, "a", "the next key reaches the dialog");
        dialog.close();
        verify(w.idle);
        verify(layers.item, "the layers stay");
    }

    function test_quick_add_places_the_task() {
        const w = test.window;
        add_goal("Work");
        Store.show_day(2);
        w.tab = 2;
        w.run(0);
        const adding = findChild(w, "adding_layer").item;
        compare(adding.dialog.day, 2);
        compare(adding.dialog_width, 600);
        let task_value = Store.focus;
        task_value.goal_id = Store.goals.get(0).id;
        task_value.title = "Later";
        adding.dialog.added(task_value, 3);
        verify(!w.adding);
        compare(w.tab, 0);
        compare(Store.shown_day.offset, 3);
        verify(w.today.placing);
        verify(w.today.pending !== "");
        verify(w.today.activeFocus);
        verify(w.available(22), "Delete stays while placing");
        verify(!w.available(16));
        w.run(22);
        verify(!w.today.placing, "Delete settles the placement first");
    }

    function test_language_switch() {
        const w = test.window;
        Preferences.language = 2;
        Preferences.save();
        compare(Harness.call(w, "label", [0]), "Neue Aufgabe");
        compare(Harness.call(w, "label", [2]), "Einstellungen…");
        compare(w.tab_titles[3], "Planen");
        compare(Harness.value(w, "sections")[0].title, "Ablage");
        compare(w.keys(14), "Leertaste");
        compare(Names.hours(2.25), "2,3 h");
        compare(Names.months_short[2], "Mär");
        Preferences.language = 1;
        Preferences.save();
        compare(Harness.call(w, "label", [0]), "New Task");
        compare(w.tab_titles[4], "Goals");
        compare(Names.hours(2.25), "2.3h");
    }

    function test_theme_switch() {
        const w = test.window;
        Preferences.theme = 2;
        Preferences.save();
        compare(w.color, "#1c1b1a");
        Preferences.theme = 1;
        Preferences.save();
        compare(w.color, "#f4f3f0");
        Preferences.theme = 0;
        Preferences.save();
        compare(w.color, "#f4f3f0", "light while the desktop reports nothing");
    }

    function test_running_clock_shows_focus() {
        const w = test.window;
        add_goal("Work");
        add_task("One");
        w.tab = 3;
        verify(Store.has_focus);
        Store.toggle();
        verify(Store.running);
        compare(w.tab, 1);
        compare(Harness.call(w, "label", [14]), "Pause");
        const on = [];
        for (let n = 0; n < 23; ++n)
            if (w.available(n))
                on.push(n);
        compare(on, [0, 14, 15]);
        w.tab = 0;
        compare(Harness.call(w, "label", [14]), "Start");
        Harness.advance(90);
        Store.toggle();
        verify(!Store.running);
        w.tab = 1;
        compare(Harness.call(w, "label", [14]), "Resume");
    }
}
