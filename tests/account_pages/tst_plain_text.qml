import QtQuick
import QtTest
import Brindlow
import AccountTest

// What the database, the sync server or a release check hands the views is drawn as it stands, in every view and
// layer of the real window: markup in a title or name is neither rendered nor followed (an <img> in it would fetch its
// address). It sits with the account pages for their stand-in server, which records each request it gets.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft
    property string task_id: ""

    name: "PlainText"
    when: windowShown
    visible: true

    TextMetrics {
        id: metrics
    }

    // A text left to guess its format, as the views' texts did: its image is asked for.
    Component {
        id: guessing

        Text {
            textFormat: Text.AutoText
        }
    }

    // A stored or received string that names `what`: read as markup, it draws `what` in bold and an "&", and
    // its image asks the stand-in for "/what.png".
    function marked(what: string): string {
        return "<img src=\"" + StandIn.base + "/" + what + ".png\"> <b>" + what + "</b> &amp;";
    }

    function init() {
        const w = test.window;
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        w.visible = true;
        w.width = 1120;
        w.height = 760;
        w.tab = 0;
        Store.goal_save("", marked("goal"), marked("why"), "#8c9a7c");
        const goal = Store.goals.get(0).id;
        test.draft.goal_id = goal;
        test.draft.title = marked("worked");
        Store.complete(Store.add(test.draft, 0, false), 480, 570);
        test.draft.title = marked("task");
        test.draft.description = "- [ ] outline";
        test.task_id = Store.add(test.draft, 0, false);
        Store.routine_draft([marked("variant")]);
        Store.routine_save("", marked("routine"), 1, 0, 0, goal);
        StandIn.forget_requests();
    }

    function cleanup() {
        const w = test.window;
        StandIn.offer_update(0, "");
        w.adding = false;
        w.drafting = false;
        w.completing = false;
        w.showing_settings = false;
        if (w.focus_page)
            w.focus_page.showing_description = false;
        w.tab = 0;
        if (Account.signed_in) {
            Account.sign_out();
            tryCompare(Account, "signed_in", false);
        }
    }

    // Signed in to the stand-in, whose next account load answers with marked texts.
    function sign_in() {
        const email = "ada@example.org";
        StandIn.add_user(email, "correct horse", false);
        Account.change_server(StandIn.base);
        Account.sign_in(email, "correct horse", "");
        tryCompare(Account, "signed_in", true);
        tryCompare(Account, "busy", false);
        StandIn.script("GET", "/users/me", 200, JSON.stringify({ email: marked("email"), totp_enabled: false }), 0);
        StandIn.script("GET", "/sessions", 200, JSON.stringify([{
            id: "6f1c2b1e-8a3d-4c5e-9f70-1a2b3c4d5e6f", device: marked("device"), operating_system: marked("system"),
            last_used_at: "2026-12-14T08:59:00Z", current: false
        }]), 0);
        StandIn.script("POST", "/users/me/totp", 200, JSON.stringify({ secret: marked("key"), url: StandIn.totp_url() }), 0);
    }

    function open(place: string) {
        const w = test.window;
        switch (place) {
        case "Today": case "Focus": case "Statistics": case "Plan": case "Goals":
            w.tab = ["Today", "Focus", "Statistics", "Plan", "Goals"].indexOf(place);
            if (place === "Focus")
                w.focus_page.showing_description = true;
            return;
        case "quick add":
            w.adding = true;
            return;
        case "task editor":
        case "complete dialog":
            w.today.selected = Store.index_of(test.task_id);
            Harness.call(w.today, place === "task editor" ? "edit" : "complete");
            return;
        case "account":
            sign_in();
            w.open_settings(0);
            tryCompare(Account, "email", marked("email"));
            Account.totp_start();
            tryVerify(() => Account.totp_secret !== "");
            return;
        case "update dialog":
            StandIn.offer_update(1, marked("version"));
            return;
        }
        fail("no place " + place);
    }

    // Every text item in the window that holds a marked string, shown or not, with the names it holds.
    function marked_texts(item: var, found: var): var {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (typeof child.textFormat === "number" && typeof child.text === "string") {
                const names = [];
                const pattern = /<b>(\w+)<\/b> &amp;/g;
                for (let m = pattern.exec(child.text); m; m = pattern.exec(child.text))
                    names.push(m[1]);
                if (names.length > 0)
                    found.push({ item: child, names: names });
            }
            marked_texts(child, found);
        }
        return found;
    }

    // The marked texts not as wide as their whole string, each with that string's `width`.
    function too_narrow(): var {
        const narrow = [];
        for (const t of marked_texts(test.window.contentItem, [])) {
            metrics.font = t.item.font;
            metrics.text = t.item.text;
            if (!(Math.abs(t.item.implicitWidth - metrics.advanceWidth) < 5)) {
                t.width = metrics.advanceWidth;
                narrow.push(t);
            }
        }
        return narrow;
    }

    function shown_names(): var {
        const names = [];
        for (const t of marked_texts(test.window.contentItem, []))
            if (t.item.visible)
                names.push(...t.names);
        return names;
    }

    function images_asked(): var {
        return StandIn.requests().map(r => r.path).filter(path => path.endsWith(".png"));
    }

    function test_stored_text_shows_as_it_stands_data() {
        return [
            { tag: "Today", shows: ["task", "worked", "routine", "variant"] },
            { tag: "Focus", shows: ["routine", "variant", "goal"] },
            { tag: "Statistics", shows: ["goal"] },
            { tag: "Plan", shows: ["routine", "variant"] },
            { tag: "Goals", shows: ["goal", "why"] },
            { tag: "quick add", shows: ["goal"] },
            { tag: "task editor", shows: ["goal"] },
            { tag: "complete dialog", shows: ["task"] },
            { tag: "account", shows: ["email", "device", "system", "key"] },
            { tag: "update dialog", shows: ["version"] },
        ];
    }

    function test_stored_text_shows_as_it_stands(data) {
        open(data.tag);
        tryVerify(() => data.shows.every(name => shown_names().includes(name)), 5000,
                  "shown: " + shown_names().join(", "));
        waitForRendering(test.window.contentItem);
        // Drawn as markup, a text is as wide as "x &" and an image; drawn as it stands, as the whole string (a
        // wrapped text may lay it a few pixels wider). Looked for again for a while: a text the window has not laid
        // out yet, or one about to go with the page it stood on, may not have its width yet.
        for (let tries = 0; tries < 50 && too_narrow().length > 0; ++tries)
            wait(100);
        for (const t of too_narrow())
            verify(false, `${t.item.objectName || t.item} with ${t.names} is ${t.item.implicitWidth} px wide, the `
                   + `string ${t.width} px`);
        // The guessing text goes last: once its image is asked for, one from the views would have been too.
        const control = "/control-" + data.tag.replace(/\W/g, "_") + ".png";
        verify(createTemporaryObject(guessing, test, { text: "<img src=\"" + StandIn.base + control + "\">" }));
        tryVerify(() => images_asked().includes(control), 5000, "the guessing text asks for its image");
        compare(images_asked().filter(path => path !== control), [], "no view asks for an image");
    }
}
