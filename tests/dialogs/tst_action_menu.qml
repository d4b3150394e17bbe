import QtQuick
import QtTest
import Brindlow

// The action menu with the window's sections: the wrapping highlight, running only available commands,
// keeping the highlighted row in view, and the scroll thumb.
TestCase {
    id: test

    property var ran: []
    property int closes: 0
    // Commands the host reports as unavailable.
    property var off: [3, 15]

    name: "ActionMenu"
    when: windowShown
    width: 400
    height: 1100
    visible: true

    Component {
        id: menu

        ActionMenu {
            x: 12
            y: 12
            width: 360
            sections: [
                Menus.section("File", [0, 1, -1, 2]),
                Menus.section("View", [3, 4, 5, 6, 7]),
                Menus.section("Go", [8, 9, -1, 10, 11, 12, 13]),
                Menus.section("Timer", [14, 15]),
                Menus.section("Selection", [16, 17, -1, 18, 19, 20, 21, -1, 22])
            ]
            count: 23
            available: n => test.off.indexOf(n) < 0
            label: n => "Command " + n
            keys: n => n === 16 ? "" : String(n)
            return_key: n => n === 15 || n === 16
            onRun: n => test.ran.push(n)
            onClose: ++test.closes
        }
    }

    function init() {
        test.ran = [];
        test.closes = 0;
    }

    function make(height: real): var {
        const item = createTemporaryObject(menu, test, { height: height });
        verify(item);
        item.forceActiveFocus();
        return item;
    }

    function test_keys_data() {
        return [
            { tag: "down from none", keys: [Qt.Key_Down], selected: 0 },
            { tag: "up from none", keys: [Qt.Key_Up], selected: 22 },
            { tag: "up from the first", keys: [Qt.Key_Down, Qt.Key_Up], selected: 22 },
            { tag: "down from the last", keys: [Qt.Key_Up, Qt.Key_Down], selected: 0 },
            { tag: "passes over unavailable", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Down], selected: 3 },
            { tag: "other keys do nothing", keys: [Qt.Key_Down, Qt.Key_A, Qt.Key_Tab], selected: 0 }
        ];
    }

    function test_keys(data) {
        const item = test.make(980);
        compare(item.selected, -1);
        for (const key of data.keys)
            keyClick(key);
        compare(item.selected, data.selected);
        verify(item.activeFocus, "the focus stays in the menu");
    }

    function test_runs_only_available() {
        const item = test.make(980);
        keyClick(Qt.Key_Return);
        compare(test.ran, [], "nothing highlighted");
        item.selected = 3;
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        compare(test.ran, [], "unavailable");
        item.selected = 4;
        keyClick(Qt.Key_Space);
        compare(test.ran, [4]);
        keyClick(Qt.Key_Escape);
        keyClick(Qt.Key_F10);
        compare(test.closes, 2);
    }

    // The window's sections are 968 px high: 980 px show them all, lower menus scroll.
    function test_highlight_in_view() {
        const whole = test.make(980);
        compare(whole.reach, 0);
        const item = test.make(412);
        compare(item.reach, 968 - 400);
        keyClick(Qt.Key_Up);
        compare(item.selected, 22);
        compare(item.offset, -item.reach, "the last row at the bottom");
        keyClick(Qt.Key_Down);
        compare(item.offset, -item.row_top(0), "wrapping to the first brings it to the top");
        // Row 12 lies below the visible part: it comes in as the last visible row.
        item.selected = 12;
        const top = item.row_top(12);
        compare(item.offset, 400 - top - 34);
    }

    // A menu with no room at all still computes a thumb and offsets, never NaN.
    function test_tiny_menu() {
        const item = test.make(0);
        compare(item.visible_height, 0);
        keyClick(Qt.Key_Up);
        verify(!isNaN(item.offset));
        verify(item.offset <= 0 && item.offset >= -item.reach);
    }

    // Key caps keep their own width in a wide menu; the label takes the rest. The Return caps of Done
    // (text and arrow) and Edit (arrow alone, 7 + 13 + 7 px) were once stretched across the row.
    function test_key_caps_keep_their_width_data() {
        return [
            { tag: "text", n: 0 },
            { tag: "two digits", n: 14 },
            { tag: "text and return", n: 15 },
            { tag: "return alone", n: 16, width: 27 }
        ];
    }

    function test_key_caps_keep_their_width(data) {
        const item = test.make(980);
        const cap = findChild(item, "key_cap_" + data.n);
        verify(cap);
        waitForRendering(item);
        compare(cap.width, Math.max(cap.implicitWidth, 24));
        if (data.width)
            compare(cap.width, data.width);
        verify(cap.width < 80);
    }
}
