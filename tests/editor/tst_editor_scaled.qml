import QtQuick
import QtQuick.Window
import QtTest
import Brindlow

// The routine editor as the window hosts it at its smallest size, 860 x 600; ctest also runs this file at a
// scale factor of 1.5.
TestCase {
    id: test

    name: "TaskEditorSmallWindow"
    when: windowShown
    visible: true
    width: 860
    height: 600

    Component {
        id: editor_component

        // Sized as the window's drafting layer sizes it: 64 px of margin, 560 px without a day column.
        TaskEditor {
            width: Math.min(test.width - 64, 560)
            height: Math.min(implicitHeight, test.height - 64)
        }
    }

    function init() {
        Harness.restart();
    }

    // The text field of the variant row with this index.
    function variant_field(editor: Item, index: int): var {
        let found = null;
        const visit = node => {
            if (node.objectName === "variant_field" && node.parent.parent.index === index)
                found = node;
            for (let i = 0; i < node.children.length && !found; ++i)
                visit(node.children[i]);
        };
        visit(editor);
        return found;
    }

    // "Add variant", clicked at the bottom of the scrolled body, gives the new field the focus and scrolls it
    // into view. Typing goes into it.
    function test_added_variant_shown_data() {
        return [
            { tag: "one added", clicks: 1 },
            { tag: "two added, the second focused", clicks: 2 }
        ];
    }

    function test_added_variant_shown(data) {
        Store.goal_save("", "Health", "", "#8c9a7c");
        const e = createTemporaryObject(editor_component, test, {
            draft: { id: "", title: "Run", description: "", goal_id: Store.goals.get(0).id, recurring: true,
                     convertible: false, repeat: 0, weekdays: 21, anchor: 0, offset: 0, due: 0, has_due: false,
                     due_early: false, open: false, variants: ["5 km easy", "Intervals", "Long run"] }
        });
        verify(e);
        waitForRendering(e);
        compare(e.width, 560);
        const body = findChild(e, "body");
        verify(e.scroll_range > 0, "the form is taller than the sheet");
        const add = findChild(e, "add_variant");
        for (let i = 0; i < data.clicks; ++i) {
            waitForRendering(e);
            body.contentY = e.scroll_range;
            waitForRendering(e);
            mouseClick(add);
        }
        compare(Store.variants.count, 3 + data.clicks);
        const field = test.variant_field(e, 2 + data.clicks);
        verify(field, "the new row's field");
        verify(field.activeFocus, "the new field has the focus");
        // What the next frame shows.
        waitForRendering(e);
        const top = field.mapToItem(body, 0, 0).y;
        verify(top >= -0.01 && top + field.height <= body.height + 0.01,
               "the field lies inside the visible body: " + top + " + " + field.height + " in " + body.height);
        keyClick(Qt.Key_V);
        keyClick(Qt.Key_O);
        keyClick(Qt.Key_2);
        compare(field.text, "vo2");
        compare(Store.variants.get(2 + data.clicks), "vo2");
    }

    // The ring's rectangle in an item's coordinates lies within that item, with this much to spare.
    function ring_inside(ring: Item, item: Item): bool {
        const r = ring.mapToItem(item, 0, 0, ring.width, ring.height);
        return r.x >= -0.01 && r.y >= -0.01 && r.x + r.width <= item.width + 0.01
               && r.y + r.height <= item.height + 0.01;
    }

    // Tab from the last variant's field reaches its remove button and then "Add variant", at the body's right
    // and left edges: each focus ring is drawn whole, inside every clipping item around it.
    function test_focus_rings_drawn_whole() {
        Store.goal_save("", "Health", "", "#8c9a7c");
        const e = createTemporaryObject(editor_component, test, {
            draft: { id: "", title: "Run", description: "", goal_id: Store.goals.get(0).id, recurring: true,
                     convertible: false, repeat: 0, weekdays: 21, anchor: 0, offset: 0, due: 0, has_due: false,
                     due_early: false, open: false, variants: ["5 km easy", "Intervals", "Long run"] }
        });
        verify(e);
        waitForRendering(e);
        const body = findChild(e, "body");
        body.contentY = e.scroll_range;
        waitForRendering(e);
        mouseClick(test.variant_field(e, 2));
        for (const name of ["remove_variant", "add_variant"]) {
            keyClick(Qt.Key_Tab);
            const control = test.Window.activeFocusItem;
            compare(control.objectName, name);
            const ring = findChild(control, "focus_ring");
            verify(ring.visible, name + " shows its ring");
            waitForRendering(e);
            let clips = 0;
            for (let item = ring.parent; item && item !== e; item = item.parent) {
                if (!item.clip)
                    continue;
                ++clips;
                verify(test.ring_inside(ring, item), name + ": the ring lies inside " + (item.objectName || item));
            }
            verify(clips > 0, "the body clips what scrolls");
        }
    }
}
