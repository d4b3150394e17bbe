import QtQuick
import QtTest
import Brindlow

// Every vector glyph the window shows, in each place that shows one, is drawn whole, in its ink and with smoothed
// edges: the window's picture of it is told against the same paths drawn by QPainter over what lies beneath
// (Harness.glyph_faults). A renderer's layer that cuts a glyph, loses it or blurs it fails here. The close button's
// cross is drawn in whole device pixels, and its ink is told against the theme's colour as the screen shows it. The suite runs again
// on X servers of their own under both renderers at scales 1, 1.5 and 2.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft

    name: "Glyphs"
    when: windowShown

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        const goal = Store.goals.get(0).id;
        test.draft.goal_id = goal;
        test.draft.title = "Write";
        test.draft.description = "Notes";
        Store.add(test.draft, 0, false);
        // On Tuesdays, so that the task with a description is the one in focus today, a Monday.
        Store.routine_save("", "Run", 0, 2, 0, goal);
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
    }

    function cleanup() {
        const w = test.window;
        const cross = test.close_cross();
        if (cross)
            cross.parent.parent.windows = false;
        w.showing_settings = false;
        w.showing_menu = false;
        w.mobile = false;
        w.tab = 0;
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        Preferences.theme = 0;
        Preferences.language = 1;
        Preferences.save();
    }

    // The opacity an item is drawn with.
    function drawn_opacity(item: Item): real {
        let value = 1;
        for (let at = item; at; at = at.parent)
            value *= at.opacity;
        return value;
    }

    // Each place with glyphs, light in English and dark in German (a text's width moves the glyphs after it by
    // fractions of a pixel). `glyphs` names the glyphs that must be among those shown, as many as given; over an
    // open layer only the layer's own are told (`within`), as the rest lie dimmed or covered.
    function test_glyphs_drawn_whole_data() {
        const places = [
            { place: "Today", tab: 0, glyphs: { control_icon: 2, button_icon: 2, calendar_icon: 1, return_glyph: 1 } },
            { place: "Focus", tab: 1, glyphs: { info_glyph: 1, return_glyph: 1 } },
            { place: "Plan", tab: 3, glyphs: { plus: 7, return_glyph: 1 } },
            { place: "Goals", tab: 4, glyphs: { return_glyph: 1 } },
            { place: "action menu", tab: 0, menu: true, within: "action_menu", glyphs: { return_glyph: 1 } },
            { place: "About", tab: 0, about: true, within: "settings_layer", glyphs: { hand: 1, arrow: 4 } },
            { place: "compact tab bar", tab: 0, mobile: true, glyphs: { tab_icon: 5 } }
        ];
        const cases = [];
        for (const place of places) {
            cases.push(Object.assign({ tag: place.place + ", light, English", theme: 1, language: 1 }, place));
            cases.push(Object.assign({ tag: place.place + ", dark, German", theme: 2, language: 2 }, place));
        }
        return cases;
    }

    function test_glyphs_drawn_whole(data) {
        const w = test.window;
        Preferences.theme = data.theme;
        Preferences.language = data.language;
        Preferences.save();
        if (data.mobile) {
            w.mobile = true;
            verify(Harness.resize(w, 560, 760), "the narrow window's size from the server");
        }
        w.tab = data.tab;
        if (data.about) {
            w.settings_page = 2;
            w.showing_settings = true;
        }
        w.showing_menu = data.menu === true;
        // Pages fade in, layers fade and slide in, hover backgrounds fade: the picture is told once they have.
        const page = [w.today, w.focus_page, null, Harness.value(w, "plan"), Harness.value(w, "goals")][data.tab];
        tryVerify(() => page && w.fading === -1 && test.drawn_opacity(page) === 1, 3000, "the page shown");
        if (data.about)
            tryVerify(() => findChild(w.contentItem, "settings_layer").item.progress === 1, 3000, "the layer shown");
        wait(200);

        if (data.mobile)
            verify(w.compact, "the window narrowed");
        const within = data.within ? findChild(w.contentItem, data.within) : w.contentItem;
        verify(within, data.within);
        const missing = () => {
            const counts = {};
            for (const glyph of Harness.glyphs(within))
                counts[glyph.objectName] = (counts[glyph.objectName] ?? 0) + 1;
            return Object.keys(data.glyphs).filter(name => (counts[name] ?? 0) < data.glyphs[name])
                .map(name => `${name}: ${counts[name] ?? 0} shown`).join(", ");
        };
        for (let waited = 0; missing() !== "" && waited < 3000; waited += 50)
            wait(50);
        compare(missing(), "", "every glyph shown");
        compare(Harness.glyph_faults(within).join("\n"), "");
    }

    // The close button's cross in the header.
    function close_cross(): Item {
        return findChild(test.window.contentItem, "close_cross");
    }

    // The colour the screen shows inside the close button's circle, beside its cross.
    function circle_shown(button: Item): string {
        const row = Harness.shown_row(button, button.height / 2);
        return row.colors[Math.floor(button.mapToItem(null, 3, 0).x * row.ratio)];
    }

    // A theme that comes in (as the start brings the stored one) colours the close button at once, in its first frame:
    // no colour fades from the theme before, so no frame shows the cross in one theme's ink on the other's circle.
    function test_close_button_in_the_new_theme_at_its_first_frame_data() {
        return [
            { tag: "light, then dark", from: 1, to: 2, before: "#eae8e4", after: "#2c2b29" },
            { tag: "dark, then light", from: 2, to: 1, before: "#2c2b29", after: "#eae8e4" }
        ];
    }

    function test_close_button_in_the_new_theme_at_its_first_frame(data) {
        const w = test.window;
        Preferences.theme = data.from;
        Preferences.save();
        tryVerify(() => test.close_cross() !== null, 3000, "the close button shown");
        const button = test.close_cross().parent;
        tryVerify(() => test.circle_shown(button) === data.before, 3000, "the circle in the theme before");
        Preferences.theme = data.to;
        Preferences.save();
        waitForRendering(w.contentItem, 3000);
        compare(test.circle_shown(button), data.after);
    }

    // The cross at its ink, not grey: its two strokes' device pixels at the theme's colour, or white on the Windows
    // close button's red under the pointer. A smoothed cross of a device pixel falls between the pixels at scale 1.
    function test_close_cross_at_its_ink_data() {
        return [
            { tag: "circles, light", theme: 1, ink: "#292826" },
            { tag: "circles, dark", theme: 2, ink: "#ebe9e5" },
            { tag: "Windows, light", theme: 1, windows: true, ink: "#292826" },
            { tag: "Windows, dark", theme: 2, windows: true, ink: "#ebe9e5" },
            { tag: "Windows, light, pointer over the close", theme: 1, windows: true, hover: true, ink: "#ffffff" }
        ];
    }

    function test_close_cross_at_its_ink(data) {
        const w = test.window;
        Preferences.theme = data.theme;
        Preferences.save();
        tryVerify(() => test.close_cross() !== null, 3000, "the close button shown");
        const cross = test.close_cross();
        const button = cross.parent;
        button.parent.windows = data.windows === true;
        if (data.hover)
            Harness.mouse(button, "move", button.width / 2, button.height / 2);
        const ink = Qt.color(data.ink);
        // Whole device pixels along both diagonals, most of them at the ink: 2 × 10 px long.
        let shown = null;
        const enough = () => {
            shown = Harness.ink_shown(cross, ink, 12);
            return shown.count >= 0.8 * 2 * 10 * shown.ratio;
        };
        // Until the frame with the theme and the look has been shown.
        for (let tries = 0; tries < 60 && !enough(); ++tries)
            waitForRendering(w.contentItem, 50);
        verify(enough(), `${shown.count} device pixels within 12 of ${ink}, the nearest ${shown.nearest} from it`);
        if (data.hover)
            Harness.mouse(button, "move", -20, button.height / 2);
    }
}
