import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Markdown"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 600
    height: 600
    // Read by the view as the description of `description_of`, as a task's.
    readonly property string description: "a test"
    property task sample

    Component {
        id: view

        Markdown {
            width: 400
        }
    }

    // A host that scrolls the view in a panel as tall as its content, as the Focus page's description does.
    Component {
        id: scrolled

        Flickable {
            id: panel

            readonly property Markdown view: panel_view

            width: 400
            height: 300
            contentWidth: width
            contentHeight: panel_view.y + panel_view.height + 28
            boundsBehavior: Flickable.StopAtBounds

            Markdown {
                id: panel_view

                y: 40
                width: 400
                height: implicitHeight
                shown_top: panel.contentY - panel_view.y
                shown_bottom: panel_view.shown_top + panel.height
            }
        }
    }

    SignalSpy {
        id: spy

        signalName: "checked"
    }

    function make(text: string, size: real): var {
        const item = createTemporaryObject(view, test, { text: text, font_size: size });
        verify(item);
        spy.clear();
        spy.target = item;
        return item;
    }

    // The block rows that are built, in order.
    function rows(item: var): var {
        const column = item.children[0].contentItem;
        const result = [];
        for (let i = 0; i < column.children.length; ++i) {
            if (column.children[i].kind !== undefined && column.children[i].visible)
                result.push(column.children[i]);
        }
        return result.sort((a, b) => a.y - b.y);
    }

    function click_box(item: var, row: var) {
        const side = item.box_side;
        mouseClick(item, row.box_x + side / 2, row.y + (row.height > side ? side / 2 + 1 : side / 2));
    }

    // A task's description stands in for the text, as does a script object's or any object's, and the rows
    // follow a new one.
    function test_rows_show_the_description_of_a_value() {
        const item = make("own text", 16);
        const shown = () => JSON.stringify(rows(item).map(r => [r.text, r.checked]));
        test.sample.description = "- [ ] one\n- [x] two";
        verify(test.sample.has_description);
        item.description_of = test.sample;
        tryVerify(() => shown() === JSON.stringify([["one", false], ["two", true]]), 1000, shown());
        test.sample.description = "- [x] one";
        item.description_of = test.sample;
        tryVerify(() => shown() === JSON.stringify([["one", true]]), 1000, shown());
        item.description_of = { description: "- [ ] three" };
        tryVerify(() => shown() === JSON.stringify([["three", false]]), 1000, shown());
        item.description_of = test;
        tryVerify(() => shown() === JSON.stringify([["a test", false]]), 1000, shown());
        item.description_of = null;
        tryVerify(() => shown() === JSON.stringify([["own text", false]]), 1000, shown());
    }

    function test_empty_text_has_no_rows() {
        const item = make("", 16);
        compare(rows(item).length, 0);
        compare(item.implicitHeight, 0);
    }

    function test_paragraph_gap_data() {
        return [{ tag: "16", size: 16, gap: 4 }, { tag: "15", size: 15, gap: 3.75 }];
    }

    function test_paragraph_gap(data) {
        const item = make("first\n\nsecond", data.size);
        const list = rows(item);
        compare(list.length, 2);
        fuzzyCompare(list[1].y - (list[0].y + list[0].height), data.gap, 0.001);
        fuzzyCompare(item.implicitHeight, list[0].height + list[1].height + data.gap, 0.001);
    }

    function test_paragraph_wraps_at_width() {
        const item = make("word ".repeat(60), 16);
        const list = rows(item);
        compare(list.length, 1);
        verify(list[0].height > 40, "a long paragraph takes several lines");
        compare(item.implicitHeight, list[0].height);
    }

    function test_list_indent_data() {
        return [
            { tag: "16", size: 16, step: 20 },
            { tag: "15", size: 15, step: 18.75 }
        ];
    }

    function test_list_indent(data) {
        const item = make("- one\n  - two\n    - three", data.size);
        const list = rows(item);
        compare(list.length, 3);
        for (let depth = 0; depth < 3; ++depth) {
            compare(list[depth].depth, depth);
            fuzzyCompare(list[depth].marker_x, depth * data.step, 0.001);
            fuzzyCompare(list[depth].content_x,
                         depth * data.step + list[depth].children[1].implicitWidth + data.size * 0.5, 0.001);
        }
    }

    function test_task_item_has_box_and_no_marker() {
        const item = make("- [ ] open\n- [x] done", 16);
        const list = rows(item);
        compare(list.length, 2);
        compare(list[0].marker, "");
        compare(list[0].box_x, 0);
        fuzzyCompare(list[0].content_x, 22.4, 0.001);
        compare(list[0].checkbox, 0);
        compare(list[1].checkbox, 1);
        verify(list[1].checked);
    }

    function test_box_click_reports_its_number() {
        const item = make("- [ ] first\n- [x] second", 16);
        const list = rows(item);
        click_box(item, list[1]);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], 1);
        verify(rows(item)[1].checked, "the view never changes the box itself");
        click_box(item, list[0]);
        compare(spy.count, 2);
        compare(spy.signalArguments[1][0], 0);
    }

    // A box's fill, border and tick follow its block and the pointer, fading to their new colours; a new text
    // that ticks the box changes the same row.
    function test_box_follows_its_state() {
        const item = make("- [ ] open\n- [x] done", 16);
        const [open, done] = rows(item);
        const box_of = row => row.children[2];
        const strokes = box => box.children[0].children;
        const ticked = Theme.dark ? "#d6d2cb" : "#363431";
        const box = box_of(open);
        compare(box.border.width, 1.5);
        compare(box.color.a, 0);
        verify(Qt.colorEqual(box.border.color, Theme.line));
        verify(!strokes(box)[0].visible && !strokes(box)[1].visible);
        const ticked_box = box_of(done);
        verify(Qt.colorEqual(ticked_box.color, ticked));
        compare(ticked_box.border.width, 0);
        const short_stroke = strokes(ticked_box)[0];
        const long_stroke = strokes(ticked_box)[1];
        for (const stroke of [short_stroke, long_stroke]) {
            verify(stroke.visible);
            verify(Qt.colorEqual(stroke.color, Theme.surface));
        }
        // The short stroke falls to the right into the corner, the long one rises from it.
        verify(short_stroke.rotation > 0 && long_stroke.rotation < 0);
        fuzzyCompare(short_stroke.x, 2.16 + 0.75 + 1.5 * 0.858, 0.001);

        mouseMove(item, open.box_x + 7, open.y + 7);
        tryVerify(() => Qt.colorEqual(box.border.color, Theme.grey), 1000, "the border lights under the pointer");
        mouseMove(item, 300, open.y + 7);
        tryVerify(() => Qt.colorEqual(box.border.color, Theme.line), 1000, "and goes back");

        item.text = "- [x] open\n- [x] done";
        compare(rows(item)[0], open);
        compare(box.border.width, 0);
        verify(strokes(box)[0].visible);
        tryVerify(() => Qt.colorEqual(box.color, ticked), 1000, "the fill fades in");
    }

    function test_hidden_boxes_ignore_clicks() {
        const item = make("- [ ] first", 16);
        item.show_checkboxes = false;
        const list = rows(item);
        click_box(item, list[0]);
        compare(spy.count, 0);
        fuzzyCompare(list[0].content_x, 22.4, 0.001);
    }

    function test_hidden_text_keeps_layout() {
        const text = "# Title\n\n- [ ] a box with a longer text that wraps over the width of the view for sure\n\n> quoted\n\n---";
        const item = make(text, 16);
        const shown = rows(item).map(r => [r.y, r.height, r.box_x]);
        const height = item.implicitHeight;
        item.show_text = false;
        compare(item.implicitHeight, height);
        compare(rows(item).map(r => [r.y, r.height, r.box_x]), shown);
    }

    // A long checklist shown through a band builds only the rows near the band, keeps its whole height,
    // and its boxes there report their own numbers.
    function test_long_text_builds_the_shown_rows() {
        let text = "";
        for (let i = 0; i < 2000; ++i)
            text += "- [ ] item " + i + "\n";
        const item = createTemporaryObject(view, test, { text: text, font_size: 16, shown_top: 0, shown_bottom: 300 });
        spy.target = item;
        spy.clear();
        verify(rows(item).length < 100, "built: " + rows(item).length);
        verify(item.implicitHeight > 2000 * 16, "the whole height: " + item.implicitHeight);
        item.shown_top = 20000;
        item.shown_bottom = 20300;
        const list = rows(item).filter(r => r.y >= 20000 && r.y < 20280);
        verify(list.length > 5, "rows built in the band");
        const first = list[0];
        const column = item.children[0];
        // The band on screen, as a scrolling host would bring it.
        item.y = 50 - 20000;
        const at = first.mapToItem(item, 0, 0);
        verify(at.y >= 19990 && at.y < 20300, "drawn where it belongs: " + at.y);
        mouseClick(item, at.x + first.box_x + 7, at.y + 8);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], first.checkbox);
        compare(first.text, "item " + first.checkbox, "the box of its own row");
        verify(first.checkbox > 500);
        verify(column.contentItem.children.length < 200, "still only a band of rows");
    }

    // A new text keeps the rows whose blocks stay the same: ticking a box rebuilds nothing else.
    function test_new_text_changes_only_its_rows() {
        const item = make("- [ ] first\n- [ ] second\n- [ ] third", 16);
        const before = rows(item);
        item.text = "- [ ] first\n- [x] second\n- [ ] third";
        const after = rows(item);
        compare(after.length, 3);
        verify(after[0] === before[0] && after[2] === before[2], "the unchanged rows stay");
        verify(after[1].checked);
        item.text = "- [ ] first";
        tryVerify(() => rows(item).length === 1, 1000, "the removed rows go");
        verify(rows(item)[0] === before[0]);
    }

    // A host that reports a band spanning the whole text (as one may while its scroll settles) gets no more
    // than a window's height of rows.
    function test_band_no_taller_than_the_window() {
        let text = "";
        for (let i = 0; i < 2000; ++i)
            text += "- [ ] item " + i + "\n";
        const item = createTemporaryObject(view, test, { text: text, font_size: 16, shown_top: 0, shown_bottom: 1e9 });
        verify(item.implicitHeight > 2000 * 16);
        verify(rows(item).length < 200, "built: " + rows(item).length);
    }

    // Scrolling a long text and changing it under a host whose scroll follows the view's height, as clicking
    // through tasks with long descriptions does, keeps to the band and prints nothing.
    function test_scrolled_host_prints_nothing() {
        failOnWarning(/.?/);
        const checklist = (count, words) => {
            let text = "";
            for (let i = 0; i < count; ++i)
                text += (i % 7 === 0 ? "# Heading " + i + "\n\n" : "- [ ] item " + i + words + "\n");
            return text;
        };
        const panel = createTemporaryObject(scrolled, test);
        verify(panel);
        const texts = [checklist(600, " with a few more words that wrap onto a second line in a narrow view"),
                       checklist(300, ""), checklist(900, " and some"), "- [ ] short", checklist(600, " again")];
        for (const text of texts) {
            panel.view.text = text;
            waitForRendering(panel);
            for (const at of [1, 0.5, 0.98, 0]) {
                panel.contentY = Math.max(0, (panel.contentHeight - panel.height) * at);
                waitForRendering(panel);
            }
            panel.contentY = Math.max(0, panel.contentHeight - panel.height);
            waitForRendering(panel);
        }
        verify(rows(panel.view).length < 200, "still only a band of rows");
    }

    // A long text shows its start at once and its whole after the next frame; a text set in between is
    // not overwritten by the whole of the one before.
    function test_long_text_arrives_after_its_start() {
        let text = "";
        for (let i = 0; i < 4000; ++i)
            text += "- [ ] item " + i + " with a few more words\n";
        const item = createTemporaryObject(view, test, { text: text, font_size: 16, shown_top: 0, shown_bottom: 300 });
        const first = item.blocks.count;
        verify(first > 20 && first < 4000, "the start: " + first);
        tryCompare(item.blocks, "count", 4000);
        // The rows' heights reach the view a frame after its rows: on a loaded machine that frame comes late.
        tryVerify(() => item.implicitHeight > 4000 * 16, 5000, "the whole height");
        item.text = text + "- [ ] one more\n";
        verify(item.blocks.count < 4000);
        item.text = "- [ ] short";
        compare(item.blocks.count, 1);
        wait(200);
        compare(item.blocks.count, 1);
        compare(rows(item)[0].text, "short");
    }

    function test_heading_sizes_data() {
        return [
            { tag: "level 1", text: "# A", size: 20.8 },
            { tag: "level 2", text: "## A", size: 18.4 },
            { tag: "level 3", text: "### A", size: 16 },
            { tag: "paragraph", text: "A", size: 16 }
        ];
    }

    function test_heading_sizes(data) {
        const row = rows(make(data.text, 16))[0];
        fuzzyCompare(row.text_size, data.size, 0.001);
        compare(row.marker, "");
        compare(row.checkbox, -1);
    }

    function test_rule_row() {
        const item = make("a\n\n---\n\nb", 16);
        const list = rows(item);
        compare(list.length, 3);
        compare(list[1].kind, 3);
        compare(list[1].height, 16);
        // Its line takes no click, as a box's would.
        mouseClick(item, 100, list[1].y + 8);
        compare(spy.count, 0);
    }

    // A quote's bar down its left and a rule's line across the middle, in the line colour; both go with the text.
    function test_quote_bar_and_rule_line_are_drawn() {
        const item = make("> quoted\n\n---", 16);
        const [quote, rule] = rows(item);
        // The pixels in the line colour along a row's column at x.
        const lined = (image, row, x) => {
            let n = 0;
            for (let y = Math.ceil(row.y); y < row.y + row.height; ++y)
                n += image.pixel(x, y) === Theme.line ? 1 : 0;
            return n;
        };
        let image = grabImage(item);
        compare(lined(image, quote, 1), Math.floor(quote.height), "the quote's bar");
        compare(lined(image, quote, 4), 0);
        compare(lined(image, rule, item.width / 2), 1, "the rule's line");
        item.show_text = false;
        image = grabImage(item);
        compare(lined(image, quote, 1) + lined(image, rule, item.width / 2), 0);
    }

    function test_quote_bar_before_text() {
        const row = rows(make("> quoted", 16))[0];
        verify(row.quote);
        compare(row.content_x, 2 + 8);
    }

    // Pixels of the grabbed view that are mostly of one channel: [red, green, blue].
    function tints(item: var): var {
        const image = grabImage(item);
        const counts = [0, 0, 0];
        for (let x = 0; x < item.width; ++x) {
            for (let y = 0; y < item.height; ++y) {
                const c = image.pixel(x, y);
                const channels = [c.r, c.g, c.b];
                for (let i = 0; i < 3; ++i) {
                    if (channels[i] > 0.5 && channels.every((v, j) => j === i || v < 0.3))
                        ++counts[i];
                }
            }
        }
        return counts;
    }

    function test_links_in_view_colour_data() {
        return [
            { tag: "paragraph", text: "[link link](https://example.org)" },
            { tag: "checked item", text: "- [x] [link link](https://example.org)" }
        ];
    }

    // Qt's own Markdown reader would paint links in the palette's blue; they follow `color` instead,
    // also while the block is drawn muted, and recolour with it.
    function test_links_in_view_colour(data) {
        const item = make(data.text, 24);
        item.color = "#e00000";
        waitForRendering(item);
        let counts = tints(item);
        verify(counts[0] > 20, "the link is red");
        compare(counts[2], 0, "nothing is blue");
        item.color = "#00c000";
        waitForRendering(item);
        counts = tints(item);
        compare(counts[0], 0, "no red is left");
        verify(counts[1] > 20, "the link turned green");
    }

    // The text item of a row.
    function body_of(row: var): var {
        let body = null;
        for (let i = 0; i < row.children.length; ++i) {
            const child = row.children[i];
            if (child.visible && typeof child.linkAt === "function")
                body = child;
        }
        verify(body);
        return body;
    }

    Component {
        id: rich_text

        Text {
            y: 300
            textFormat: Text.RichText
            wrapMode: Text.Wrap
        }
    }

    function test_rows_in_the_light_format_draw_as_rich_text_data() {
        return [
            { tag: "plain", text: "call the supplier about the delivery", light: true },
            { tag: "styles", text: "**bold** *italic* ~~gone~~ and [a link](https://example.org/a)", light: true },
            { tag: "markup characters", text: "a < b & c > \"d\" it's", light: true },
            { tag: "hard break", text: "first\\\nsecond line", light: true },
            { tag: "wrapped", text: "word ".repeat(30) + "**end**", light: true },
            { tag: "checked item", text: "- [x] done **now**", light: true },
            { tag: "code span", text: "run `make` now", light: false },
            { tag: "two spaces", text: "a  b", light: false },
            { tag: "no-break spaces", text: "a\u00a0\u00a0b", light: false },
            { tag: "address with a query", text: "[q](https://example.org/?a=1&b=2)", light: false }
        ];
    }

    // The light format folds spaces and knows no code spans: where it is used, the row looks as the rich text
    // of the same block would.
    function test_rows_in_the_light_format_draw_as_rich_text(data) {
        const item = make(data.text, 16);
        item.color = "#2060c0";
        const row = rows(item)[0];
        const body = body_of(row);
        compare(body.textFormat, data.light ? Text.StyledText : Text.RichText);
        // At the same fraction of a pixel, where glyphs are placed alike.
        const reference = createTemporaryObject(rich_text, test, {
            x: body.mapToItem(test, 0, 0).x,
            width: body.width,
            text: StyledText.html(row.text, item.color),
            color: body.color,
            "font.pixelSize": body.font.pixelSize
        });
        waitForRendering(reference);
        compare(body.implicitHeight, reference.implicitHeight);
        verify(grabImage(body).equals(grabImage(reference)), "the row looks as its rich text");
    }

    function test_link_keeps_its_address_data() {
        return [
            { tag: "light format", address: "https://example.org/a", opened: "https://example.org/a" },
            {
                tag: "query and quotes",
                address: "https://example.org/a?b=1&c=\"2\"",
                opened: "https://example.org/a?b=1&c=%222%22"
            }
        ];
    }

    function test_link_keeps_its_address(data) {
        const item = make("see [this](" + data.address + ") now", 16);
        const row = rows(item)[0];
        const body = body_of(row);
        let spot = -1;
        for (let x = 0; x < body.width && spot < 0; x += 2) {
            if (body.linkAt(x, body.height / 2) !== "")
                spot = x;
        }
        verify(spot >= 0, "the link can be hit");
        compare(body.linkAt(spot + 2, body.height / 2), data.address);
        Harness.take_opened();
        mouseClick(body, spot + 2, body.height / 2);
        const opened = Harness.take_opened();
        compare(opened.length, 1);
        compare(opened[0], data.opened, "the opener gets the address, encoded");
    }

    function test_link_schemes_data() {
        return [
            { tag: "https", link: "https://example.org/a", open: true },
            { tag: "http", link: "http://example.org", open: true },
            { tag: "mailto", link: "mailto:someone@example.org", open: true },
            { tag: "upper case", link: "HTTPS://EXAMPLE.ORG", open: true },
            { tag: "file", link: "file:///etc/passwd", open: false },
            { tag: "javascript", link: "javascript:alert(1)", open: false },
            { tag: "custom handler", link: "ssh://host", open: false },
            { tag: "relative", link: "notes/today.md", open: false },
            { tag: "no scheme", link: "//example.org", open: false },
            { tag: "leading space", link: " https://example.org", open: false },
            { tag: "scheme split", link: "ht tps://example.org", open: false },
            { tag: "look-alike", link: "https-evil://example.org", open: false },
            { tag: "empty", link: "", open: false }
        ];
    }

    function test_link_schemes(data) {
        const item = make("", 16);
        compare(item.can_open(data.link), data.open);
    }
}
