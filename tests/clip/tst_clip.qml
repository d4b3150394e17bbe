import QtQuick
import QtTest
import Brindlow

// Whatever clips a view clips every glyph in it: the screen shows nothing of a glyph outside the part of the window
// that its view leaves, as the view opens and after each step of a scroll, where the software renderer draws only
// what changed and a stray glyph would stay. Each view that holds glyphs, scrolled; the suite runs again on X servers
// of their own under both renderers at scales 1, 1.5 and 2, and reads back what the server shows.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()

    name: "Clip"
    when: windowShown

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        const goal = Store.goals.get(0).id;
        // Daily routines fill every weekday row, so that Plan's list runs far past its end.
        for (const title of ["Stretch for ten minutes", "Read a chapter", "Walk", "Plan tomorrow", "Tidy the desk"])
            Store.routine_save("", title, 1, 0, 0, goal);
        // Enough goals to scroll the Goals page.
        for (let i = 0; i < 14; ++i)
            Store.goal_save("", "Goal " + i, "", "#c07a5c");
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        verify(Harness.resize(w, 860, 600), "the window's size from the server");
    }

    function cleanup() {
        const w = test.window;
        // A page keeps its offset while it lives, and the pages live on for the suite's next tests.
        for (const place of ["plan", "goals", "menu", "about"]) {
            const view = test.view_of(place);
            if (view)
                view.contentY = view.originY;
        }
        w.showing_settings = false;
        w.showing_menu = false;
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        w.tab = 0;
        // The next suite starts once the page has faded in.
        test.settle(w.today);
    }

    // The nearest item above `item` that scrolls.
    function flickable_above(item: Item): Item {
        for (let at = item; at; at = at.parent) {
            if (at.contentY !== undefined && at.clip)
                return at;
        }
        return null;
    }

    // Where an item lies and how opaque it is drawn, as text: two alike in frames that follow each other mean that its
    // entrance has ended.
    function placement(item: Item): string {
        let opacity = 1;
        for (let at = item; at; at = at.parent)
            opacity *= at.opacity;
        const at = item.mapToItem(null, 0, 0);
        return [at.x, at.y, item.width, item.height, opacity].join(" ");
    }

    function settle(item: Item) {
        let last = "";
        tryVerify(() => {
            const now = test.placement(item);
            const same = now === last && now.endsWith(" 1");
            last = now;
            waitForRendering(test.window.contentItem, 200);
            return same;
        }, 5000, "the view shown and still");
    }

    // The scrolling view of each place, once it is shown.
    function view_of(place: string): Item {
        const w = test.window;
        if (place === "plan") {
            const plan = Harness.value(w, "plan");
            return plan ? test.flickable_above(findChild(plan, "plus")) : null;
        }
        if (place === "goals") {
            const goals = Harness.value(w, "goals");
            return goals ? findChild(goals, "goals_flick") : null;
        }
        if (place === "menu")
            return test.flickable_above(findChild(w.contentItem, "key_cap_0"));
        return findChild(w.contentItem, "settings_body");
    }

    // Each view that holds glyphs, with the scroll offsets it is taken through (as parts of its range), a frame drawn
    // at each, and what comes then: a routine added, which moves the add buttons along.
    function test_glyphs_kept_inside_their_views_data() {
        const down = [0.1, 0.2, 0.3, 0.45, 0.6, 0.75, 0.9, 1];
        const back = down.concat([0.85, 0.7, 0.5, 0.35, 0.15]);
        return [
            { tag: "Plan, as it opens", place: "plan", tab: 3, steps: [] },
            { tag: "Plan, scrolled down step by step", place: "plan", tab: 3, steps: down },
            { tag: "Plan, scrolled down and back", place: "plan", tab: 3, steps: back },
            { tag: "Plan, scrolled down, a routine added", place: "plan", tab: 3, steps: down, then: "routine" },
            { tag: "Goals, scrolled", place: "goals", tab: 4, steps: back },
            { tag: "action menu, scrolled", place: "menu", tab: 3, steps: back },
            { tag: "About, scrolled", place: "about", tab: 0, steps: back }
        ];
    }

    function test_glyphs_kept_inside_their_views(data) {
        const w = test.window;
        w.tab = data.tab;
        if (data.place === "about") {
            w.settings_page = 2;
            w.showing_settings = true;
        }
        w.showing_menu = data.place === "menu";
        tryVerify(() => test.view_of(data.place) !== null, 3000, "the view built");
        const view = test.view_of(data.place);
        test.settle(view);
        verify(Harness.glyphs(view).length > 0 || data.steps.length > 0, "glyphs in the view");
        if (data.steps.length > 0) {
            const range = view.contentHeight - view.height;
            verify(range > 40, `the view scrolls (by ${range})`);
            for (const step of data.steps) {
                view.contentY = view.originY + step * range;
                verify(waitForRendering(w.contentItem, 3000), "a frame drawn");
            }
        }
        if (data.then === "routine") {
            Store.routine_save("", "Water the plants", 1, 0, 0, Store.goals.get(0).id);
        }
        compare(Harness.glyphs_outside(view).join("\n"), "");
    }

    // The items named `name` under `item`, its own children first.
    function named(item: Item, name: string): var {
        let found = [];
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (child.objectName === name)
                found.push(child);
            found = found.concat(test.named(child, name));
        }
        return found;
    }

    // A view that holds all its chips or rows at once draws only those it shows: after each step of a scroll, the
    // frame that step draws shows the text of every chip or row that lies wholly inside the view; so again once a
    // routine or goal added at the top has moved them all along, and once the window has grown and shrunk.
    function test_what_the_view_shows_is_drawn_data() {
        const steps = [0.1, 0.3, 0.55, 0.8, 1, 0.7, 0.45, 0.2, 0];
        const goal = () => Store.goals.get(0).id;
        return [
            { tag: "Plan", place: "plan", tab: 3, steps: steps, name: "chip_title",
              add: () => Store.routine_save("", "Water the plants", 1, 0, 0, goal()) },
            { tag: "Goals", place: "goals", tab: 4, steps: steps, name: "row_name",
              add: () => {
                  Store.goal_save("", "Goal at the top", "", "#c07a5c");
                  Store.goal_move(Store.goal_count - 1, 0);
              } }
        ];
    }

    // Every text named `name` that lies wholly inside `view` is on the screen, once the frame of a change is drawn.
    function check_drawn(view: Item, name: string, when: string) {
        let seen = 0;
        for (const text of test.named(view.contentItem, name)) {
            const top = text.mapToItem(view, 0, 0).y;
            if (text.text === "" || top < 0 || top + text.height > view.height)
                continue;
            const shown = Harness.ink_shown(text, text.color, 40);
            verify(shown.count > 0, `${when}: "${text.text}" at ${top} not drawn (nearest ${shown.nearest})`);
            ++seen;
        }
        verify(seen > 0, when + ": texts in view");
    }

    function test_what_the_view_shows_is_drawn(data) {
        const w = test.window;
        w.tab = data.tab;
        tryVerify(() => test.view_of(data.place) !== null, 3000, "the view built");
        const view = test.view_of(data.place);
        test.settle(view);
        const range = view.contentHeight - view.height;
        verify(range > 40, `the view scrolls (by ${range})`);
        for (const step of data.steps) {
            view.contentY = view.originY + step * range;
            verify(waitForRendering(w.contentItem, 3000), "a frame drawn");
            test.check_drawn(view, data.name, "at " + step);
        }
        view.contentY = view.originY + range / 2;
        verify(waitForRendering(w.contentItem, 3000), "a frame drawn");
        test.check_drawn(view, data.name, "half way");
        data.add();
        verify(waitForRendering(w.contentItem, 3000), "a frame drawn");
        test.check_drawn(view, data.name, "one added at the top");
        for (const size of [[860, 760], [860, 480], [860, 600]]) {
            verify(Harness.resize(w, size[0], size[1]), "the window's size from the server");
            test.check_drawn(view, data.name, "at " + size.join(" x "));
        }
    }
}
