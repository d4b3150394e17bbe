import QtQuick
import QtTest
import Brindlow

// The Focus page against the real core: the clock formats, start, pause, resume and done with the time
// they store, the description panel and its digit keys, and the empty state.
TestCase {
    id: test

    property task draft

    name: "FocusView"
    when: windowShown
    width: 1000
    height: 700
    visible: true

    Component {
        id: page

        FocusView {
            width: test.width
            height: test.height
        }
    }

    SignalSpy {
        id: finished

        signalName: "finished"
    }

    SignalSpy {
        id: adding

        signalName: "add_task"
    }

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Preferences.seconds = true;
        finished.clear();
        adding.clear();
    }

    function add_task(title: string, description: string): string {
        if (Store.goal_count === 0)
            Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        test.draft.description = description;
        return Store.add(test.draft, 0, false);
    }

    function make(): var {
        const item = createTemporaryObject(page, test);
        verify(item);
        finished.target = item;
        adding.target = item;
        item.forceActiveFocus();
        // Rows place their buttons when the frame is prepared.
        waitForRendering(item);
        return item;
    }

    function test_clock_data() {
        return [
            { tag: "zero", e: 0, seconds: "00:00:00", minutes: "00:00" },
            { tag: "59 s", e: 59, seconds: "00:00:59", minutes: "00:00" },
            { tag: "one minute", e: 60, seconds: "00:01:00", minutes: "00:01" },
            { tag: "3599 s", e: 3599, seconds: "00:59:59", minutes: "00:59" },
            { tag: "one hour", e: 3600, seconds: "01:00:00", minutes: "01:00" },
            { tag: "3725 s", e: 3725, seconds: "01:02:05", minutes: "01:02" },
            { tag: "100 hours", e: 360000, seconds: "100:00:00", minutes: "100:00" },
            { tag: "negative reads as zero", e: -61, seconds: "00:00:00", minutes: "00:00" },
            { tag: "past 32 bits", e: 2147483648, seconds: "596523:14:08", minutes: "596523:14" },
            { tag: "year 0 to 2027", e: 63969483600, seconds: "17769301:00:00", minutes: "17769301:00" },
            { tag: "year 0 to 9999", e: 315569519999, seconds: "87658199:59:59", minutes: "87658199:59" },
            { tag: "beyond the longest span", e: 631139039998, seconds: ">99999999:59:59", minutes: ">99999999:59" }
        ];
    }

    function test_clock(data) {
        const item = test.make();
        compare(item.format(data.e, true), data.seconds);
        compare(item.format(data.e, false), data.minutes);
    }

    function test_pad_data() {
        return [{ tag: "7", n: 7, text: "07" }, { tag: "42", n: 42, text: "42" }, { tag: "123", n: 123, text: "123" }];
    }

    function test_pad(data) {
        compare(test.make().pad(data.n), data.text);
    }

    // The shown clock follows the core every second and the seconds preference at once.
    function test_clock_follows_the_core() {
        test.add_task("Write", "");
        const item = test.make();
        const clock = findChild(item, "clock");
        verify(clock.visible);
        compare(clock.text, "00:00:00");
        verify(Qt.colorEqual(clock.color, Theme.grey), "dimmed while stopped");
        Store.toggle();
        verify(Qt.colorEqual(clock.color, Theme.text), "bright while running");
        for (let s = 1; s <= 3; ++s) {
            Harness.advance(1);
            Harness.refresh();
            compare(clock.text, "00:00:0" + s);
        }
        Preferences.seconds = false;
        compare(clock.text, "00:00");
        Preferences.seconds = true;
    }

    // An entry from year 0 runs on the clock with its true time, second by second, as the core stores it.
    function test_clock_of_an_entry_from_year_0() {
        test.add_task("Write", "");
        const item = test.make();
        const clock = findChild(item, "clock");
        Store.toggle();
        Harness.sql("UPDATE entries SET started_at = '0000-01-01 00:00:00' WHERE ended_at IS NULL");
        Harness.refresh();
        compare(clock.text, "17767905:00:00");
        for (let s = 1; s <= 2; ++s) {
            Harness.advance(1);
            Harness.refresh();
            compare(clock.text, "17767905:00:0" + s);
        }
    }

    // The clock's text at a size, in the clock's face, at its natural size.
    Component {
        id: natural

        Text {
            font.family: "Brindlow Serif"
        }
    }

    // The clock is as wide and as high as its text, centred both ways, so it narrows and widens with the
    // figures as it ticks: "11:11:11" is narrower than "00:00:00", which equal cells would make as wide.
    function test_clock_natural_size() {
        test.add_task("Write", "");
        const item = test.make();
        const clock = findChild(item, "clock");
        const reference = createTemporaryObject(natural, test);
        Store.toggle();
        let widths = [];
        for (const [step, text] of [[0, "00:00:00"], [40271, "11:11:11"]]) {
            Harness.advance(step);
            Harness.refresh();
            compare(clock.text, text);
            compare(clock.font.pixelSize, 240);
            reference.font.pixelSize = clock.font.pixelSize;
            reference.text = text;
            compare(clock.width, reference.implicitWidth, text);
            compare(clock.height, reference.implicitHeight, text);
            compare(clock.x, (item.width - clock.width) / 2, "centred across");
            compare(clock.y, (item.height - clock.height) / 2, "centred down");
            widths.push(clock.width);
        }
        verify(widths[1] < widths[0] - 10, "ones narrower than zeros: " + widths);
        Store.toggle();
    }

    // The clock is 240 px where its natural width fits the page with 48 px either side, and shrinks to fill
    // that width where it does not: in the smallest window (860 x 600) and with three-digit hours. At every
    // size it keeps the natural size of its text and stays centred.
    function test_clock_fits_the_page_data() {
        return [
            { tag: "wide", width: 1120, height: 760, elapsed: 0, full: true },
            { tag: "wide, 100 hours", width: 1120, height: 760, elapsed: 360000, full: true },
            { tag: "smallest window", width: 860, height: 600, elapsed: 0, full: false },
            { tag: "smallest window, 100 hours", width: 860, height: 600, elapsed: 360000, full: false },
            { tag: "smallest window, no seconds", width: 860, height: 600, elapsed: 0, full: true, minutes: true }
        ];
    }

    function test_clock_fits_the_page(data) {
        test.add_task("Write", "");
        Preferences.seconds = !data.minutes;
        Store.toggle();
        Harness.advance(data.elapsed);
        Harness.refresh();
        const item = test.make();
        item.width = data.width;
        item.height = data.height;
        waitForRendering(item);
        const clock = findChild(item, "clock");
        compare(clock.text.length, (data.elapsed >= 360000 ? 3 : 2) + (data.minutes ? 3 : 6));
        verify(clock.x >= 48 && clock.x + clock.width <= data.width - 48,
               clock.x + " + " + clock.width + " within " + data.width);
        const reference = createTemporaryObject(natural, test);
        reference.font.pixelSize = clock.font.pixelSize;
        if (data.full) {
            compare(clock.font.pixelSize, 240);
        } else {
            // As large as the widest text of its format (every figure at the face's widest) fits.
            let widest = "0";
            let widest_width = 0;
            for (const figure of "0123456789") {
                reference.text = figure;
                if (reference.implicitWidth > widest_width) {
                    widest = figure;
                    widest_width = reference.implicitWidth;
                }
            }
            reference.text = clock.text.replace(/[0-9]/g, widest);
            verify(clock.font.pixelSize < 240);
            verify(reference.implicitWidth > data.width - 96 - 20 && reference.implicitWidth <= data.width - 96,
                   "as large as fits: " + reference.text + " " + reference.implicitWidth);
        }
        reference.text = clock.text;
        compare(clock.width, reference.implicitWidth, "natural width");
        compare(clock.height, reference.implicitHeight, "natural height");
        compare(clock.x, (data.width - clock.width) / 2, "centred across");
        compare(clock.y, (data.height - clock.height) / 2, "centred down");
        Store.toggle();
    }

    // While the clock ticks in the smallest window its size stays put, and with it the task above it: the fit
    // comes from the widest text the format can show, not from the figures of each second. The seconds cross
    // texts of different widths (09 and 10, 59 and 00, ones); the clock stays inside the page at each.
    function test_clock_keeps_its_size_while_it_ticks_data() {
        return [
            { tag: "tens of seconds", start: 8 },
            { tag: "into the eleventh hour", start: 10 * 3600 + 59 * 60 + 58 },
            { tag: "ones", start: 11 * 3600 + 11 * 60 + 9 }
        ];
    }

    function test_clock_keeps_its_size_while_it_ticks(data) {
        test.add_task("Write", "");
        Store.toggle();
        Harness.advance(data.start);
        Harness.refresh();
        const item = test.make();
        item.width = 860;
        item.height = 600;
        waitForRendering(item);
        const clock = findChild(item, "clock");
        const title = findChild(item, "title_button");
        const size = clock.font.pixelSize;
        const height = clock.height;
        const title_y = title.mapToItem(item, 0, 0).y;
        verify(size < 240, "the smallest window fits the clock: " + size);
        let widths = [];
        for (let s = 0; s < 6; ++s) {
            if (s > 0) {
                Harness.advance(1);
                Harness.refresh();
            }
            waitForRendering(item);
            const at = clock.text;
            compare(clock.font.pixelSize, size, at + ": the clock's size");
            compare(clock.height, height, at + ": the clock's height");
            compare(clock.y, (item.height - height) / 2, at + ": the clock's place");
            compare(title.mapToItem(item, 0, 0).y, title_y, at + ": the title's place");
            verify(clock.x >= 48 && clock.x + clock.width <= item.width - 48,
                   at + ": " + clock.x + " + " + clock.width + " within the page");
            compare(clock.x, (item.width - clock.width) / 2, at + ": centred");
            widths.push(clock.width);
        }
        verify(Math.max(...widths) - Math.min(...widths) > 2, "texts of different widths: " + widths);
        Store.toggle();
    }

    // A title too long for the room above the clock is cut to the lines that fit: the goal and the title stay
    // below the page's top (the window's header above it), and the block keeps its bottom where a short title has it.
    function test_long_title_stays_below_the_page_top_data() {
        return [{ tag: "860 x 600, cut", width: 860, height: 600, cut: true },
                { tag: "1120 x 760, room for all of it", width: 1120, height: 760, cut: false }];
    }

    function test_long_title_stays_below_the_page_top(data) {
        test.add_task("Write", "Notes");
        const item = test.make();
        item.width = data.width;
        item.height = data.height;
        waitForRendering(item);
        const clock = findChild(item, "clock");
        const bottom_of = () => {
            const button = findChild(item, "title_button");
            return button.mapToItem(item, 0, button.height).y;
        };
        const bottom = bottom_of();
        compare(bottom, clock.y + 30, "a short title ends 30 px below the clock's top");
        verify(!findChild(item, "title").truncated);

        let long_title = "";
        while (long_title.length < 300)
            long_title += "Draft the quarterly report with the figures of every team and the plan for next year ";
        test.draft = Store.focus;
        test.draft.title = long_title.slice(0, 300);
        Store.edit(test.draft, 0);
        compare(Store.focus.title.length, 300);
        waitForRendering(item);
        const title = findChild(item, "title");
        const goal = findChild(item, "goal_name");
        compare(title.truncated, data.cut, "the title is cut where it has no room");
        verify(title.lineCount > 1, "on the lines that fit: " + title.lineCount);
        verify(goal.mapToItem(item, 0, 0).y >= 0, "the goal below the page's top: " + goal.mapToItem(item, 0, 0).y);
        verify(title.mapToItem(item, 0, 0).y >= goal.mapToItem(item, 0, goal.height).y, "the title below the goal");
        compare(bottom_of(), bottom, "the block keeps its bottom");
        verify(title.mapToItem(item, 0, title.height).y <= bottom, "the title inside its button");
        // The lines drawn are the lines that fit: one more would reach over the top.
        if (data.cut)
            verify(goal.mapToItem(item, 0, 0).y < title.height / title.lineCount, "no room for another line");
        mouseClick(findChild(item, "title_button"));
        verify(item.showing_description, "the cut title still opens the description");
    }

    function test_start_pause_resume_done() {
        const id = test.add_task("Write", "");
        const item = test.make();
        const toggle = findChild(item, "toggle");
        compare(toggle.label, "Start");
        compare(toggle.key, "Space");
        mouseClick(toggle);
        verify(Store.running);
        compare(toggle.label, "Pause");
        Harness.advance(65);
        Harness.refresh();
        compare(findChild(item, "clock").text, "00:01:05");
        mouseClick(toggle);
        verify(!Store.running);
        compare(toggle.label, "Resume");
        compare(Store.elapsed, 65);
        Harness.advance(600);
        Harness.refresh();
        compare(Store.elapsed, 65, "a paused clock stands still");
        mouseClick(toggle);
        verify(Store.running);
        Harness.advance(60);
        Harness.refresh();
        compare(Store.elapsed, 125);
        const done = findChild(item, "done");
        compare(done.key, Shortcuts.command);
        verify(done.return_glyph);
        mouseClick(done);
        compare(finished.count, 1);
        verify(!Store.running);
        verify(!Store.has_focus);
        const row = Store.index_of(id);
        verify(Store.tasks.get(row).done);
        compare(Store.tasks.get(row).minutes, 2, "65 s and 60 s stored");
        // The last open task is done: the page shows its empty state.
        verify(findChild(item, "new_task"));
        verify(!findChild(item, "clock").visible);
    }

    function test_empty_state() {
        const item = test.make();
        verify(!Store.has_focus);
        const button = findChild(item, "new_task");
        verify(button);
        compare(button.label, "New task");
        compare(button.key, "N");
        verify(button.x >= 0);
        mouseClick(button);
        compare(adding.count, 1);
        test.add_task("Write", "");
        verify(Store.has_focus);
        verify(findChild(item, "toggle"));
    }

    function open_panel(item: var): var {
        const button = findChild(item, "title_button");
        verify(button);
        mouseClick(button);
        verify(item.showing_description);
        const panel = findChild(item, "card");
        verify(panel);
        tryVerify(() => panel.activeFocus);
        return panel;
    }

    function test_title_without_description_opens_nothing() {
        test.add_task("Write", "");
        const item = test.make();
        mouseClick(findChild(item, "title_button"));
        verify(!item.showing_description);
    }

    // Digits tick the boxes from 1; with a modifier, or 0, they do nothing.
    function test_digits_data() {
        return [
            { tag: "1", key: Qt.Key_1, mods: Qt.NoModifier, text: "- [x] a\n- [ ] b\n- [ ] c" },
            { tag: "2", key: Qt.Key_2, mods: Qt.NoModifier, text: "- [ ] a\n- [x] b\n- [ ] c" },
            { tag: "9, no such box", key: Qt.Key_9, mods: Qt.NoModifier, text: "- [ ] a\n- [ ] b\n- [ ] c" },
            { tag: "0", key: Qt.Key_0, mods: Qt.NoModifier, text: "- [ ] a\n- [ ] b\n- [ ] c" },
            { tag: "Alt+1", key: Qt.Key_1, mods: Qt.AltModifier, text: "- [ ] a\n- [ ] b\n- [ ] c" },
            { tag: "Ctrl+1", key: Qt.Key_1, mods: Qt.ControlModifier, text: "- [ ] a\n- [ ] b\n- [ ] c" }
        ];
    }

    function test_digits(data) {
        test.add_task("Write", "- [ ] a\n- [ ] b\n- [ ] c");
        const item = test.make();
        test.open_panel(item);
        keyClick(data.key, data.mods);
        compare(Store.focus.description, data.text);
        verify(item.showing_description, "ticking keeps the panel open");
    }

    function test_panel_closes_data() {
        return [{ tag: "Escape", key: Qt.Key_Escape }, { tag: "Return", key: Qt.Key_Return },
                { tag: "click beside", key: 0 }];
    }

    function test_panel_closes(data) {
        test.add_task("Write", "Notes");
        const item = test.make();
        const card = test.open_panel(item);
        mouseClick(card, 10, 10);
        verify(item.showing_description, "a click on the card keeps it open");
        if (data.key !== 0)
            keyClick(data.key, Qt.ShiftModifier);
        else
            mouseClick(item, 5, item.height - 5);
        verify(!item.showing_description);
        verify(item.activeFocus);
    }

    function test_panel_closes_when_the_focus_task_changes() {
        test.add_task("First", "Notes");
        test.add_task("Second", "");
        const item = test.make();
        test.open_panel(item);
        Store.done();
        compare(Store.focus.title, "Second");
        verify(!item.showing_description);
    }

    // A description taller than the page scrolls, so its last check box can still be reached.
    function test_long_description_scrolls() {
        let text = "";
        for (let i = 0; i < 60; ++i)
            text += "- [ ] step " + i + "\n";
        test.add_task("Long", text);
        const item = test.make();
        const card = test.open_panel(item);
        verify(card.y + card.height > item.height);
        const scroller = card.parent.parent;
        verify(scroller.interactive);
        scroller.contentY = scroller.contentHeight - scroller.height;
        verify(card.mapToItem(item, 0, card.height).y <= item.height);
    }
}
