import QtQuick
import QtTest
import Brindlow

// The caret of each one-line field in a dialog blinks in the window as the dialog is shown: in its card, in its
// layer, faded in and filled opaque. An opaque caret was drawn beneath the card's fill by OpenGL, and quick add's
// empty title showed none there. The suite runs again on X servers of their own under both renderers.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft

    name: "Carets"
    when: windowShown

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = "Write";
        Store.add(test.draft, 0, false);
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.width = 1120;
        w.height = 760;
        w.tab = 0;
    }

    function cleanup() {
        const w = test.window;
        w.adding = false;
        w.completing = false;
        w.editing_goal = false;
        w.drafting = false;
        w.showing_settings = false;
        w.tab = 0;
        w.focus_tab();
    }

    // Whether the focused field's caret shows in the window: a pixel of its box in the field's text colour, which
    // neither the card nor the grey placeholder has.
    function caret_drawn(): bool {
        const input = test.window.activeFocusItem;
        const caret = input ? findChild(input, "caret") : null;
        if (!caret)
            return false;
        return Harness.shows(caret.mapToItem(null, 0, 0, caret.width, caret.height), input.color);
    }

    // Each dialog with its first field focused, empty or not, opened by its key as a user opens it.
    function test_caret_blinks_in_the_dialog_data() {
        return [
            { tag: "quick add, empty title", key: Qt.Key_N, layer: "adding_layer", empty: true },
            { tag: "complete dialog, empty start", key: Qt.Key_D, layer: "completing_layer", empty: true },
            { tag: "task editor, title", key: Qt.Key_Return, layer: "drafting_layer", empty: false },
            { tag: "goal editor, name", goals: true, key: Qt.Key_Return, layer: "goal_layer", empty: false },
            { tag: "account page, empty email", key: Qt.Key_Comma, layer: "settings_layer", field: "email_field",
              empty: true }
        ];
    }

    function test_caret_blinks_in_the_dialog(data) {
        const w = test.window;
        w.focus_tab();
        tryVerify(() => w.today && w.today.activeFocus);
        if (data.goals) {
            keyClick(Qt.Key_5);
            // The Goals page is made on its first visit; its selection takes the key.
            tryVerify(() => Harness.value(w, "goals")?.activeFocus === true);
        }
        keyClick(data.key);
        const layer = findChild(w.contentItem, data.layer);
        verify(layer, data.layer);
        tryVerify(() => layer.item && layer.item.progress === 1, 3000, "faded in");
        if (data.field) {
            const field = findChild(layer.item, data.field);
            verify(field, data.field);
            mouseClick(field);
        }
        tryVerify(() => w.activeFocusItem && w.activeFocusItem.cursorVisible, 3000, "a field has the keys");
        const input = w.activeFocusItem;
        compare(input.text === "", data.empty, "the field's text: " + input.text);
        verify(findChild(input, "caret"), "the field draws its own caret");
        tryVerify(() => test.caret_drawn(), 3000, "the caret shows");
        tryVerify(() => !test.caret_drawn(), 3000, "the caret goes");
        tryVerify(() => test.caret_drawn(), 3000, "the caret comes back");
    }
}
