import QtQuick
import QtTest
import Brindlow

// The settings popup in the real window, its Appearance and About pages, and the preferences they
// save across a restart of the core.
TestCase {
    id: test

    name: "Settings"
    when: windowShown

    readonly property var window: Harness.root()

    function defaults() {
        Preferences.theme = 0;
        Preferences.language = 1;
        Preferences.week_start = 0;
        Preferences.timeline_from = 5;
        Preferences.timeline_to = 21;
        Preferences.seconds = true;
    }

    function init() {
        const w = test.window;
        w.showing_settings = false;
        Harness.restart();
        test.defaults();
        Preferences.save();
        Harness.take_opened();
        w.visible = true;
        w.width = 1120;
        w.height = 760;
        w.tab = 0;
        w.requestActivate();
        tryVerify(() => w.active);
    }

    function cleanup() {
        test.window.showing_settings = false;
        test.window.mobile = false;
    }

    function open(page: int): var {
        const w = test.window;
        w.open_settings(0);
        const popup = findChild(w, "settings_layer").item.dialog;
        verify(popup);
        popup.page = page;
        return popup;
    }

    function click_tab(tabs, index: int) {
        // What a click on the tab does (Tabs writes its current index).
        tabs.current = index;
    }

    function tab_labels(tabs): var {
        const labels = [];
        for (let i = 0; i < tabs.tabs.length; ++i)
            labels.push(tabs.tabs[i]);
        return labels;
    }

    // Drops the running values and starts the core again on the same database.
    function reopen() {
        test.window.showing_settings = false;
        test.defaults();
        Harness.reopen();
    }

    function test_popup() {
        const w = test.window;
        w.settings_page = 2;
        w.run(2);
        verify(w.showing_settings);
        const popup = findChild(w, "settings_layer").item.dialog;
        compare(popup.page, 0, "always opens on the account tab");
        verify(popup.activeFocus);
        verify(popup.shown.hasOwnProperty("signing_in"), "signed out, the account tab shows the sign-in page");
        popup.page = 1;
        compare(w.settings_page, 1);
        const appearance = popup.shown;
        verify(appearance.hasOwnProperty("toggle_seconds"));
        popup.page = 2;
        verify(popup.shown.hasOwnProperty("minimum_width"));
        const body = findChild(popup, "settings_body");
        compare(body.contentWidth, Math.max(body.width, popup.shown.minimum_width + 64), "the page's minimum width counts");
        compare(body.contentHeight, Math.max(body.height, popup.shown.implicitHeight + 8 + 32));
        popup.page = 1;
        verify(popup.shown !== appearance, "each showing is a fresh page");
        popup.page = 7;
        compare(popup.shown, null);
        popup.page = 1;
        // Clicks on the card stay there; a click beside it closes.
        mouseClick(popup, popup.width / 2, 10);
        mouseClick(popup, 8, popup.height - 8);
        verify(w.showing_settings);
        verify(popup.activeFocus);
        mouseClick(w.contentItem, 10, 300);
        verify(!w.showing_settings);
    }

    // The body's bars show only in a direction the page does not fit, and dragging or clicking them scrolls.
    function test_scroll_bars() {
        const w = test.window;
        w.mobile = true;
        w.height = 400;
        const popup = test.open(1);
        const body = findChild(popup, "settings_body");
        const vertical = findChild(popup, "settings_vertical");
        const horizontal = findChild(popup, "settings_horizontal");
        tryVerify(() => body.contentHeight > body.height, 1000, "the Appearance page is taller than a short body");
        verify(vertical.visible);
        verify(!horizontal.visible, "the page fits the width");
        const thumb = findChild(vertical, "thumb");
        compare(vertical.width, 10);
        compare(thumb.width, 6, "a 6 px thumb inset by 2 px");
        compare(thumb.opacity, 0.75);
        compare(body.contentY, 0);
        mouseWheel(vertical, vertical.width / 2, vertical.height / 2, 0, -120);
        tryVerify(() => body.contentY > 0, 1000, "the wheel over a bar scrolls the body");
        body.contentY = 0;
        const from = vertical.mapFromItem(thumb, thumb.width / 2, thumb.height / 2);
        mouseDrag(vertical, from.x, from.y, 0, 40);
        verify(body.contentY > 0, "dragging the thumb scrolls");
        fuzzyCompare(thumb.y, 2 + 40, 1, "the thumb follows the pointer");
        const dragged = body.contentY;
        mouseClick(vertical, vertical.width / 2, vertical.height - 4);
        tryVerify(() => body.contentY > dragged, 1000, "a press below the thumb moves it there");
        compare(thumb.y + thumb.height, vertical.height - 2, "to the end, at most");
        compare(body.contentY, body.contentHeight - body.height);
        // A card narrower than the About page's minimum width scrolls sideways too.
        popup.page = 2;
        w.width = 150;
        tryVerify(() => horizontal.visible, 1000);
        compare(horizontal.height, 10);
        compare(vertical.height, body.height - 10, "the bars keep clear of each other");
    }

    function test_escape_data() {
        return [
            { tag: "plain", modifiers: Qt.NoModifier }, { tag: "shift", modifiers: Qt.ShiftModifier },
            { tag: "control", modifiers: Qt.ControlModifier }, { tag: "alt", modifiers: Qt.AltModifier },
            { tag: "meta", modifiers: Qt.MetaModifier }
        ];
    }

    function test_escape(data) {
        const popup = open(1);
        popup.forceActiveFocus();
        keyClick(Qt.Key_A);
        verify(test.window.showing_settings, "other keys pass");
        keyClick(Qt.Key_Escape, data.modifiers);
        verify(!test.window.showing_settings);
    }

    function test_tabs_and_switch() {
        const popup = open(1);
        const page = popup.shown;
        click_tab(findChild(page, "theme_tabs"), 2);
        compare(Preferences.theme, 2);
        compare(test.window.color, "#1c1b1a", "the window takes the theme at once");
        click_tab(findChild(page, "week_tabs"), 1);
        compare(Preferences.week_start, 1);
        compare(Store.week.stats[0].label, 6, "the core already counts weeks from Sunday");
        click_tab(findChild(page, "language_tabs"), 2);
        compare(Preferences.language, 2);
        compare(Names.hours(2.5), "2,5 h", "saved and applied");
        compare(tab_labels(findChild(page, "theme_tabs")), ["System", "Hell", "Dunkel"]);
        compare(tab_labels(findChild(popup, "settings_tabs")), ["Konto", "Erscheinungsbild", "Über"]);
        const knob = findChild(page, "seconds_knob");
        mouseClick(findChild(page, "seconds_switch"));
        compare(Preferences.seconds, false);
        tryCompare(knob, "x", 3);
        mouseClick(findChild(page, "seconds_switch"));
        compare(Preferences.seconds, true);
        tryCompare(knob, "x", 19);
        click_tab(findChild(page, "language_tabs"), 1);
        compare(Names.hours(2.5), "2.5h");
    }

    function test_steppers_data() {
        // button: 0 from −, 1 from +, 2 to −, 3 to +
        return [
            { tag: "start values", from: 5, to: 21, button: -1, shown: ["05:00", "21:00"], result: [5, 21] },
            { tag: "from down", from: 5, to: 21, button: 0, shown: ["04:00", "21:00"], result: [4, 21] },
            { tag: "from down at 0", from: 0, to: 21, button: 0, shown: ["00:00", "21:00"], result: [0, 21] },
            { tag: "to up at 24", from: 5, to: 24, button: 3, shown: ["05:00", "24:00"], result: [5, 24] },
            { tag: "from up at to − 1", from: 8, to: 9, button: 1, shown: ["08:00", "09:00"], result: [8, 9] },
            { tag: "to down at from + 1", from: 8, to: 9, button: 2, shown: ["08:00", "09:00"], result: [8, 9] },
            // Stored values are stepped as they are, not brought into the day or put in order first.
            { tag: "equal, from up", from: 10, to: 10, button: 1, shown: ["09:00", "10:00"], result: [9, 10] },
            { tag: "equal, to down", from: 10, to: 10, button: 2, shown: ["10:00", "11:00"], result: [10, 11] },
            { tag: "reversed, from down", from: 12, to: 8, button: 0, shown: ["11:00", "08:00"], result: [11, 8] },
            { tag: "reversed, to up", from: 12, to: 8, button: 3, shown: ["12:00", "09:00"], result: [12, 9] },
            { tag: "out of the day", from: -3, to: 30, button: -1, shown: ["0-3:00", "30:00"], result: [-3, 30] },
            { tag: "out of the day, from down", from: -3, to: 30, button: 0, shown: ["00:00", "30:00"],
              result: [0, 30] },
            { tag: "out of the day, from up", from: -3, to: 30, button: 1, shown: ["0-2:00", "30:00"],
              result: [-2, 30] },
            { tag: "out of the day, to up", from: -3, to: 30, button: 3, shown: ["0-3:00", "24:00"], result: [-3, 24] },
            { tag: "above the day, to down", from: 40, to: 50, button: 2, shown: ["40:00", "49:00"], result: [40, 49] }
        ];
    }

    function test_steppers(data) {
        Preferences.timeline_from = data.from;
        Preferences.timeline_to = data.to;
        // Unsaved, so a save by the click shows in the reopened core.
        Preferences.seconds = false;
        const page = open(1).shown;
        const steppers = [findChild(page, "from_stepper"), findChild(page, "to_stepper")];
        if (data.button >= 0) {
            const stepper = steppers[data.button >> 1];
            mouseClick(stepper, (data.button & 1) ? stepper.width - 14 : 14, 14);
        }
        compare([Preferences.timeline_from, Preferences.timeline_to], data.result);
        compare(steppers.map(s => s.text), data.shown);
        reopen();
        if (data.button >= 0) {
            compare([Preferences.timeline_from, Preferences.timeline_to], data.result, "saved on every click");
            compare(Preferences.seconds, false);
        } else {
            compare(Preferences.seconds, true, "nothing saved without a click");
        }
    }

    function test_selected_tab_does_not_save() {
        Preferences.seconds = false;
        const page = open(1).shown;
        click_tab(findChild(page, "theme_tabs"), 0);
        compare(Preferences.theme, 0);
        reopen();
        compare(Preferences.seconds, true);
    }

    function test_preferences_survive_a_restart() {
        const page = open(1).shown;
        click_tab(findChild(page, "theme_tabs"), 1);
        click_tab(findChild(page, "language_tabs"), 2);
        click_tab(findChild(page, "week_tabs"), 1);
        mouseClick(findChild(page, "from_stepper"), findChild(page, "from_stepper").width - 14, 14);
        mouseClick(findChild(page, "to_stepper"), 14, 14);
        mouseClick(findChild(page, "seconds_switch"));
        reopen();
        compare([Preferences.theme, Preferences.language, Preferences.week_start, Preferences.timeline_from,
                 Preferences.timeline_to, Preferences.seconds], [1, 2, 1, 6, 20, false]);
        compare(Names.hours(1.5), "1,5 h", "the stored language is chosen at start");
        compare(test.window.color, "#f4f3f0");
        const again = open(1).shown;
        compare(findChild(again, "from_stepper").text, "06:00");
        compare(findChild(again, "heading").text, "Erscheinungsbild");
        test.window.showing_settings = false;
        Preferences.language = 1;
        Preferences.save();
    }

    function test_about() {
        const page = open(2).shown;
        compare(findChild(page, "version").text, "Version 0.18.1");
        const chips = [];
        const collect = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.address !== undefined)
                    chips.push(child);
                collect(child);
            }
        };
        collect(page);
        compare(chips.map(c => c.text), ["brindlow.app", "brindlow.app/privacy", "GitHub", "Open an issue"]);
        for (const chip of chips)
            mouseClick(chip);
        compare(Harness.take_opened(), ["https://brindlow.app/", "https://brindlow.app/privacy/",
                                        "https://github.com/brindlow/brindlow",
                                        "https://github.com/brindlow/brindlow/issues/new"]);
        verify(test.window.showing_settings, "the popup stays open");
        Preferences.language = 2;
        Preferences.save();
        compare(chips.map(c => c.text), ["brindlow.app", "brindlow.app/privacy", "GitHub", "Issue eröffnen"]);
        Preferences.language = 1;
        Preferences.save();
    }
}
