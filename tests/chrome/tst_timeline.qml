import QtQuick
import QtQml.Models as Models
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Timeline"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 400
    height: 600

    Component {
        id: timeline

        Timeline {
            width: 340
            height: 548
        }
    }

    Models.ListModel {
        id: blocks
    }

    function make(props: var): var {
        const item = createTemporaryObject(timeline, test, props);
        verify(item);
        return item;
    }

    // Every drawn element of the panel, hour by hour, then bars, then the now-line.
    function content(item: var): var {
        return item.children[0].children[0];
    }

    function hour_lines(item: var): var {
        const result = [];
        const children = content(item).children;
        for (let i = 0; i < children.length; ++i) {
            if (children[i].h !== undefined)
                result.push(children[i]);
        }
        return result.sort((a, b) => a.h - b.h);
    }

    function now_line(item: var): var {
        const children = content(item).children;
        return children[children.length - 1];
    }

    function bars(item: var): var {
        const result = [];
        const children = content(item).children;
        for (let i = 0; i < children.length; ++i) {
            if (children[i].bar_height !== undefined)
                result.push(children[i]);
        }
        return result;
    }

    function test_grid() {
        const item = make({ from: 7, to: 20 });
        compare(item.hour_height, 40);
        const hours = hour_lines(item);
        compare(hours.length, 14);
        compare(hours[0].line_y, 14);
        compare(hours[13].line_y, 534);
        compare(hours[0].children[1].text, "07:00");
        compare(hours[0].children[1].y, 7);
        compare(hours[2].children[1].text, "09:00");
        compare(hours[3].children[1].text, "10:00");
        compare(hours[13].children[1].text, "20:00");
    }

    function test_now_line_data() {
        return [
            { tag: "half past twelve", now: 12.5, shown: true, y: 234 },
            { tag: "first hour", now: 7, shown: true, y: 14 },
            { tag: "last hour", now: 20, shown: true, y: 534 },
            { tag: "after the last hour", now: 20.01, shown: false },
            { tag: "another day", now: -1, shown: false }
        ];
    }

    function test_now_line(data) {
        const line = now_line(make({ from: 7, to: 20, now: data.now }));
        compare(line.visible, data.shown);
        if (data.shown)
            fuzzyCompare(line.y, data.y, 0.01);
    }

    // Each bar is drawn (end − start) × hour height tall from its start; one shorter than 18 px hides its label.
    function test_bars_data() {
        return [
            { tag: "quarter hour", start: 9, end: 9.25, y: 94, height: 10, shown: true, label: false },
            { tag: "half hour", start: 9, end: 9.5, y: 94, height: 20, shown: true, label: true },
            { tag: "three hours", start: 13, end: 16, y: 254, height: 120, shown: true, label: true },
            { tag: "twenty minutes", start: 9, end: 9 + 1 / 3, y: 94, height: 40 / 3, shown: true, label: false },
            { tag: "a minute", start: 9, end: 9 + 1 / 60, y: 94, height: 40 / 60, shown: true, label: false },
            { tag: "before the grid", start: 6.5, end: 7.5, y: -6, height: 40, shown: true, label: true },
            { tag: "reversed", start: 10, end: 9, y: 134, height: 0, shown: false, label: false }
        ];
    }

    function test_bars(data) {
        blocks.clear();
        blocks.append({ label: "Write", color: "#8c9a7c", start: data.start, end: data.end });
        const item = make({ from: 7, to: 20, blocks: blocks });
        const bar = bars(item)[0];
        compare(bar.visible, data.shown);
        compare(bar.children[1].visible, data.label);
        const fill = bar.children[0];
        const drawn = fill.mapToItem(item, 0, 0, fill.width, fill.height);
        fuzzyCompare(drawn.y, data.y, 0.01);
        compare(drawn.x, 52);
        compare(drawn.width, item.width - 68);
        // The growing end stands on a whole device pixel (offscreen, one a pixel).
        fuzzyCompare(drawn.height, data.height, 0.5);
    }

    // An entry that starts where another ends is drawn from where the first one's bar ends.
    function test_touching_bars() {
        blocks.clear();
        blocks.append({ label: "Plan", color: "#7d8b9c", start: 9, end: 10 });
        blocks.append({ label: "Mail", color: "#7d8b9c", start: 10, end: 10.75 });
        const item = make({ from: 7, to: 20, blocks: blocks });
        const fills = bars(item).map(bar => bar.children[0].mapToItem(item, 0, 0, bar.children[0].width,
                                                                       bar.children[0].height));
        compare(fills.map(fill => [fill.y, fill.height]), [[94, 40], [134, 30]]);
    }

    Component {
        id: held_timeline

        Item {
            readonly property Item timeline: inner

            Timeline {
                id: inner

                width: 340
                height: 548
            }
        }
    }

    // Lines, bars and the now-line follow the panel to whole device pixels wherever it moves, also by a fraction of a
    // pixel and through an item above it: each drawn edge within a quarter of a device pixel of a whole one.
    function test_places_follow_the_panel_data() {
        return [
            { tag: "the panel moved", panel: [0.3, 0.6], above: [0, 0] },
            { tag: "an item above moved", panel: [0, 0], above: [10.45, 20.7] },
            { tag: "both", panel: [0.2, 0.35], above: [3.3, 0.1] }
        ];
    }

    function test_places_follow_the_panel(data) {
        blocks.clear();
        blocks.append({ label: "Write", color: "#8c9a7c", start: 9.1, end: 10.37 });
        const holder = createTemporaryObject(held_timeline, test);
        const item = holder.timeline;
        item.from = 7;
        item.to = 20;
        item.now = 12.3;
        item.blocks = blocks;
        waitForRendering(item);
        item.x = data.panel[0];
        item.y = data.panel[1];
        holder.x = data.above[0];
        holder.y = data.above[1];
        waitForRendering(item);
        const ratio = Screen.devicePixelRatio;
        const placed = [...hour_lines(item).map(hour => hour.children[0]), ...bars(item), now_line(item)];
        for (const drawn of placed) {
            const box = drawn.mapToItem(null, 0, 0, drawn.width, drawn.height);
            for (const edge of [box.x, box.y]) {
                const off = Math.abs(edge * ratio - Math.round(edge * ratio));
                verify(off <= 0.25 + 1e-6, `${drawn} at ${box.x}, ${box.y}: ${off} of a device pixel off`);
            }
        }
    }

    // The device rows of a column of the window, read back from the screen, that show `ink`: first and end.
    function inked(shown: var, ink: string, from: int, to: int): var {
        const rows = shown.colors.slice(from, to).map(c => c === ink);
        const first = rows.indexOf(true);
        return first < 0 ? null : { first: from + first, end: from + rows.lastIndexOf(true) + 1,
                                    whole: rows.slice(first, rows.lastIndexOf(true) + 1).every(r => r) };
    }

    // The device row nearest `at` (a device position): both where it lies within a hair of a row's middle.
    function nearest(at: real): var {
        return Math.abs(at - Math.floor(at) - 0.5) < 0.02 ? [Math.floor(at), Math.ceil(at)] : [Math.round(at)];
    }

    // Bars whose edges fall anywhere within a device pixel, in each theme, as the window shows them at its scale:
    // each is drawn from the device row nearest its top, whole, as tall as its hours to within a device row, and on
    // the rows the bar itself says it covers, the same under either renderer. Edges rounded to logical pixels left
    // bars at scales 1.5 and 2 up to 1.75 device pixels off, and the two renderers apart.
    function test_bar_pixels() {
        blocks.clear();
        const spans = [];
        for (let k = 0; k < 16; ++k) {
            const top = 14 + 30 * k + k / 16 + 1 / 32;
            const bottom = top + 12.3 + 0.29 * k;
            spans.push([top, bottom]);
            blocks.append({ label: "", color: "#c03a2b", start: 7 + (top - 14) / 40, end: 7 + (bottom - 14) / 40 });
        }
        const item = make({ from: 7, to: 20, blocks: blocks });
        for (const scheme of [1, 2]) {
            Theme.scheme = scheme;
            waitForRendering(item);
            const shown = Harness.shown_column(item, 52 + (item.width - 68) / 2);
            const ratio = shown.ratio;
            const origin = item.mapToItem(null, 0, 0).y;
            const drawn_bars = bars(item);
            const covered = [];
            for (let k = 0; k < spans.length; ++k) {
                const top = test.nearest((origin + spans[k][0]) * ratio);
                const bottom = test.nearest((origin + spans[k][1]) * ratio);
                const drawn = test.inked(shown, "#c03a2b", top[0] - 3, bottom[bottom.length - 1] + 3);
                const what = `bar ${k} from ${spans[k][0].toFixed(3)} to ${spans[k][1].toFixed(3)} in scheme ${scheme}`
                             + ` at scale ${ratio}: device rows ${drawn ? drawn.first + " to " + drawn.end : "none"}`;
                verify(drawn && drawn.whole, what);
                verify(top.includes(drawn.first), what);
                verify(Math.abs(drawn.end - drawn.first - Math.round((spans[k][1] - spans[k][0]) * ratio)) <= 1, what);
                verify(bottom.some(b => Math.abs(drawn.end - b) <= 1), what);
                covered.push(drawn.end - drawn.first);
            }
            // On the rows each bar says it covers, which are the same under either renderer.
            compare(covered, drawn_bars.map(bar => bar.PixelPlace.covered));
        }
        Theme.scheme = 0;
    }

    // Days of bars as a user's data makes them: overlapping, reaching past either end of the hours, starting a minute
    // after another (one task's too), of under a minute, and one in a clear colour. Each is [start, end, colour].
    function test_every_bar_is_drawn_data() {
        const m = 1 / 60;
        const s = 1 / 3600;
        return [
            { tag: "overlapping", from: 7, to: 20, bars: [[9, 11], [9.5, 10], [10.5, 12.25], [8.75, 9.75]] },
            { tag: "past the first hour", from: 7, to: 20, bars: [[5.5, 7.5], [6, 6.8], [6.9, 7.05], [6.95, 9]] },
            { tag: "past the last hour", from: 7, to: 20, bars: [[19.7, 22.42], [20.2, 21], [19.95, 20.3]] },
            // Hours 5 to 21 with one task's entries 59 s apart around another's of nine minutes, the last ending
            // past the last hour.
            { tag: "a minute apart", from: 5, to: 21, bars: [[17 + 44 * m, 19 + 41 * m + s, "#f76b15"],
                                                             [19 + 41 * m, 19 + 50 * m + s],
                                                             [19 + 42 * m, 22 + 25 * m + s, "#f76b15"]] },
            // 0.5, 0.3, 0.7 and 0.48 px from a place between device rows.
            { tag: "under a minute", from: 7, to: 20, bars: [[7.7575, 7.77], [8.2575, 8.265], [8.7575, 8.775],
                                                             [9.26, 9.272]] },
            // Alone, between hour lines where its label would stand.
            { tag: "a clear colour", from: 7, to: 20, bars: [[9, 10.5, "transparent"], [11, 12]] }
        ];
    }

    // In each theme, as the window shows it at its scale: a bar is drawn wherever its start and end fall on different
    // device rows and its colour shows, down a column inside it on every row that no later bar covers; a label stands
    // only on its own bar, never on the panel; a bar that is not drawn shows no label. A clear bar left its white label
    // alone on the panel, and at scale 2 a bar of under a minute was dropped that scales 1 and 1.5 drew.
    function test_every_bar_is_drawn(data) {
        const colors = ["#c03a2b", "#2b6cc0", "#3a8b4c", "#8b3ac0"];
        blocks.clear();
        for (let k = 0; k < data.bars.length; ++k) {
            const bar = data.bars[k];
            blocks.append({ label: "Bar " + k, color: bar[2] ?? colors[k], start: bar[0], end: bar[1] });
        }
        const item = make({ from: data.from, to: data.to, blocks: blocks });
        const drawn_bars = bars(item);
        compare(drawn_bars.length, data.bars.length);
        for (const scheme of [1, 2]) {
            Theme.scheme = scheme;
            waitForRendering(item);
            const shown = Harness.shown_column(item, 56.5);
            const ratio = shown.ratio;
            const origin = item.mapToItem(null, 0, 0).y;
            const device = y => (origin + y) * ratio;
            const inside = [Math.ceil(device(1)), Math.floor(device(item.height - 1))];
            const rows = drawn_bars.map(bar => {
                const first = Math.round(bar.mapToItem(null, 0, 0).y * ratio);
                return bar.visible ? [first, first + bar.PixelPlace.covered] : [0, 0];
            });
            for (let k = 0; k < drawn_bars.length; ++k) {
                const bar = drawn_bars[k];
                const label = bar.children[1];
                const what = `bar ${k} (${data.bars[k]}) in scheme ${scheme} at scale ${ratio}`;
                const first = Math.round(device(bar.top_y));
                const end = Math.round(device(bar.top_y + bar.bar_height));
                compare(bar.visible, end > first && data.bars[k][2] !== "transparent", what);
                verify(!label.visible || (bar.visible && bar.height > 18), what);
                for (let r = Math.max(rows[k][0], inside[0]); r < Math.min(rows[k][1], inside[1]); ++r) {
                    if (rows.slice(k + 1).some(later => r >= later[0] && r < later[1]))
                        continue;
                    compare(shown.colors[r], String(bar.color), `${what}: device row ${r}`);
                }
                // Across the bar, through the middle of its label, or of where its label would stand.
                const middle = bar.top_y + 3 + 8;
                if (device(middle) < inside[0] || device(middle) >= inside[1])
                    continue;
                const across = Harness.shown_row(item, middle).colors.slice(Math.ceil(53 * ratio),
                                                                           Math.floor((item.width - 17) * ratio));
                // A pixel of a glyph's edge may match the panel by chance; the panel itself shows in runs.
                const runs = ink => across.some((c, i) => c === ink && across[i + 1] === ink && across[i + 2] === ink);
                if (label.visible)
                    verify(!runs(String(Theme.surface)), `${what}: its label stands on the panel`);
                else if (!bar.visible && bar.bar_height > 18)
                    verify(across.every(c => c === String(Theme.surface)), `${what}: a label is shown without its bar`);
            }
        }
        Theme.scheme = 0;
    }

    // The now-line, moved through a pixel, is 1.5 px as whole device rows at every place: 3 at scale 2, 2 at 1.5,
    // and 2 at scale 1, from the device row nearest its place. It was 2 logical pixels, 4 device rows at scale 2.
    function test_now_line_pixels() {
        const thickness = { "1": 2, "1.5": 2, "2": 3 };
        for (const scheme of [1, 2]) {
            Theme.scheme = scheme;
            const ink = Theme.dark ? "#d6d2cb" : "#363431";
            for (let k = 0; k < 8; ++k) {
                const item = make({ from: 7, to: 20, now: 7.5 + k / 8 / 40 });
                waitForRendering(item);
                // Left of the hour lines and the bars, right of the hour labels: only the now-line crosses there.
                const shown = Harness.shown_column(item, 46);
                const ratio = shown.ratio;
                const at = test.nearest((item.mapToItem(null, 0, 0).y + 14 + (item.now - 7) * 40) * ratio);
                const drawn = test.inked(shown, ink, at[0] - 4, at[at.length - 1] + 6);
                const what = `now ${item.now} in scheme ${scheme} at scale ${ratio}: device rows `
                             + (drawn ? drawn.first + " to " + drawn.end : "none");
                verify(drawn && drawn.whole, what);
                verify(at.includes(drawn.first), what);
                compare(drawn.end - drawn.first, thickness[String(ratio)], what);
            }
        }
        Theme.scheme = 0;
    }

    // Hours that are equal or reversed must leave a finite drawing: no division by zero, no negative
    // scale that flips the bars.
    function test_degenerate_hours_data() {
        return [
            { tag: "equal", from: 9, to: 9, lines: 1 },
            { tag: "reversed", from: 20, to: 7, lines: 0 }
        ];
    }

    function test_degenerate_hours(data) {
        blocks.clear();
        blocks.append({ label: "Write", color: "#8c9a7c", start: 9, end: 10 });
        const item = make({ from: data.from, to: data.to, now: 9, blocks: blocks });
        compare(item.hour_height, 0);
        compare(hour_lines(item).length, data.lines);
        for (const hour of hour_lines(item))
            verify(isFinite(hour.line_y));
        const bar = bars(item)[0];
        verify(isFinite(bar.y) && isFinite(bar.height));
        verify(!bar.visible);
        verify(isFinite(now_line(item).y));
    }

    // Hours far outside a day, as a damaged settings row may hold them, draw a bounded grid at once.
    function test_absurd_hours_data() {
        return [
            { tag: "ten million hours", from: 0, to: 9999999 },
            { tag: "the whole range of int", from: -2147483648, to: 2147483647 }
        ];
    }

    function test_absurd_hours(data) {
        const hours = hour_lines(make({ from: data.from, to: data.to }));
        verify(hours.length > 1 && hours.length <= 48, hours.length);
        compare(hours[0].h, data.from);
        compare(hours[0].line_y, 14);
        verify(hours[hours.length - 1].line_y <= 534.01);
    }

    function test_empty_blocks_leave_the_grid() {
        blocks.clear();
        const item = make({ from: 7, to: 20, now: 12, blocks: blocks });
        compare(bars(item).length, 0);
        compare(hour_lines(item).length, 14);
        verify(now_line(item).visible);
    }

    property task draft

    // A task of today on the real core (restarted on an empty database).
    function add_task(title: string): string {
        if (Store.goal_count === 0)
            Store.goal_save("", "Work", "", "#8c9a7c");
        test.draft.goal_id = Store.goals.get(0).id;
        test.draft.title = title;
        return Store.add(test.draft, 0, false);
    }

    // The bars as drawn from the core's blocks: label, start and end.
    function drawn(item: var): var {
        return bars(item).map(bar => bar.label + " " + bar.start.toFixed(2) + "-" + bar.end.toFixed(2));
    }

    // 23:00 to 01:00 is drawn on both days, cut at midnight; the hours count on the day it began.
    function test_entry_across_midnight() {
        Harness.set_now("2026-12-14T23:00:00");
        Harness.restart();
        const id = test.add_task("Late");
        Store.toggle();
        Harness.advance(7200);
        Harness.refresh();
        Store.toggle();
        verify(!Store.running);
        const item = make({ from: 0, to: 24, blocks: Store.blocks });
        compare(test.drawn(item), ["Late 0.00-1.00"]);
        compare(Store.worked, 0);
        Store.show_day(-1);
        compare(test.drawn(item), ["Late 23.00-24.00"]);
        compare(Store.worked, 120);
        Store.show_day(0);
        Harness.set_now("2026-12-14T10:00:00");
    }

    // A clock running past midnight stays on the timeline from 00:00 and grows with every tick.
    function test_clock_running_past_midnight() {
        Harness.set_now("2026-12-14T23:30:00");
        Harness.restart();
        test.add_task("Night");
        Store.toggle();
        const item = make({ from: 0, to: 24, blocks: Store.blocks });
        compare(test.drawn(item), ["Night 23.50-23.50"]);
        Harness.advance(2700);
        Harness.refresh();
        compare(test.drawn(item), ["Night 0.00-0.25"]);
        // The next tick, without a refresh.
        Harness.advance(900);
        tryVerify(() => test.drawn(item).join(", ") === "Night 0.00-0.50", 3000, "the next tick grows the bar");
        Store.toggle();
        Harness.set_now("2026-12-14T10:00:00");
    }

    // An entry whose goal goes (deleted, as a sync brings it) keeps its bar in one window, drawn in the fallback grey
    // with its label on it; it went clear and left the label alone on the panel.
    function test_bar_of_a_deleted_goal() {
        Harness.set_now("2026-12-14T10:00:00");
        Harness.restart();
        test.add_task("Report");
        Store.toggle();
        Harness.advance(5400);
        Harness.refresh();
        Store.toggle();
        const item = make({ from: 7, to: 20, blocks: Store.blocks });
        const bar = bars(item)[0];
        for (const color of ["#8c9a7c", "#8e8e93"]) {
            if (color === "#8e8e93") {
                Harness.sql("UPDATE goals SET deleted = 1");
                Harness.refresh();
            }
            compare(test.drawn(item), ["Report 10.00-11.50"]);
            compare(String(bar.color), color);
            verify(bar.visible && bar.children[1].visible, color);
            waitForRendering(item);
            const shown = Harness.shown_column(item, 56.5);
            // From 10:00 to 11:30, 60 px, a row inside each end.
            const top = Math.round((item.mapToItem(null, 0, 0).y + 14 + 3 * 40) * shown.ratio);
            const rows = Math.floor(58 * shown.ratio);
            compare(shown.colors.slice(top + 1, top + 1 + rows), Array(rows).fill(color));
        }
    }

    // Another task completed with a range while the clock runs: its bar keeps its range, the running
    // entry's bar grows.
    function test_completion_while_the_clock_runs() {
        Harness.set_now("2026-12-14T09:00:00");
        Harness.restart();
        test.add_task("Running");
        const other = test.add_task("Other");
        Store.toggle();
        Harness.advance(3600);
        Harness.refresh();
        Store.complete(other, 9 * 60 + 15, 9 * 60 + 45);
        verify(Store.running);
        const item = make({ from: 7, to: 20, blocks: Store.blocks });
        compare(test.drawn(item), ["Running 9.00-10.00", "Other 9.25-9.75"]);
        Harness.advance(1800);
        tryVerify(() => test.drawn(item).join(", ") === "Running 9.00-10.50, Other 9.25-9.75", 3000,
                  "the next tick grows the running bar");
        Store.toggle();
        Harness.set_now("2026-12-14T10:00:00");
    }
}
