import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "WindowHeader"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 1120
    height: 200

    Component {
        id: header

        WindowHeader {
            width: 1120
            height: 52
            titles: ["Today", "Focus", "Statistics", "Plan", "Goals"]
        }
    }

    SignalSpy {
        id: chosen

        signalName: "tab_chosen"
    }

    SignalSpy {
        id: adds

        signalName: "add_clicked"
    }

    SignalSpy {
        id: syncs

        signalName: "sync_clicked"
    }

    SignalSpy {
        id: menus

        signalName: "menu_clicked"
    }

    SignalSpy {
        id: moves

        signalName: "move_asked"
    }

    function make(props: var): var {
        const item = createTemporaryObject(header, test, props);
        verify(item);
        for (const spy of [chosen, adds, syncs, menus, moves]) {
            spy.clear();
            spy.target = item;
        }
        return item;
    }

    function find(item: var, name: string): var {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    function test_linux_title_bar() {
        const item = make({ system: "linux" });
        const row = item.children[1].item;
        const pieces = [];
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].width > 0)
                pieces.push(row.children[i]);
        }
        pieces.sort((a, b) => a.x - b.x);
        compare(pieces.length, 3);
        compare(row.mapFromItem(pieces[0], 0, 0).x + row.x, 16);
        compare(pieces[1].x, pieces[0].x + pieces[0].width + 4);
        compare(pieces[2].x, pieces[1].x + 34 + 4);
        compare(pieces[0].y, 9);
        const controls = item.children[2];
        compare(controls.width, 96);
        compare(controls.height, 24);
        compare(controls.x, 1120 - 96 - 16);
        compare(controls.y, 14);
        verify(!item.children[4].item, "no variant B on Linux");
    }

    // While the clock runs only the menu button is left in the row, and it moves to the row's start.
    function test_running_clock_leaves_the_menu_button() {
        const item = make({ system: "linux", running: true });
        const menu = find(item, "menu_button");
        compare(menu.mapToItem(item, 0, 0).x, 16);
        compare(menu.mapToItem(item, 0, 0).y, 9);
        verify(!find(item, "add_button"));
        verify(!item.children[3].item, "no tab strip");
        item.running = false;
        const chip = item.children[1].item.children[0].item;
        verify(chip);
        tryCompare(menu, "x", 16 + chip.width + 4, 1000, "after the chip again");
        verify(find(item, "add_button"));
    }

    // A drag on the empty header hands the window to the window manager; a drag that starts on a button
    // does not, and a double click on the empty header maximizes and restores.
    function test_drag_moves_the_window_data() {
        return [
            { tag: "empty header", name: "", x: 300, asked: 1 },
            { tag: "right of the tab strip", name: "", x: 850, asked: 1 },
            { tag: "menu button", name: "menu_button", x: 0, asked: 0 },
            { tag: "running clock", name: "", x: 300, asked: 1, running: true }
        ];
    }

    function test_drag_moves_the_window(data) {
        const item = make({ system: "linux", running: data.running === true });
        const target = data.name === "" ? item : find(item, data.name);
        const from = target.mapToItem(item, data.x + 10, 17);
        mousePress(item, from.x, from.y);
        for (let step = 1; step <= 6; ++step)
            mouseMove(item, from.x + step * 8, from.y + step);
        mouseRelease(item, from.x + 48, from.y + 6);
        compare(moves.count, data.asked);
    }

    function test_double_click_maximizes() {
        const item = make({ system: "linux" });
        const window = item.Window.window;
        verify(window);
        verify(!item.maximized);
        mouseDoubleClickSequence(find(item, "menu_button"), 17, 17);
        wait(50);
        verify(!item.maximized, "not on a button");
        mouseDoubleClickSequence(item, 300, 26);
        tryVerify(() => item.maximized);
        mouseDoubleClickSequence(item, 300, 26);
        tryVerify(() => !item.maximized);
        compare(moves.count, 0, "a double click is no drag");
    }

    function test_windows_controls() {
        const item = make({ system: "windows" });
        const controls = item.children[2];
        compare(controls.width, 138);
        compare(controls.height, 52);
        compare(controls.x, 1120 - 138);
        compare(controls.y, 0);
    }

    function test_other_systems_use_variant_b() {
        const item = make({ system: "osx" });
        verify(!item.children[1].item);
        verify(!item.children[2].item);
        const group = item.children[4].item.children[0];
        compare(group.x + group.width, 1120 - 16);
        compare(group.y, 9);
    }

    function test_strip_is_centred_and_chooses_pages() {
        const item = make({ system: "linux" });
        const strip = item.children[3];
        verify(strip.item);
        compare(strip.x, (1120 - strip.width) / 2);
        compare(strip.y, 7);
        item.tab = 2;
        compare(strip.item.current, 2);
        mouseClick(strip.item, strip.item.width - 10, 19);
        compare(chosen.count, 1);
        compare(chosen.signalArguments[0][0], 4);
        item.tab = 4;
        item.tab = 1;
        compare(strip.item.current, 1, "the link survives a click");
    }

    function test_buttons_ask_the_host() {
        const item = make({ system: "linux" });
        mouseClick(find(item, "menu_button"));
        mouseClick(find(item, "add_button"));
        const row = item.children[1].item;
        mouseClick(row, 30, 26);
        compare(menus.count, 1);
        compare(adds.count, 1);
        compare(syncs.count, 1);
    }

    function test_sync_chip_texts_data() {
        return [
            { tag: "signed out", state: 0, text: "Local", dot: "#e1dfda", color: "#84817b" },
            { tag: "syncing", state: 1, text: "Syncing", dot: "#8c9a7c", color: "#84817b" },
            { tag: "synced", state: 2, text: "Synced", dot: "#8c9a7c", color: "#84817b" },
            { tag: "failed", state: 3, text: "Sync failed", dot: "#b0614f", color: "#b0614f" },
            { tag: "unknown", state: 9, text: "Synced", dot: "#8c9a7c", color: "#84817b" }
        ];
    }

    function test_sync_chip_texts(data) {
        const item = make({ system: "linux", sync_state: data.state });
        const chip = item.children[1].item.children[0].item;
        const label = chip.children[1];
        compare(label.text, data.text);
        compare(chip.width, 10 + 7 + 8 + label.implicitWidth + 10);
        if (!Theme.dark) {
            compare(chip.children[0].color, Qt.color(data.dot));
            compare(label.color, Qt.color(data.color));
        }
    }
}
