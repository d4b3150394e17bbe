import QtQuick
import QtTest
import Brindlow
import BrindlowFadeFrames

// A page shown by a switch of the tab fades in as one picture of it, read once from the frame that draws it while the
// page itself is not drawn. The picture lies on the very pixels the page draws, so each frame of the fade is the page
// blended over the window's background, and the last is the page itself. The pixels are told on X servers of their own
// under both renderers at scales 1, 1.5 and 2, as the screen shows them: every frame of real switches, read back as the
// server shows it.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft
    // The opacity a fade is held at as it starts, or -1.
    property real held: -1

    name: "PageFade"
    when: windowShown

    Connections {
        target: test.snapshot() ? test.fade() : null
        enabled: test.held >= 0

        function onRunningChanged() {
            if (!test.fade().running)
                return;
            test.fade().pause();
            test.window.faded = test.held;
        }
    }

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Home", "Rooms and garden", "#c07a5c");
        Store.goal_save("", "Work", "", "#8c9a7c");
        const goal = Store.goals.get(0).id;
        test.draft.goal_id = goal;
        const ids = [];
        for (const title of ["Write the report", "Call the office", "Read"]) {
            test.draft.title = title;
            test.draft.description = "Notes on " + title;
            ids.push(Store.add(test.draft, 0, false));
        }
        // Bars with their labels on Today's timeline, and the week's hours on Statistics.
        Store.complete(ids[0], 420, 510);
        Store.complete(ids[1], 510, 570);
        Store.routine_save("", "Run", 0, 1, 0, goal);
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        // The pointer on the header, where nothing lights up under it.
        mouseMove(w.contentItem, 300, 20);
        // Every page made before, as a visit makes it.
        for (const tab of [4, 3, 2, 0])
            w.tab = tab;
        test.settle();
    }

    function cleanup() {
        const w = test.window;
        // A test that failed while it held a fade holds no fade after it.
        test.held = -1;
        test.fade().resume();
        Preferences.theme = 0;
        Preferences.language = 1;
        Preferences.save();
        w.tab = 0;
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        test.settle();
    }

    function snapshot(): var {
        return findChild(test.window.contentItem, "page_snapshot");
    }

    function fade(): var {
        return findChild(test.window, "page_fade");
    }

    // The element that shows the page of `tab`.
    function fade_element(tab: int): var {
        const page = test.page(tab);
        return page ? page.parent.parent.parent : { opacity: 1 };
    }

    // The page of `tab`.
    function page(tab: int): var {
        const w = test.window;
        return [w.today, w.focus_page, null, Harness.value(w, "plan"), Harness.value(w, "goals")][tab];
    }

    function drawn_opacity(item: Item): real {
        let value = 1;
        for (let at = item; at; at = at.parent)
            value *= at.opacity;
        return value;
    }

    // Waits until no fade runs and the page shown is drawn whole.
    function settle() {
        const w = test.window;
        tryVerify(() => w.fading === -1 && !test.snapshot().taken && test.fade_element(w.tab).opacity === 1, 3000,
                  "the fade ended");
        // The frame that draws the page, if one is still to come.
        waitForRendering(w.contentItem, 500);
    }

    // Switches to `tab` and holds its fade at `opacity` from its start, once its picture is taken.
    function hold_fade(tab: int, opacity: real) {
        const w = test.window;
        test.held = opacity;
        w.tab = tab;
        tryVerify(() => test.fade().paused && test.snapshot().taken, 3000, "the fade started");
        test.held = -1;
        waitForRendering(w.contentItem);
        wait(50);
    }

    // Device columns of the page that cross its texts and glyphs, in the page's pixels.
    function columns(page: Item): var {
        const result = [];
        for (let k = 1; k < 12; ++k)
            result.push(page.width * k / 12 + 0.37);
        return result;
    }

    // The colours of one device column of the page as the screen shows it, from the page's top to its bottom.
    function shown_rows(page: Item, x: real): var {
        const shown = Harness.shown_column(page, x);
        const top = page.mapToItem(null, 0, 0).y;
        return shown.colors.slice(Math.ceil(top * shown.ratio), Math.floor((top + page.height) * shown.ratio));
    }

    function channels(color: string): var {
        return [1, 3, 5].map(at => parseInt(color.substr(at, 2), 16));
    }

    // Every frame the screen shows while the tab switches round all five pages, from a page whole and from one
    // still fading in, is the background with the new page over it at an opacity that never falls, from the first
    // frame that differs from the page before to the page whole: never the new page whole before its fade, never
    // a mix with the page before, never a part of the page, never one of its items seen through another (Today's
    // bars under their labels). Each page is switched to from every other twice a row. In the light scheme in
    // English, and in the dark one in German in a window whose size falls on half device pixels at scale 1.5.
    function test_every_frame_of_switches_data() {
        return [
            { tag: "light, English", theme: 1, language: 1, size: [1120, 760] },
            { tag: "dark, German, odd size", theme: 2, language: 2, size: [1121, 761] }
        ];
    }

    function test_every_frame_of_switches(data) {
        const w = test.window;
        if (Qt.platform.pluginName !== "xcb")
            skip("the frames are read back from an X server");
        Preferences.theme = data.theme;
        Preferences.language = data.language;
        Preferences.save();
        verify(Harness.resize(w, data.size[0], data.size[1]), "the window's size from the server");
        test.settle();
        // The colours of the scheme fade in on every page.
        wait(400);
        const area = test.page(0);
        verify(FadeFrames.watch(area, 0, 0, area.width, area.height), "the X server's shared memory");
        // Each page as the screen shows it whole.
        for (const tab of [1, 2, 3, 4, 0]) {
            w.tab = tab;
            test.settle();
            tryVerify(() => {
                FadeFrames.keep(String(tab));
                wait(60);
                return FadeFrames.shows(String(tab));
            }, 5000, "the page stands still");
        }
        const background = test.window.color;
        // Switches to `tab` once the screen shows a frame, and waits for its fade to end unless `through`.
        const faults = [];
        const notes = [];
        let from = 0;
        const run = (tab, through) => {
            FadeFrames.begin();
            tryVerify(() => FadeFrames.count() >= 1, 3000, "a frame is read before the switch");
            w.tab = tab;
            if (through)
                // Frames read as the switch is made may still be of the page before.
                tryVerify(() => FadeFrames.count() >= 2 && !FadeFrames.shows(String(from)), 3000,
                          "a frame of the switch is read");
            else
                tryVerify(() => w.fading === -1 && test.fade_element(tab).opacity === 1
                          && FadeFrames.shows(String(tab)), 5000, "the page faded in");
            const told = FadeFrames.end(String(from), String(tab), background, !through, 0);
            for (const fault of told.faults)
                faults.push(`${from} to ${tab}: ${fault}`);
            notes.push(`${from}>${tab}${through ? " (through)" : ""}: ${told.opacities}`);
            from = tab;
        };
        // From every page to every other, twice: by each step round the five pages in turn.
        for (let round = 0; round < 2; ++round) {
            for (let step = 1; step < 5; ++step) {
                for (let k = 0; k < 5; ++k)
                    run((from + step) % 5, false);
            }
        }
        // A switch while a page fades in: the new page fades from its own start.
        for (const [through, tab] of [[3, 4], [2, 0], [4, 1], [2, 3]]) {
            run(through, true);
            run(tab, false);
        }
        FadeFrames.close();
        console.log(notes.join("\n"));
        compare(faults.join("\n"), "");
    }

    function test_fade_draws_the_pages_picture_data() {
        return [
            { tag: "Plan, light", tab: 3, scheme: 1 },
            { tag: "Today, dark", tab: 0, scheme: 2, from: 4 },
            { tag: "Goals, dark", tab: 4, scheme: 2 },
            { tag: "Goals, light, switched to during the fade of Plan", tab: 4, scheme: 1, through: 3 }
        ];
    }

    // In mid-fade the page is shown as one picture at the fade's opacity: the screen shows the page as it is drawn at
    // the end blended over the background, pixel for pixel, with nothing moved, cut or smoothed: a picture kept from
    // one frame, while the page itself is not drawn.
    function test_fade_draws_the_pages_picture(data) {
        const w = test.window;
        Preferences.theme = data.scheme;
        Preferences.save();
        w.tab = data.from ?? 0;
        test.settle();
        // The colours of the scheme fade in on every page.
        wait(300);
        const opacity = 0.5;
        if (data.through !== undefined)
            test.hold_fade(data.through, 0.75);
        test.hold_fade(data.tab, opacity);
        if (data.through !== undefined)
            verify(!test.page(data.through).visible, "the page left is not drawn");
        const page = test.page(data.tab);
        compare(test.drawn_opacity(page), 0, "the page itself is not drawn");
        verify(test.snapshot().visible && test.snapshot().shown === opacity, "its picture is");
        const xs = test.columns(page);
        const faded = xs.map(x => test.shown_rows(page, x));

        test.fade().resume();
        test.settle();
        compare(test.drawn_opacity(page), 1, "the page is drawn at the end");
        verify(!test.snapshot().visible, "its picture is gone");
        const background = test.channels(String(test.window.color));
        let faults = [];
        let inked = 0;
        for (let c = 0; c < xs.length; ++c) {
            const drawn = test.shown_rows(page, xs[c]);
            compare(faded[c].length, drawn.length);
            for (let y = 0; y < drawn.length; ++y) {
                const end = test.channels(drawn[y]);
                const mid = test.channels(faded[c][y]);
                if (end.some((v, i) => v !== background[i]))
                    ++inked;
                const off = end.some((v, i) => Math.abs(opacity * v + (1 - opacity) * background[i] - mid[i]) > 3);
                if (off && faults.length < 10)
                    faults.push(`column ${xs[c].toFixed(2)}, row ${y}: ${faded[c][y]} in mid-fade, ${drawn[y]} at the end`);
            }
        }
        verify(inked > 40, `the columns cross the page's drawing: ${inked} pixels`);
        compare(faults.join("\n"), "");
    }

    // A change of the window's size during the fade shows the page at once, as its picture no longer fits the window.
    function test_resize_during_fade() {
        const w = test.window;
        test.hold_fade(3, 0.5);
        w.width = 1000;
        tryVerify(() => w.fading === -1, 1000, "the fade ends as the window's size changes");
        verify(!test.snapshot().taken && !test.snapshot().visible, "without its picture");
        compare(test.drawn_opacity(test.page(3)), 1, "the page is drawn");
    }

    // The page takes the pointer during its fade as it would after it: a click on a task selects it.
    function test_click_during_fade() {
        const w = test.window;
        const list = findChild(w.today, "today_list");
        verify(waitForItemPolished(list), "the rows are laid out");
        const rows = list.contentItem.children;
        let row = null;
        for (let k = 0; k < rows.length; ++k) {
            if (rows[k].objectName === "task_row_2" && rows[k].visible && !rows[k].pooled)
                row = rows[k];
        }
        verify(row, "the third task's row");
        w.tab = 3;
        test.settle();
        test.hold_fade(0, 0.5);
        compare(test.drawn_opacity(w.today), 0);
        verify(w.today.selected !== 2);
        mouseClick(row, row.width / 2, row.height / 2);
        compare(w.today.selected, 2);
    }

    Component {
        id: other_window

        Window {
            width: 160
            height: 120
            color: "#204060"
            visible: true
        }
    }

    Component {
        id: picture

        PageSnapshot {}
    }

    // A window the picture has left no longer ends its fades: a frame that window shows while the picture waits for a
    // frame of the window it is in now loses nothing.
    function test_a_window_left_ends_no_fade() {
        const other = createTemporaryObject(other_window, test);
        const item = createTemporaryObject(picture, other.contentItem, { width: 80, height: 60 });
        tryVerify(() => item.take(), 3000, "the other window is shown");
        tryVerify(() => item.taken, 3000, "a picture from the other window");
        item.drop();
        item.parent = test.window.contentItem;
        let lost = 0;
        item.lost.connect(() => ++lost);
        // The other window's frame goes to the screen once the picture's place in this window is set, before this
        // window's frame has been read.
        let played = false;
        const play = () => {
            if (played)
                return;
            played = true;
            other.frameSwapped();
        };
        test.window.afterSynchronizing.connect(play);
        verify(item.take());
        tryVerify(() => item.taken, 3000, "a picture from this window");
        test.window.afterSynchronizing.disconnect(play);
        verify(played);
        compare(lost, 0);
    }
}
