import QtQuick
import QtTest
import Brindlow

// A task title, a routine title and a goal name holding a line break, as sync or an older file leaves one, in every
// view and layer of the real window that shows them on one line: each break is a space, and the text is on one
// line, whole where it has the room (it was cut at the break: "Title…", "Routi…", or wrapped onto a second line).
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft
    property string task_id: ""

    name: "LineBreaks"
    when: windowShown

    // The stored texts, each with `br` between its two words; the first words mark them in the window. The variants
    // are lines of their own: a line feed in one makes two.
    function stored(br: string): var {
        return { goal: "Amber" + br + "goal", task: "Birch" + br + "task", worked: "Cedar" + br + "task",
                 routine: "Dune" + br + "routine", variants: "Fir" + br + "variant\nGum" };
    }

    function init() {
        const w = test.window;
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        w.visible = true;
        w.width = 1120;
        w.height = 760;
        w.tab = 0;
    }

    function cleanup() {
        test.back_to_today();
        Preferences.language = 1;
        Preferences.save();
    }

    // The Today page of today with no layer open, where each place is opened from.
    function back_to_today() {
        const w = test.window;
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.tab = 0;
        Harness.call(w.today, "show", [0]);
    }

    // The goal, a task worked on this morning (its timeline block), an open task, a daily routine and a weekly one
    // with variants, stored and then given their texts straight in the database.
    function fill(texts: var) {
        Store.goal_save("", "Amber", "", "#8c9a7c");
        const goal = Store.goals.get(0).id;
        test.draft.goal_id = goal;
        test.draft.title = "Cedar";
        const worked = Store.add(test.draft, 0, false);
        Store.complete(worked, 480, 570);
        test.draft.title = "Birch";
        test.task_id = Store.add(test.draft, 0, false);
        Store.routine_draft([]);
        Store.routine_save("", "Dune", 1, 0, 0, goal);
        Store.routine_draft(["Fir", "Gum"]);
        Store.routine_save("", "Elm", 0, 2, 0, goal);
        Harness.sql("UPDATE goals SET name = ? WHERE id = ?", [texts.goal, goal]);
        Harness.sql("UPDATE tasks SET title = ? WHERE id = ?", [texts.worked, worked]);
        Harness.sql("UPDATE tasks SET title = ? WHERE id = ?", [texts.task, test.task_id]);
        Harness.sql("UPDATE routines SET title = ? WHERE title = 'Dune'", [texts.routine]);
        Harness.sql("UPDATE routines SET variants = ? WHERE title = 'Elm'", [texts.variants]);
        Harness.refresh();
    }

    function open(place: string) {
        const w = test.window;
        switch (place) {
        case "Today": case "Focus": case "Statistics": case "Plan":
            w.tab = ["Today", "Focus", "Statistics", "Plan"].indexOf(place);
            return;
        case "tomorrow":
            Harness.call(w.today, "show", [1]);
            return;
        case "quick add":
            w.adding = true;
            return;
        case "task editor":
        case "complete dialog":
            w.today.selected = Store.index_of(test.task_id);
            Harness.call(w.today, place === "task editor" ? "edit" : "complete");
            return;
        }
        fail("no place " + place);
    }

    // Every shown text item in the window that holds one of the stored texts. The Focus title is left out: it
    // starts a line at each break.
    function marked_texts(item: var, found: var): var {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (typeof child.truncated === "boolean" && typeof child.text === "string" && child.visible
                    && /Amber|Birch|Cedar|Dune|Fir/.test(child.text) && child.objectName !== "title")
                found.push(child);
            marked_texts(child, found);
        }
        return found;
    }

    function shown(): var {
        return test.marked_texts(test.window.contentItem, []).map(t => t.text);
    }

    function test_shown_on_one_line_data() {
        const breaks = [["CR LF", "\r\n"], ["CR", "\r"], ["LF", "\n"], ["line separator", "\u2028"],
                        ["paragraph separator", "\u2029"]];
        const cases = [];
        for (const [language, name] of [[1, "English"], [2, "German"]]) {
            for (const [kind, br] of breaks)
                cases.push({ tag: `${name}, ${kind}`, language, br });
        }
        return cases;
    }

    function test_shown_on_one_line(data) {
        Preferences.language = data.language;
        Preferences.save();
        test.fill(test.stored(data.br));
        // Where each text shows, as many times as it shows there (the worked task: its row and its timeline block;
        // the goal in Statistics: its filter chip and its legend entry), and where the variants show in a text of
        // their own (the Plan chip's summary).
        const places = [
            { place: "Today", shows: ["Cedar task", "Cedar task", "Birch task"] },
            { place: "tomorrow", shows: ["Dune routine"] },
            { place: "Focus", shows: ["Amber goal"] },
            { place: "Statistics", shows: ["Amber goal", "Amber goal"] },
            { place: "Plan", shows: ["Dune routine"], variants: true },
            { place: "quick add", shows: ["Amber goal"] },
            { place: "task editor", shows: ["Amber goal"] },
            { place: "complete dialog", shows: ["Birch task"] }
        ];
        for (const p of places) {
            test.back_to_today();
            test.open(p.place);
            const counted = text => test.shown().filter(t => t === text).length;
            tryVerify(() => p.shows.every(text => counted(text) >= p.shows.filter(t => t === text).length), 5000,
                      `${p.place} shows ${JSON.stringify(p.shows)}: ${JSON.stringify(test.shown())}`);
            if (p.variants)
                verify(test.shown().some(t => t.includes("Fir") && t.includes(" / Gum, ")), "the variants in a summary");
            waitForRendering(test.window.contentItem);
            for (const t of test.marked_texts(test.window.contentItem, [])) {
                const at = `${p.place}: ${t.objectName || t} with ${JSON.stringify(t.text)}`;
                verify(!/[\r\n\u2028\u2029]/.test(t.text), at + " holds a line break");
                compare(t.lineCount, 1, at + " on one line");
                verify(!t.truncated, at + " elided with room to spare");
            }
        }
    }
}
