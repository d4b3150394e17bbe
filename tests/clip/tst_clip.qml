import QtQuick
import QtTest
import Brindlow
import AccountTest

// Every view that clips what it holds keeps it inside: in every frame that a step of the view draws, the screen shows
// nothing of the view outside the part of the window that its box and the clips above it leave, and once the step has
// drawn, what lies wholly inside it is drawn as the window draws it whole, each text in its colour. The steps scroll a
// list, a page or an editor's body through its range and back, move a field's text under its caret, move the
// timeline's hours across its bars, or fade a page in as its picture. The suite runs again on X servers of their own
// under both renderers at scales 1, 1.5 and 2, and reads back what the server shows.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    readonly property string email: "ada@example.org"
    readonly property string password: "correct horse"
    property task draft
    // When the test's last change to the data was made.
    property real began: 0

    name: "Clip"
    when: windowShown

    // The smallest window, where the views scroll furthest.
    function initTestCase() {
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        verify(Harness.resize(w, 860, 600), "the window's size from the server");
        Harness.pointer_away(w);
    }

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.began = Date.now();
    }

    function cleanup() {
        const w = test.window;
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.editing_goal = false;
        w.showing_settings = false;
        w.showing_menu = false;
        if (w.focus_page)
            w.focus_page.showing_description = false;
        if (Account.signed_in) {
            Account.sign_out();
            tryCompare(Account, "signed_in", false);
        }
        // A page keeps its offset while it lives, and the pages live on for the suite's next tests.
        for (const view of [test.today_list(), test.plan_list(), test.goals_page()]) {
            if (view)
                view.contentY = view.originY;
        }
        if (w.width !== 860 || w.height !== 600)
            verify(Harness.resize(w, 860, 600), "the window's size from the server");
        // The globals keep them across a restart.
        if (Preferences.language !== 0 || Preferences.theme !== 0) {
            Preferences.language = 0;
            Preferences.theme = 0;
            Preferences.save();
        }
    }

    // The window as it opens, for the suites after this one, once the page has faded in.
    function cleanupTestCase() {
        const w = test.window;
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        w.tab = 0;
        verify(Harness.stand_still(w.contentItem), "the window still");
    }

    // The data the views show.

    function add_tasks(count: int) {
        test.draft.goal_id = Store.goals.get(0).id;
        for (let i = 0; i < count; ++i) {
            test.draft.title = "Task " + i + " of the day";
            // Descriptions with check boxes, drawn as glyphs, and a link in every third.
            const description = "- [ ] outline\n- [x] draft\nNotes with a [link](https://example.org)";
            test.draft.description = i % 3 === 0 ? description : "";
            Store.add(test.draft, 0, false);
        }
    }

    // Daily routines fill every weekday row, so that Plan's list runs far past its end.
    function add_routines() {
        for (const title of ["Stretch for ten minutes", "Read a chapter", "Walk", "Plan tomorrow", "Tidy the desk"])
            Store.routine_save("", title, 1, 0, 0, Store.goals.get(0).id);
    }

    function add_goals() {
        for (let i = 0; i < 14; ++i)
            Store.goal_save("", "Goal " + i, "", "#c07a5c");
    }

    // Entries across the morning, each a bar of the timeline.
    function add_entries() {
        test.add_tasks(3);
        const spans = [[6 * 60, 7 * 60 + 30], [7 * 60 + 45, 8 * 60 + 30], [8 * 60 + 40, 9 * 60 + 50]];
        for (let i = 0; i < spans.length; ++i)
            Store.complete(Store.tasks.get(i).id, spans[i][0], spans[i][1]);
    }

    // A text of `length` characters made of words.
    function words(length: int): string {
        let text = "";
        while (text.length < length)
            text += "Draft the quarterly report with the figures of every team and the plan for next year. ";
        return text.slice(0, length);
    }

    function sign_in() {
        Account.dismiss();
        StandIn.add_user(test.email, test.password, false);
        Account.change_server(StandIn.base);
        Account.sign_in(test.email, test.password, "");
        tryCompare(Account, "signed_in", true);
        tryCompare(Account, "busy", false);
    }

    // Synced and done loading, and no sync left for the nudge that a change asks for 2 s after it (the last one the
    // goal made as the test began), so that the header's sync chip stays as it is while a page steps.
    function synced() {
        const syncs = () => StandIn.requests().filter(request => request.path === "/sync").length;
        tryVerify(() => syncs() > 0 && Account.sync_state === 2 && !Account.busy, 10000, "synced");
        wait(Math.max(0, 2300 - (Date.now() - test.began)));
        tryVerify(() => Account.sync_state === 2 && !Account.busy, 10000, "synced once more");
    }

    // Takes the signed-out page through its forms: resetting the password, a problem said, and back.
    function sign_out_form(view: Item, form: string) {
        const page = findChild(test.window.contentItem, "settings_page").item;
        if (form === "reset") {
            page.reset();
        } else if (form === "problem") {
            page.resetting = false;
            Account.change_server(StandIn.base);
            Account.sign_in(test.email, "wrong", "");
            tryCompare(Account, "busy", false);
            verify(Account.status !== 0, "a problem said");
        } else {
            page.resetting = false;
            Account.dismiss();
        }
    }

    // Sets the preference `setting[0]` to `setting[1]`.
    function prefer(view: Item, setting: var) {
        Preferences[setting[0]] = setting[1];
        Preferences.save();
    }

    // A draft as the Today view hands it over; fields given override the defaults.
    function edit_draft(fields: var) {
        let d = { id: "", title: "", description: "", goal_id: Store.goals.get(0).id, variants: [], anchor: 0,
                  offset: 0, due: 0, repeat: 0, weekdays: 0, has_due: false, due_early: false, recurring: false,
                  open: true, convertible: true };
        for (const key in fields)
            d[key] = fields[key];
        if (d.recurring)
            Store.routine_draft(d.variants);
        Harness.call(test.window, "edit_draft", [d]);
    }

    // Finding the views.

    function today_list(): Item {
        const today = test.window.today;
        return today ? findChild(today, "today_list") : null;
    }

    // The nearest item above `item` that scrolls.
    function flickable_above(item: Item): Item {
        for (let at = item; at; at = at.parent) {
            if (at.contentY !== undefined)
                return at;
        }
        return null;
    }

    function plan_list(): Item {
        const plan = Harness.value(test.window, "plan");
        return plan ? test.flickable_above(findChild(plan, "plus")) : null;
    }

    function goals_page(): Item {
        const goals = Harness.value(test.window, "goals");
        return goals ? findChild(goals, "goals_flick") : null;
    }

    // The first item under `item` that `match` accepts, its own children first.
    function find(item: Item, match: var): Item {
        if (!item)
            return null;
        for (let i = 0; i < item.children.length; ++i) {
            if (match(item.children[i]))
                return item.children[i];
        }
        for (let i = 0; i < item.children.length; ++i) {
            const found = test.find(item.children[i], match);
            if (found)
                return found;
        }
        return null;
    }

    // The timeline's clip: the item that cuts its hours, bars and now-line.
    function timeline_clip(): Item {
        const timeline = test.find(test.window.today, child => child.hour_height !== undefined);
        return findChild(timeline, "now_line")?.parent.parent ?? null;
    }

    // The text input under `item`.
    function input_in(item: Item): Item {
        if (item && item.cursorPosition !== undefined)
            return item;
        return test.find(item, child => child.cursorPosition !== undefined);
    }

    function dialog(layer: string): Item {
        const loader = findChild(test.window.contentItem, layer);
        return loader && loader.item ? (loader.item.dialog ?? loader.item) : null;
    }

    // The steps.

    // Shows the page of `tab` as a user comes back to it: visited, left for Today (or Statistics, from Today) and shown
    // again. The software renderer drew a glyph that the clips leave nothing of past its view only on a page shown
    // again, never on its first showing, and most on one that came back from Today.
    function come_back(tab: int) {
        const w = test.window;
        w.tab = tab;
        verify(Harness.stand_still(w.contentItem), "the page shown");
        w.tab = tab === 0 ? 2 : 0;
        verify(Harness.stand_still(w.contentItem), "another page shown");
        w.tab = tab;
    }

    // Scrolls a view to `part` of its range.
    function scroll(view: Item, part: real) {
        const range = view.contentHeight - view.height;
        verify(range > 40, `the view scrolls (by ${range})`);
        view.contentY = view.originY + part * range;
    }

    // Puts a field's caret at `part` of its text, which scrolls the text under it.
    function caret(view: Item, part: real) {
        view.cursorPosition = Math.round(part * view.text.length);
    }

    // Shows the timeline's hours from `part[0]` to `part[1]`.
    function hours(view: Item, part: var) {
        Preferences.timeline_from = part[0];
        Preferences.timeline_to = part[1];
        Preferences.save();
    }

    function step(data: var, view: Item, step: var) {
        if (step === "add") {
            data.add();
            // The rows it adds are built and drawn at once, but a loaded machine may draw that frame later than the
            // moment the window is taken to stand still.
            verify(waitForRendering(test.window.contentItem, 3000), "a frame drawn");
        } else if (step.size) {
            verify(Harness.resize(test.window, step.size[0], step.size[1]), "the window's size from the server");
        } else if (step.scroll !== undefined) {
            test.scroll(view, step.scroll);
        } else if (step.sweep) {
            for (const part of step.sweep) {
                data.move(view, part);
                verify(waitForRendering(test.window.contentItem, 3000), "a frame drawn");
            }
        } else {
            data.move(view, step);
        }
    }

    // Each view that clips what it holds: what it shows (`fill`), how it opens (`open`), where it is (`view`), how a
    // step moves it (`move`) and its steps; a step "add" runs the row's `add`, one with a `size` sizes the window, one
    // with a `scroll` scrolls it, and a `sweep` moves it through many places in one step, a frame drawn at each;
    // `others` are its scroll bar beside it.
    function test_nothing_drawn_outside_data() {
        const down_and_back = [0.5, 1, 0];
        // Plan, Goals, the action menu and About are swept down and back besides, a frame drawn at each place.
        const sweep = { sweep: [0.1, 0.2, 0.3, 0.45, 0.6, 0.75, 0.9, 1, 0.85, 0.7, 0.5, 0.35, 0.15, 0] };
        const swept = down_and_back.concat([sweep]);
        // The window lowered until the page scrolls, and the page scrolled down and back.
        const lowered = [{ size: [860, 400] }, { scroll: 1 }, { scroll: 0.5 }, { scroll: 0 }];
        const added_and_sized = [0.5, "add", { size: [860, 760] }, { size: [860, 480] }, { size: [860, 600] }];
        const w = test.window;
        const settings = page => () => {
            w.settings_page = page;
            w.showing_settings = true;
        };
        const settings_body = () => findChild(w.contentItem, "settings_body");
        const long_task = () => test.edit_draft({ title: test.words(200), description: test.words(1500) });
        const routine = () => test.edit_draft({ title: test.words(200), recurring: true, repeat: 1,
                                                variants: [test.words(150), "Pull", "Legs", "Rest"] });
        const goal = () => Harness.call(w, "start_goal");
        const caret_steps = [1, 0.5, 0];
        return [
            { tag: "Today's list", fill: () => test.add_tasks(30), tab: 0, view: test.today_list,
              others: () => [findChild(w.today, "scroll_thumb")], move: test.scroll, steps: down_and_back },
            // Its bars cut at the top, at the bottom, wholly above, across both edges, and whole.
            { tag: "Today's timeline", fill: test.add_entries, tab: 0, view: test.timeline_clip, move: test.hours,
              steps: [[8, 20], [7, 9], [0, 8], [9, 10], [5, 21]] },
            { tag: "Plan's list", fill: test.add_routines, tab: 3, view: test.plan_list,
              others: () => [findChild(Harness.value(w, "plan"), "plan_scroll_bar")], move: test.scroll,
              steps: swept.concat(added_and_sized),
              add: () => Store.routine_save("", "Water the plants", 1, 0, 0, Store.goals.get(0).id) },
            { tag: "the Goals page", fill: test.add_goals, tab: 4, view: test.goals_page, move: test.scroll,
              steps: swept.concat(added_and_sized),
              add: () => {
                  Store.goal_save("", "Goal at the top", "", "#c07a5c");
                  Store.goal_move(Store.goal_count - 1, 0);
              } },
            { tag: "the action menu", tab: 3, open: () => w.showing_menu = true,
              view: () => test.flickable_above(findChild(w.contentItem, "key_cap_0")),
              others: () => [test.find(findChild(w.contentItem, "action_menu"), child => child.thumb !== undefined)],
              move: test.scroll, steps: swept },
            // The account page signed out and the appearance page fit the body in the smallest window, where they
            // change rather than scroll, and scroll in a lower one.
            { tag: "the settings' signed-out account page", open: settings(0), view: settings_body,
              move: test.sign_out_form, steps: ["reset", "problem", "back"].concat(lowered) },
            { tag: "the settings' signed-in account page", fill: test.sign_in, open: settings(0), view: settings_body,
              then: test.synced, move: test.scroll, steps: down_and_back },
            { tag: "the settings' appearance page", open: settings(1), view: settings_body, move: test.prefer,
              steps: [["language", 2], ["theme", 2]].concat(lowered) },
            { tag: "the settings' About page", open: settings(2), view: settings_body, move: test.scroll,
              steps: swept },
            { tag: "the task editor's body, a task", open: long_task, view: () => findChild(w.contentItem, "body_clip"),
              move: (view, part) => test.scroll(findChild(view, "body"), part), steps: down_and_back },
            { tag: "the task editor's body, a routine", open: routine,
              view: () => findChild(w.contentItem, "body_clip"),
              move: (view, part) => test.scroll(findChild(view, "body"), part), steps: down_and_back },
            { tag: "the Focus description", fill: () => test.add_tasks(1), tab: 1,
              open: () => {
                  test.draft = Store.focus;
                  test.draft.description = Array.from({ length: 40 }, (_, i) => `- [ ] step ${i}`).join("\n");
                  Store.edit(test.draft, 0);
                  w.focus_page.showing_description = true;
              },
              // The card's flickable.
              view: () => findChild(w.focus_page, "card")?.parent.parent ?? null, move: test.scroll,
              steps: down_and_back },
            { tag: "the task editor's title", open: long_task,
              view: () => test.input_in(findChild(w.contentItem, "title_field")), move: test.caret,
              steps: caret_steps },
            { tag: "a routine's variant", open: routine,
              view: () => test.input_in(findChild(w.contentItem, "variant_field")), move: test.caret,
              steps: caret_steps },
            { tag: "the goal editor's name", open: goal,
              view: () => test.input_in(findChild(w.contentItem, "goal_name")), move: test.caret,
              then: view => view.text = test.words(150), steps: caret_steps },
            { tag: "the goal editor's description", open: goal,
              view: () => test.input_in(findChild(w.contentItem, "goal_description")), move: test.caret,
              then: view => view.text = test.words(200), steps: caret_steps },
            { tag: "quick add's title", open: () => w.adding = true,
              view: () => test.input_in(findChild(test.dialog("adding_layer"), "title")), move: test.caret,
              then: view => view.text = test.words(200), steps: caret_steps },
            { tag: "the complete dialog's time", fill: () => test.add_tasks(1),
              open: () => {
                  w.task = Store.tasks.get(0);
                  w.completing = true;
              },
              view: () => test.dialog("completing_layer")?.from_field ?? null, move: test.caret,
              then: view => view.text = test.words(100), steps: caret_steps },
            { tag: "the account's e-mail", open: settings(0),
              view: () => test.input_in(findChild(w.contentItem, "email_field")), move: test.caret,
              then: view => view.text = test.words(300), steps: caret_steps }
        ];
    }

    function test_nothing_drawn_outside(data) {
        const w = test.window;
        if (data.fill)
            data.fill();
        if (data.tab !== undefined)
            test.come_back(data.tab);
        else
            w.tab = 0;
        if (data.open)
            data.open();
        tryVerify(() => data.view() !== null, 3000, "the view built");
        const view = data.view();
        if (data.then)
            data.then(view);
        // Once it has come in: its entrance moves it, and the part of the window it leaves with it.
        verify(Harness.stand_still(view), "the view still");
        const others = data.others ? data.others() : [];
        Harness.keep_frames(view);
        compare(Harness.clip_faults(view, null, others).join("\n"), "", "as it opens");
        for (const step of data.steps) {
            const when = "at " + JSON.stringify(step);
            Harness.keep_frames(view);
            test.step(data, view, step);
            compare(Harness.clip_faults(view, null, others).join("\n"), "", when);
        }
    }

    // The picture of the next page, which fades in: in each frame of the fade, what the page's view holds lies inside
    // the view, and the view shows it.
    function test_fade_picture_clipped_data() {
        return [
            { tag: "Today's list", fill: () => test.add_tasks(30), tab: 0, view: test.today_list },
            { tag: "Today's timeline", fill: test.add_entries, tab: 0, view: test.timeline_clip, from: 8 },
            { tag: "Plan's list", fill: test.add_routines, tab: 3, view: test.plan_list },
            { tag: "the Goals page", fill: test.add_goals, tab: 4, view: test.goals_page }
        ];
    }

    function test_fade_picture_clipped(data) {
        const w = test.window;
        data.fill();
        if (data.from)
            test.hours(null, [data.from, 20]);
        w.tab = data.tab;
        tryVerify(() => data.view() !== null, 3000, "the view built");
        const view = data.view();
        verify(Harness.stand_still(view), "the view still");
        if (view.contentY !== undefined)
            test.scroll(view, 0.5);
        w.tab = 2;
        verify(Harness.stand_still(view), "the window still");
        Harness.keep_frames(view);
        w.tab = data.tab;
        const fading = findChild(w.contentItem, "page_snapshot").parent;
        compare(Harness.clip_faults(view, fading).join("\n"), "");
    }
}
