import QtQuick
import QtTest
import Brindlow

// The task block above the Focus clock in the real window, at the window sizes where a long title or a long goal
// name reached past the page: the goal row stays inside the page on every side (under the header), centred, and
// the block keeps its bottom 30 px below the clock's top; the title's info glyph is drawn smooth. The suite also
// runs scaled.
TestCase {
    id: test

    readonly property QtObject window: Harness.root()
    property task draft

    name: "FocusFit"
    when: windowShown

    TextMetrics {
        id: metrics
    }

    function init() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = "Write";
        test.draft.description = "Notes";
        Store.add(test.draft, 0, false);
        const w = test.window;
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active);
        w.tab = 1;
        tryVerify(() => w.focus_page !== null);
    }

    function cleanup() {
        Preferences.language = 1;
        Preferences.save();
    }

    // The window as it opens, for the suites after this one.
    function cleanupTestCase() {
        test.window.tab = 0;
        test.resize(1120, 760);
    }

    // A text of `length` characters made of words.
    function words(length: int): string {
        let text = "";
        while (text.length < length)
            text += "Draft the quarterly report with the figures of every team and the plan for next year ";
        return text.slice(0, length);
    }

    function set_title(title: string) {
        test.draft = Store.focus;
        test.draft.title = title;
        Store.edit(test.draft, 0);
        compare(Store.focus.title, title);
    }

    function resize(width: int, height: int) {
        const w = test.window;
        w.width = width;
        w.height = height;
        verify(waitForRendering(w.contentItem));
        compare(w.width, width);
        compare(w.height, height);
    }

    // The top of an item in the page.
    function page_top(item: Item): real {
        return item.mapToItem(test.window.focus_page, 0, 0).y;
    }

    // A long title is cut to the lines that fit between the page's top and the block's bottom, and shown whole
    // where they all fit. Every window height of each range is tried: where the title's lines were counted a
    // fraction of a pixel too short, the goal row reached over the header at a few heights only (860 x 609 to 613
    // and 672 to 677). Each height that goes wrong is named.
    function test_long_title_stays_under_the_header_data() {
        return [
            { tag: "860 wide, 300 characters", width: 860, length: 300 },
            { tag: "1120 wide, 499 characters", width: 1120, length: 499 }
        ];
    }

    function test_long_title_stays_under_the_header(data) {
        test.set_title(test.words(data.length));
        const page = test.window.focus_page;
        const clock = findChild(page, "clock");
        const button = findChild(page, "title_button");
        const title = findChild(page, "title");
        const goal_row = findChild(page, "goal_name").parent;
        const faults = [];
        let cut = 0;
        for (let height = 600; height <= 800; ++height) {
            test.resize(data.width, height);
            const at = `${data.width} x ${height}: `;
            const row_top = test.page_top(goal_row);
            const title_top = test.page_top(title);
            const bottom = clock.y + 30;
            if (row_top < -0.001)
                faults.push(at + "the goal row over the header, at " + row_top);
            if (title_top < row_top + goal_row.height)
                faults.push(at + "the title over the goal row");
            if (Math.abs(test.page_top(button) + button.height - bottom) > 0.001)
                faults.push(at + "the block's bottom at " + (test.page_top(button) + button.height));
            if (title_top + title.height > bottom + 0.001)
                faults.push(at + "the title below its button");
            // One line more would have reached over the top.
            if (title.truncated && row_top >= title.height / title.lineCount)
                faults.push(at + `room for another line above ${title.lineCount} lines of ${title.height} px`);
            if (title.truncated)
                ++cut;
        }
        compare(faults.join("\n"), "");
        verify(cut > 0 && cut < 201, "cut in the lower windows only: " + cut);
    }

    // A title stored with a line break between its six words, as sync or an older file leaves one, starts a line at
    // each break and shows as many of its lines as fit above the clock: they were counted on a copy that kept the
    // breaks, six lines high, so the title showed only "Pack…" at every height. The button is as wide as the widest
    // line with the glyph after it, and the description panel's heading starts a line at each break too.
    function test_title_with_line_breaks_data() {
        const cases = [];
        for (const [language, name] of [[1, "English"], [2, "German"]]) {
            for (const height of [600, 800]) {
                for (const [kind, br] of [["CR LF", "\r\n"], ["CR", "\r"], ["LF", "\n"], ["line separator", "\u2028"],
                                          ["paragraph separator", "\u2029"]])
                    cases.push({ tag: `${name}, 860 x ${height}, ${kind}`, language, height, br });
            }
        }
        return cases;
    }

    function test_title_with_line_breaks(data) {
        Preferences.language = data.language;
        Preferences.save();
        const lines = ["Pack", "Tent", "Stove", "Food", "Map", "Water"];
        Harness.sql("UPDATE tasks SET title = ? WHERE id = ?", [lines.join(data.br), Store.focus.id]);
        Harness.refresh();
        test.resize(860, data.height);
        const page = test.window.focus_page;
        const button = findChild(page, "title_button");
        const title = findChild(page, "title");
        const goal_row = findChild(page, "goal_name").parent;
        const row_top = test.page_top(goal_row);
        verify(row_top >= 0, "the goal row under the header, at " + row_top);
        if (title.truncated) {
            verify(title.lineCount > 1 && title.lineCount < lines.length, "cut to the lines that fit: " + title.lineCount);
            verify(row_top < title.height / title.lineCount,
                   `room for another line above ${title.lineCount} lines of ${title.height} px`);
        } else {
            compare(title.lineCount, lines.length, "a line for each stored line");
        }
        metrics.font = title.font;
        let widest = 0;
        for (const line of lines) {
            metrics.text = line;
            widest = Math.max(widest, metrics.advanceWidth);
        }
        fuzzyCompare(button.width, 8 + widest + 10 + 18 + 8, 1, "the widest line and the glyph");
        // The description panel's heading, the title again, has the room for them all.
        page.showing_description = true;
        tryVerify(() => findChild(page, "heading") !== null, 1000, "the panel opens");
        compare(findChild(page, "heading").lineCount, lines.length, "a heading line for each stored line");
        page.showing_description = false;
    }

    // A goal name too long for the page is elided inside the block, 48 px from either side, and the row stays
    // centred; a short one keeps its natural width. The goal's name changes nothing else: the clock and the title
    // stay where they are.
    function test_long_goal_name_stays_inside_the_page_data() {
        return [
            { tag: "860 x 600", width: 860, height: 600 },
            { tag: "1120 x 760", width: 1120, height: 760 },
            { tag: "1280 x 800", width: 1280, height: 800 }
        ];
    }

    function test_long_goal_name_stays_inside_the_page(data) {
        const page = test.window.focus_page;
        const goal = Store.goals.get(0);
        let place = null;
        for (const name of ["Work", test.words(159)]) {
            Store.goal_save(goal.id, name, "", goal.color);
            compare(Store.focus.goal_name, name);
            test.resize(data.width, data.height);
            const at = `${name.length} characters: `;
            const clock = findChild(page, "clock");
            const button = findChild(page, "title_button");
            const name_text = findChild(page, "goal_name");
            const row = name_text.parent;
            const left = row.mapToItem(page, 0, 0).x;
            verify(left >= 48, at + "the row's left at " + left);
            verify(left + row.width <= page.width - 48 + 0.001, at + `the row's right at ${left + row.width}`);
            verify(name_text.contentWidth <= name_text.width + 0.5, at + "the name drawn inside its box");
            verify(test.page_top(row) >= 0, at + "the row under the header");
            fuzzyCompare(left + row.width / 2, page.width / 2, 0.5, at + "centred");
            const elided = name.length > 4;
            compare(name_text.truncated, elided, at + "elided");
            if (elided)
                fuzzyCompare(row.width, page.width - 96, 0.5, at + "the whole block's width");
            else
                compare(name_text.width, name_text.implicitWidth, at + "the natural width");
            const now = [clock.x, clock.y, clock.width, clock.height, clock.font.pixelSize,
                         button.mapToItem(page, 0, 0).x, button.mapToItem(page, 0, 0).y, button.width,
                         button.height].join(" ");
            if (place === null)
                place = now;
            compare(now, place, at + "the clock and the title where they were");
        }
    }

    // What the window draws under an item: how many of its pixels show the grey `ink` whole and how many blend it
    // into the colour at the item's top left corner, and the pixels that are neither.
    function coverage(item: Item, ink: color): var {
        // grabImage places an item by its place in its parent, so the whole window is grabbed; on a scaled screen
        // it gives the window's first pixels, as many as its size in logical pixels.
        const window = grabImage(test.window.contentItem);
        const ratio = Screen.devicePixelRatio;
        const at = item.mapToItem(null, 0, 0);
        const left = Math.floor(at.x * ratio);
        const top = Math.floor(at.y * ratio);
        const page = window.pixel(left, top);
        const channels = [[page.r, ink.r], [page.g, ink.g], [page.b, ink.b]];
        // The channel in which the two colours differ most tells how much of the grey covers a pixel.
        const telling = [0, 1, 2].reduce((a, b) => Math.abs(channels[b][1] - channels[b][0])
                                                   > Math.abs(channels[a][1] - channels[a][0]) ? b : a);
        const found = { solid: 0, blended: 0, other: [] };
        const right = Math.ceil((at.x + item.width) * ratio);
        const bottom = Math.ceil((at.y + item.height) * ratio);
        verify(right <= window.width && bottom <= window.height, "the item inside the grab");
        for (let y = top; y < bottom; ++y) {
            for (let x = left; x < right; ++x) {
                const pixel = window.pixel(x, y);
                const values = [pixel.r, pixel.g, pixel.b];
                const [from, to] = channels[telling];
                const cover = (values[telling] - from) / (to - from);
                if (channels.some((c, i) => Math.abs(c[0] + cover * (c[1] - c[0]) - values[i]) > 0.02))
                    found.other.push(`${x},${y}: ${pixel}`);
                if (cover > 0.95)
                    ++found.solid;
                else if (cover > 0.05)
                    ++found.blended;
            }
        }
        return found;
    }

    // The info glyph after the title is drawn in one grey, its edges blended into the page. Offscreen the software
    // renderer draws it; the suite runs this test again on an X server, where OpenGL draws it (a shape's edges come
    // out smooth there only through a multisampled layer).
    function test_info_glyph_is_smooth() {
        const glyph = findChild(test.window.focus_page, "info_glyph");
        verify(glyph, "a task with a description has the glyph");
        if (Qt.platform.pluginName === "xcb")
            compare(glyph.GraphicsInfo.api, GraphicsInfo.OpenGL, "drawn by OpenGL on an X server");
        let found = null;
        tryVerify(() => {
            found = test.coverage(glyph, Theme.grey);
            return found.solid > 0;
        }, 2000, "the glyph drawn");
        compare(found.other.join(" "), "", "every pixel the page, the grey or a blend of the two");
        verify(found.blended > 0, "the edges blended");
    }
}
