import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Tabs"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 800
    height: 100

    property int page: 0

    Component {
        id: tabs

        Tabs {
            tabs: ["Today", "Focus", "Statistics", "Plan", "Goals"]
        }
    }

    function buttons(item: var): var {
        const result = [];
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].selected !== undefined)
                result.push(item.children[i]);
        }
        return result.sort((a, b) => a.x - b.x);
    }

    function test_click_selects() {
        const item = createTemporaryObject(tabs, test);
        item.width = item.implicitWidth;
        const list = buttons(item);
        verify(list[0].selected);
        mouseClick(list[3]);
        compare(item.current, 3);
        verify(list[3].selected && !list[0].selected);
        mouseClick(list[3]);
        compare(item.current, 3);
    }

    function test_selection_keeps_widths() {
        const item = createTemporaryObject(tabs, test);
        item.width = item.implicitWidth;
        const before = buttons(item).map(b => b.width);
        item.current = 2;
        wait(0);
        compare(buttons(item).map(b => b.width), before);
    }

    function test_extra_width_is_shared_equally() {
        const item = createTemporaryObject(tabs, test);
        const natural = buttons(item).map(b => b.width);
        item.width = item.implicitWidth + 100;
        wait(0);
        const wide = buttons(item).map(b => b.width);
        for (let i = 0; i < wide.length; ++i)
            fuzzyCompare(wide[i] - natural[i], 20, 0.5);
    }

    function test_narrow_row_shrinks_to_minimums() {
        const item = createTemporaryObject(tabs, test);
        item.width = 10;
        wait(0);
        const list = buttons(item);
        for (const button of list)
            compare(button.width, button.minimum_width);
        for (let i = 1; i < list.length; ++i)
            compare(list[i].x, list[i - 1].x + list[i - 1].width + 4);
    }

    function test_out_of_range_selects_nothing() {
        const item = createTemporaryObject(tabs, test, { current: 7 });
        verify(buttons(item).every(b => !b.selected));
        compare(item.current, 7);
        item.tabs = [];
        compare(buttons(item).length, 0);
    }

    // The header links the strip to the page with a Binding element, which survives the strip's own
    // write: a later change of the page still moves the selection.
    Component {
        id: linked

        Tabs {
            tabs: ["Today", "Focus", "Statistics", "Plan", "Goals"]
            onCurrentChanged: test.page = current

            Binding on current {
                value: test.page
            }
        }
    }

    function test_link_both_ways() {
        test.page = 0;
        const item = createTemporaryObject(linked, test);
        item.width = item.implicitWidth;
        mouseClick(buttons(item)[3]);
        compare(test.page, 3);
        test.page = 4;
        compare(item.current, 4);
        verify(buttons(item)[4].selected);
    }
}
