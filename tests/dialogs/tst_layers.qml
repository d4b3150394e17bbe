import QtQuick
import QtTest
import Brindlow

// Every layer of the real window, closed in every way it offers, gives the keys back to the page at once:
// the next key is a page command ("," opens the settings).
TestCase {
    id: test

    readonly property QtObject window: Harness.root()

    name: "Layers"
    when: windowShown

    property task draft
    // Guarded: it turns null when the object it holds is destroyed.
    property QtObject held

    function init() {
        const w = test.window;
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.width = 1120;
        w.height = 760;
        w.showing_menu = false;
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.editing_goal = false;
        w.showing_settings = false;
        // Pages are built on their first visit.
        for (const tab of [1, 4, 0])
            w.tab = tab;
        w.today.picking = false;
        w.today.placing = false;
        w.focus_page.showing_description = false;
        w.tab = 0;
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = "Write";
        test.draft.description = "- [ ] outline";
        Store.add(test.draft, 0, false);
        w.today.selected = 0;
        w.focus_tab();
        tryVerify(() => w.today.activeFocus, 1000, "the page has the keys");
    }

    function cleanup() {
        const w = test.window;
        w.showing_settings = false;
        w.focus_page.showing_description = false;
        w.tab = 0;
    }

    function layer_item(name: string): var {
        const layer = findChild(test.window.contentItem, name);
        return layer && layer.item ? (layer.item.dialog ?? layer.item) : null;
    }

    function click(item: var) {
        waitForRendering(test.window.contentItem);
        mouseClick(item);
    }

    // Opens a layer the way a user does; returns what reports it open.
    function open(layer: string): var {
        const w = test.window;
        switch (layer) {
        case "quick add":
            keyClick(Qt.Key_N);
            return () => w.adding;
        case "task editor":
            keyClick(Qt.Key_Return);
            return () => w.drafting;
        case "complete dialog":
            keyClick(Qt.Key_D);
            return () => w.completing;
        case "complete dialog from the menu":
            keyClick(Qt.Key_F10);
            findChild(w.contentItem, "action_menu").trigger(17);
            return () => w.completing;
        case "goal editor":
            keyClick(Qt.Key_5);
            // The Goals page is made on its first visit; its selection takes the key.
            tryVerify(() => Harness.value(w, "goals")?.activeFocus === true);
            keyClick(Qt.Key_Return);
            return () => w.editing_goal;
        case "settings":
            keyClick(Qt.Key_Comma);
            return () => w.showing_settings;
        case "action menu":
            keyClick(Qt.Key_F10);
            return () => w.showing_menu;
        case "day picker":
            keyClick(Qt.Key_C);
            return () => w.today.picking;
        case "description":
            keyClick(Qt.Key_2);
            test.click(findChild(w.focus_page, "title_button"));
            return () => w.focus_page.showing_description;
        }
        fail("unknown layer " + layer);
    }

    // Closes the open layer one way.
    function close(layer: string, way: string) {
        const w = test.window;
        switch (way) {
        case "escape":
            keyClick(Qt.Key_Escape);
            return;
        case "return":
            keyClick(Qt.Key_Return);
            return;
        case "f10":
            keyClick(Qt.Key_F10);
            return;
        case "backdrop":
            waitForRendering(w.contentItem);
            mouseClick(w.contentItem, 10, w.height - 10);
            return;
        case "run":
            findChild(w.contentItem, "action_menu").trigger(3);
            return;
        }
        const dialog = {
            "task editor": "drafting_layer",
            "complete dialog": "completing_layer",
            "complete dialog from the menu": "completing_layer",
            "goal editor": "goal_layer"
        }[layer];
        const item = test.layer_item(dialog);
        verify(item, "the dialog is built");
        if (way === "done") {
            for (const c of "9:00")
                keyClick(c);
        }
        const button = findChild(item, way);
        verify(button, way);
        test.click(button);
    }

    function test_keys_return_to_the_page_data() {
        const rows = [
            ["quick add", ["escape", "backdrop", "return"]],
            ["task editor", ["escape", "backdrop", "cancel_button", "save_button"]],
            ["complete dialog", ["escape", "backdrop", "cancel", "done"]],
            ["complete dialog from the menu", ["escape", "done"]],
            ["goal editor", ["escape", "backdrop", "goal_cancel", "goal_save"]],
            ["settings", ["escape", "backdrop"]],
            ["action menu", ["escape", "backdrop", "f10", "run"]],
            ["day picker", ["escape", "return", "backdrop"]],
            ["description", ["escape", "return", "backdrop"]]
        ];
        const table = [];
        for (const [layer, ways] of rows)
            for (const way of ways)
                table.push({ tag: layer + ", " + way, layer: layer, way: way });
        return table;
    }

    function test_keys_return_to_the_page(data) {
        const w = test.window;
        const shown = test.open(data.layer);
        verify(shown(), "open");
        test.close(data.layer, data.way);
        verify(!shown(), "closed");
        verify(w.idle, "no layer left");
        const page = [w.today, w.focus_page, null, Harness.value(w, "plan"), Harness.value(w, "goals")][w.tab];
        verify(page.activeFocus, "the page has the keys");
        keyClick(Qt.Key_Comma);
        verify(w.showing_settings, "the page's next key ran its command");
        keyClick(Qt.Key_Escape);
        verify(!w.showing_settings);
    }

    // A closed layer's dialog is destroyed, not kept: each opening builds a new one, so one kept per opening
    // would grow the memory with every use.
    function test_closed_layers_are_destroyed_data() {
        return [
            { tag: "quick add", layer: "quick add", loader: "adding_layer", way: "escape" },
            { tag: "task editor", layer: "task editor", loader: "drafting_layer", way: "cancel_button" },
            { tag: "complete dialog", layer: "complete dialog", loader: "completing_layer", way: "cancel" },
            { tag: "goal editor", layer: "goal editor", loader: "goal_layer", way: "goal_cancel" },
            { tag: "settings", layer: "settings", loader: "settings_layer", way: "escape" },
            { tag: "action menu", layer: "action menu", loader: "menu_layer", way: "escape" }
        ];
    }

    function test_closed_layers_are_destroyed(data) {
        for (let n = 0; n < 3; ++n) {
            const shown = test.open(data.layer);
            verify(shown(), "open");
            test.held = test.layer_item(data.loader);
            verify(test.held, "the dialog is built");
            test.close(data.layer, data.way);
            verify(!shown(), "closed");
            tryVerify(() => test.held === null, 1000, "the closed dialog is destroyed");
        }
    }

    // Every blur of the effects module under `item` (an item with a source, samples and a cache), into `found`. The
    // effects' sources are untyped: read through the harness, as script values of the window's engine.
    function collect_blurs(item: var, found: var) {
        if (item.samples !== undefined && item.cached !== undefined && Harness.value(item, "source") !== undefined)
            found.push(item);
        for (let i = 0; i < item.children.length; ++i)
            test.collect_blurs(item.children[i], found);
    }

    function test_shadows_blur_frames_alone_data() {
        return ["quick add", "task editor", "complete dialog", "goal editor", "settings", "action menu", "day picker",
                "description"].map(layer => ({ tag: layer, layer: layer }));
    }

    // Every painted shadow under `item`, into `found`.
    function collect_painted(item: var, found: var) {
        if (item.frame_radius !== undefined && item.blur !== undefined)
            found.push(item);
        for (let i = 0; i < item.children.length; ++i)
            test.collect_painted(item.children[i], found);
    }

    // Each layer's shadows blur a frame with nothing drawn in it and keep the result: a caret blinking in the
    // dialog, or any other change inside its sheet, then draws one frame without blurring again (which costs most
    // of a core where OpenGL runs on the processor). Without shaders, each layer's shadow is painted.
    function test_shadows_blur_frames_alone(data) {
        const shown = test.open(data.layer);
        verify(shown(), "open");
        const found = [];
        if (test.window.contentItem.GraphicsInfo.api === GraphicsInfo.Software) {
            tryVerify(() => {
                found.length = 0;
                test.collect_painted(test.window.contentItem, found);
                return found.some(painted => painted.visible && painted.width > 0);
            }, 1000, "the layer's shadow is painted");
            test.close(data.layer, "escape");
            verify(!shown(), "closed");
            return;
        }
        tryVerify(() => {
            found.length = 0;
            test.collect_blurs(test.window.contentItem, found);
            return found.length > 0;
        }, 1000, "the layer's shadow is built");
        for (const blur of found) {
            const source = Harness.value(blur, "source") as Item;
            verify(source, "the shadow blurs an item");
            compare(source.children.length, 0, "what the shadow blurs has nothing drawn in it");
            verify(blur.cached, "the shadow keeps its blur");
        }
        test.close(data.layer, "escape");
        verify(!shown(), "closed");
    }
}
