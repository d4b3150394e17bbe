import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "KeyCap"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 300
    height: 200

    Component {
        id: cap

        KeyCap {}
    }

    Component {
        id: button

        KeyButton {}
    }

    SignalSpy {
        id: spy

        signalName: "clicked"
    }

    Component {
        id: measure

        Text {
            font.pixelSize: 14
        }
    }

    function text_size(text: string): var {
        const item = createTemporaryObject(measure, test, { text: text });
        return { width: item.implicitWidth, height: item.implicitHeight };
    }

    function test_sizes_data() {
        return [
            { tag: "letter", text: "N", glyph: false },
            { tag: "return alone", text: "", glyph: true },
            { tag: "glyph and return", text: "\u2318", glyph: true },
            { tag: "word", text: "Space", glyph: false },
            { tag: "modifier hint", text: "Alt+\u2191\u2193", glyph: false },
            { tag: "empty chip", text: "", glyph: false }
        ];
    }

    function test_sizes(data) {
        const item = createTemporaryObject(cap, test, { text: data.text, return_glyph: data.glyph });
        const size = data.text === "" ? { width: 0, height: 0 } : text_size(data.text);
        const gap = data.text !== "" && data.glyph ? 2 : 0;
        compare(item.implicitWidth, 7 + size.width + gap + (data.glyph ? 13 : 0) + 7);
        compare(item.implicitHeight, 2 + Math.max(size.height, data.glyph ? 11 : 0) + 2);
    }

    function test_return_alone_is_27_wide() {
        const item = createTemporaryObject(cap, test, { return_glyph: true });
        compare(item.implicitWidth, 27);
    }

    function test_stretched_cap_keeps_content_centred() {
        const item = createTemporaryObject(cap, test, { text: "N", return_glyph: true, width: 100, height: 40 });
        const content = item.children[0];
        compare(content.x, (100 - item.content_width) / 2);
        const glyph = content.children[1];
        compare(glyph.y, (40 - 4 - 11) / 2);
    }

    function test_text_cell_follows_text() {
        const item = createTemporaryObject(cap, test, { text: "N" });
        const cell = item.children[0].children[0];
        verify(cell.item);
        item.text = "";
        verify(!cell.item);
        compare(item.implicitWidth, 14);
    }

    function test_button_sizes_data() {
        return [
            { tag: "with label", key: "d", label: "Done" },
            { tag: "key alone", key: "Del", label: "" }
        ];
    }

    function test_button_sizes(data) {
        const item = createTemporaryObject(button, test, { key: data.key, label: data.label });
        const key_width = Math.max(createTemporaryObject(cap, test, { text: data.key }).implicitWidth, 24);
        const label = data.label === "" ? 0 : createTemporaryObject(measure, test, { text: data.label, "font.pixelSize": 15 }).implicitWidth;
        compare(item.implicitWidth, data.label === "" ? 4 + key_width + 4 : 4 + key_width + 6 + label + 8);
        verify(item.implicitHeight >= 32);
    }

    function test_button_click() {
        const item = createTemporaryObject(button, test, { key: "t", label: "Today" });
        spy.clear();
        spy.target = item;
        mouseClick(item);
        compare(spy.count, 1);
    }
}
