import QtQuick
import QtTest
import Brindlow

// The quick add's title row in the real window, at the smallest and the first window size: the chips keep their
// natural widths while the title field keeps 200 px; a goal name too long for that is elided instead, so the
// title is never squeezed out. The suite also runs scaled.
TestCase {
    id: test

    name: "QuickAddFit"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property string long_name: "Persönliche Weiterentwicklung und Gesundheitsvorsorge"

    function initTestCase() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        Store.goal_save("", test.long_name, "", "#7d8b9c");
    }

    function cleanup() {
        test.window.adding = false;
        Preferences.language = 1;
        Preferences.save();
    }

    function test_title_keeps_its_room_data() {
        const cases = [];
        for (const [width, height] of [[860, 600], [1120, 760]]) {
            for (const language of [1, 2]) {
                const size = `${width}x${height} ${language === 2 ? "German" : "English"}`;
                cases.push({ tag: size + ", long goal", width, height, language, tabs: 1, name: test.long_name,
                             elided: true });
                cases.push({ tag: size + ", short goal", width, height, language, tabs: 2, name: "Work",
                             elided: false });
            }
        }
        return cases;
    }

    function test_title_keeps_its_room(data) {
        const w = test.window;
        w.visible = true;
        w.width = data.width;
        w.height = data.height;
        w.requestActivate();
        tryVerify(() => w.active);
        Preferences.language = data.language;
        Preferences.save();
        w.tab = 0;
        w.focus_tab();
        keyClick(Qt.Key_N);
        verify(w.adding);
        const layer = findChild(w.contentItem, "adding_layer");
        tryVerify(() => layer.item && layer.item.dialog);
        const quick = layer.item.dialog;
        const title = findChild(quick, "title");
        tryVerify(() => title.activeFocus);
        for (let i = 0; i < data.tabs; ++i)
            keyClick(Qt.Key_Tab);
        // Wednesday: the day chip at one of its longer texts.
        for (let i = 0; i < 2; ++i)
            keyClick(Qt.Key_Down);
        for (const c of "Arzt")
            keyClick(c);
        compare(title.text, "Arzt");
        verify(waitForRendering(w.contentItem));

        const day_chip = findChild(quick, "day_chip");
        const goal_chip = findChild(quick, "goal_chip");
        const name = findChild(goal_chip, "chip_text");
        compare(goal_chip.text, data.name);
        compare(quick.width, 600);
        // Left to right without overlap, the goal chip 10 px inside the card.
        verify(title.width >= 200, `the title keeps ${title.width} px`);
        compare(day_chip.x, title.x + title.width + 14);
        compare(goal_chip.x, day_chip.x + day_chip.width + 14);
        compare(goal_chip.x + goal_chip.width, quick.width - 10);
        // The day chip keeps its natural width; the goal's name only where the title keeps 200 px.
        const day_text = findChild(day_chip, "chip_text");
        compare(day_text.width, day_text.implicitWidth);
        verify(!day_text.truncated);
        compare(name.truncated, data.elided);
        if (data.elided) {
            compare(title.width, 200);
            verify(name.width < name.implicitWidth);
            verify(name.contentWidth <= name.width + 0.5, "the elided name stays in its box");
        } else {
            compare(name.width, name.implicitWidth);
            verify(title.width > 200, "the title takes all the rest");
        }
    }
}
