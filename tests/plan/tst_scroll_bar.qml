import QtQuick
import QtTest
import Brindlow

// The plan list's scroll bar on a plain list of a given height.
TestCase {
    id: test

    name: "PlanScrollBar"
    when: windowShown
    visible: true
    width: 600
    height: 600

    Flickable {
        id: list

        width: 300
        height: 500
        contentHeight: 2000
    }

    PlanScrollBar {
        id: bar

        x: 304
        visible_height: list.height
        content_height: list.contentHeight
        offset: -list.contentY
        onScrolled: offset => list.contentY = -offset
    }

    function init() {
        list.height = 500;
        list.contentHeight = 2000;
        list.contentY = 0;
    }

    function thumb(): Item {
        return bar.item.children[0];
    }

    function test_thumb_data() {
        return [
            { tag: "quarter", height: 500, content: 2000, y: 750, length: 125, top: 187.5 },
            { tag: "long list", height: 500, content: 20000, y: 0, length: 24, top: 0 },
            { tag: "bottom", height: 500, content: 2000, y: 1500, length: 125, top: 375 },
            // A list caught beyond an end while it builds rows: the thumb stays on its track.
            { tag: "above the top", height: 500, content: 2000, y: -7, length: 125, top: 0 },
            { tag: "below the bottom", height: 500, content: 2000, y: 1507, length: 125, top: 375 }
        ];
    }

    function test_thumb(data) {
        list.height = data.height;
        list.contentHeight = data.content;
        list.contentY = data.y;
        compare(test.thumb().height, data.length);
        compare(test.thumb().y, data.top);
    }

    function test_fits_without_bar() {
        list.contentHeight = 400;
        compare(bar.item, null);
    }

    function test_drag_data() {
        return [
            { tag: "press only", move: 0, y: 0 },
            { tag: "100 px", move: 100, y: 400 },
            { tag: "past the bottom", move: 900, y: 1500 },
            { tag: "past the top", move: -300, y: 0 }
        ];
    }

    function test_drag(data) {
        mousePress(bar, 3, 250);
        mouseMove(bar, 3, 250 + data.move / 2, -1, Qt.LeftButton);
        mouseMove(bar, 3, 250 + data.move, -1, Qt.LeftButton);
        mouseRelease(bar, 3, 250 + data.move);
        compare(list.contentY, data.y);
    }

    // A list area no taller than the shortest thumb leaves nothing to divide by: the offset stays.
    function test_no_travel() {
        list.height = 20;
        list.contentY = 100;
        verify(bar.item);
        mousePress(bar, 3, 5);
        mouseMove(bar, 3, 15, -1, Qt.LeftButton);
        mouseRelease(bar, 3, 15);
        compare(list.contentY, 100);
        verify(isFinite(test.thumb().y));
    }
}
