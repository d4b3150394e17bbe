import QtQuick
import QtTest
import Brindlow

// Switching the language changes every text of the real window at once: those of the markup and those the
// core and Names build ("Tomorrow", "Tue, 15 Dec", durations, "Space"). The modifier names of the key hints
// are the system's and stay as they are in every language.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()

    name: "Language"
    when: windowShown

    property task draft

    function init() {
        const w = test.window;
        Harness.set_now("2026-12-14T10:00:00"); // a Monday
        Harness.restart();
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.showing_menu = false;
        // The Today page is built on its first visit.
        w.tab = 1;
        w.tab = 0;
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        for (const [title, day] of [["Write", 0], ["Call", 1], ["Plan", 2]]) {
            test.draft.title = title;
            Store.add(test.draft, day, false);
        }
        w.focus_tab();
    }

    function cleanup() {
        test.window.showing_menu = false;
        Preferences.language = 0;
        Preferences.save();
    }

    // Every text shown in the window now.
    function shown(): var {
        const texts = [];
        const visit = item => {
            if (!item.visible)
                return;
            if (item.text !== undefined && typeof item.text === "string" && item.text !== "")
                texts.push(item.text);
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i]);
        };
        visit(test.window.contentItem);
        return texts;
    }

    function switch_to(language: int) {
        Preferences.language = language;
        Preferences.save();
        waitForRendering(test.window.contentItem);
    }

    function test_switch_live_data() {
        return [
            { tag: "German", language: 2,
              present: ["Morgen", "Mi, 16. Dez", "0 min gearbeitet", "Del", "Alt+↑↓", "Leertaste"],
              absent: ["Tomorrow", "Wed, 16 Dec", "0m worked", "Entf", "Space"] },
            { tag: "English", language: 1,
              present: ["Tomorrow", "Wed, 16 Dec", "0m worked", "Del", "Alt+↑↓", "Space"],
              absent: ["Morgen", "Mi, 16. Dez", "0 min gearbeitet", "Entf", "Leertaste"] }
        ];
    }

    // Back and forth without a restart; the action menu's key caps too.
    function test_switch_live(data) {
        test.switch_to(data.language === 2 ? 1 : 2);
        test.switch_to(data.language);
        const texts = test.shown();
        for (const text of data.present)
            verify(texts.indexOf(text) >= 0, text + " in " + JSON.stringify(texts));
        for (const text of data.absent)
            verify(texts.indexOf(text) < 0, text + " gone");
        keyClick(Qt.Key_F10);
        verify(test.window.showing_menu);
        waitForRendering(test.window.contentItem);
        const menu = test.shown();
        for (const text of ["Shift+N", "Ctrl+", "Alt+↑", "Del"])
            verify(menu.indexOf(text) >= 0, text + " in the menu");
        for (const text of ["Umschalt+N", "Strg+", "Entf"])
            verify(menu.indexOf(text) < 0, text + " not in the menu");
        compare(menu.indexOf(data.language === 2 ? "Leertaste" : "Space") >= 0, true, "the space key's name in the menu");
        keyClick(Qt.Key_Escape);
    }
}
