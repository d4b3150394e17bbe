import QtQuick
import QtTest
import Brindlow

// The Today header in the real window: at the smallest and the first window size, in English and German and on
// the widest day title of a year, no text or icon of the header lies over another, the day buttons stay inside,
// the calendar icon sits beside the title as drawn, elided or not, and the summary is shown whole where there is
// room for it, else not at all. The suite also runs scaled.
TestCase {
    id: test

    name: "TodayHeader"
    when: windowShown

    readonly property QtObject window: Harness.root()
    readonly property Item today: test.window.today
    property task draft

    TextMetrics {
        id: metrics
    }

    function initTestCase() {
        Harness.set_now("2026-12-14T10:00");
        Harness.restart();
        Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft = Store.focus;
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = "Write";
        test.draft.has_due = false;
        Store.add(test.draft, 0, false);
    }

    function cleanup() {
        Store.show_day(0);
        Preferences.language = 1;
        Preferences.save();
    }

    function header(): var {
        return findChild(test.today, "today_header");
    }

    // The offset of the day of the coming year whose title is widest in the header's font.
    function widest_day(): int {
        const title = findChild(test.header(), "day_title");
        metrics.font = title.font;
        let widest = 0;
        let best = 0;
        for (let offset = 0; offset < 366; ++offset) {
            const day = Store.date(offset);
            metrics.text = test.title_of(day);
            if (metrics.advanceWidth > widest) {
                widest = metrics.advanceWidth;
                best = offset;
            }
        }
        return best;
    }

    function title_of(day: var): string {
        const format = Preferences.language === 2 ? "%1, %2. %3" : "%1, %2 %3";
        return format.arg(Names.weekdays[day.weekday]).arg(day.day).arg(Names.months[day.month]);
    }

    // The right end of what the title draws, in header coordinates: the last column that changes when it is hidden.
    function title_ink_right(title: Item): real {
        // A grab draws the window afresh.
        const content = test.window.contentItem;
        const shown = grabImage(content);
        title.visible = false;
        const hidden = grabImage(content);
        title.visible = true;
        // The grab is in device pixels.
        const ratio = content.Screen.devicePixelRatio;
        const at = title.mapToItem(content, 0, 0);
        const header = test.header().mapToItem(content, 0, 0);
        for (let x = Math.ceil((header.x + test.header().width) * ratio) - 1; x >= Math.floor(at.x * ratio); --x) {
            for (let y = Math.floor(at.y * ratio); y < Math.ceil((at.y + title.height) * ratio); ++y) {
                if (!Qt.colorEqual(shown.pixel(x, y), hidden.pixel(x, y)))
                    return (x + 1) / ratio - header.x;
            }
        }
        return -1;
    }

    // The box an item draws in, in header coordinates; a text by what it lays out, not by its own box.
    function drawn(item: var): var {
        let left = 0;
        let width = item.width;
        if (item.contentWidth !== undefined) {
            width = item.contentWidth;
            left = item.horizontalAlignment === Text.AlignRight ? item.width - width : 0;
        }
        const at = item.mapToItem(test.header(), left, 0);
        return { name: item.objectName, x: at.x, right: at.x + width };
    }

    function test_nothing_overlaps_data() {
        const cases = [];
        for (const [language, name] of [[1, "English"], [2, "German"]]) {
            for (const [width, height] of [[860, 600], [1120, 760]]) {
                for (const day of ["widest", 0, -1])
                    cases.push({ tag: `${name} ${width}x${height} day ${day}`, language, width, height, day });
            }
        }
        return cases;
    }

    function test_nothing_overlaps(data) {
        const w = test.window;
        w.visible = true;
        w.width = data.width;
        w.height = data.height;
        w.tab = 0;
        Preferences.language = data.language;
        Preferences.save();
        Store.show_day(data.day === "widest" ? test.widest_day() : data.day);
        const header = test.header();
        tryCompare(header, "title", test.title_of(Store.shown_day));
        verify(waitForRendering(test.window.contentItem));
        compare(header.width, data.width - 24 - 24 - 340 - 24);

        const title = findChild(header, "day_title");
        const summary = findChild(header, "summary");
        const parts = [title, findChild(header, "calendar_icon"), findChild(header, "back_button"),
                       findChild(header, "forward_button")];
        if (summary.visible)
            parts.splice(2, 0, summary);
        const boxes = parts.map(test.drawn);
        for (let i = 0; i < boxes.length; ++i) {
            verify(boxes[i].x >= -0.5 && boxes[i].right <= header.width + 0.5,
                   `${boxes[i].name} inside the header: ${JSON.stringify(boxes[i])}`);
            if (i > 0)
                verify(boxes[i - 1].right <= boxes[i].x + 0.5,
                       `${boxes[i - 1].name} clear of ${boxes[i].name}: ${JSON.stringify(boxes)}`);
        }

        // The title keeps its natural width while it fits beside the buttons; elided otherwise.
        const room = header.width - 8 - header.buttons_width - 8 - (6 + 8 + 16 + 8);
        compare(title.truncated, title.implicitWidth > room, "elided only when it has no room");
        // The icon 8 after the title as laid out and as drawn (the ellipsis and the last letters end within a
        // pixel or two of their measure), and the chip 8 after the icon.
        const icon = boxes[1];
        fuzzyCompare(icon.x - boxes[0].right, 8, 0.5, "the icon beside the title's text");
        const ink = test.title_ink_right(title);
        verify(ink <= icon.x - 8 + 0.5 && ink >= icon.x - 8 - 2.5,
               `the title drawn up to ${ink}, the icon at ${icon.x}`);
        const chip = findChild(header, "title_chip");
        fuzzyCompare(chip.width, icon.right + 8, 0.5, "the chip ends 8 after the icon");
        // The summary yields first, and then whole: never a stub such as "0…" or "…".
        const left_over = header.width - chip.width - 8 - header.buttons_width - 8;
        compare(summary.visible, summary.implicitWidth <= left_over, `summary "${summary.text}" in ${left_over} px`);
        verify(!summary.truncated);
        if (summary.visible)
            compare(summary.contentWidth, summary.implicitWidth);
    }
}
