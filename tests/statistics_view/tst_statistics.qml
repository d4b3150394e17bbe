import QtQuick
import QtTest
import Brindlow

// The Statistics tab of the real window on a fixture of time entries: two goals, work in the week
// of 7 December 2026, on 14 December (today) and on 2 November.
TestCase {
    id: test

    name: "Statistics"

    property task draft
    when: windowShown

    readonly property var window: Harness.root()
    readonly property var view: findChild(test.window.contentItem, "statistics_view")

    function init() {
        Harness.restart();
        Harness.set_now("2026-12-14T10:00");
        Preferences.week_start = 0;
        Preferences.theme = 0;
        Preferences.language = 1;
        Preferences.save();
        Store.statistics_turn(-Store.statistics_offset);
        const w = test.window;
        w.visible = true;
        w.showing_settings = false;
        w.requestActivate();
        tryVerify(() => w.active);
        // On an X server the size comes from the server: a suite before may have left another one.
        verify(Harness.resize(w, 1120, 760), "the window's size from the server");
        w.tab = 2;
        verify(test.view, "the page is in the window");
        test.view.scale = 0;
        Store.statistics_turn(-Store.statistics_offset);
        w.focus_tab();
    }

    // Hours of a goal row on a day, from minute `from` to minute `to`.
    function work(row: int, day: string, from: int, to: int) {
        Harness.set_now(day + "T23:59");
        // Fields written on a copy of a record are lost in Qt 6.4; a typed property keeps them.
        test.draft.goal_id = Store.goals.get(row).id;
        test.draft.title = "Work " + day;
        const id = Store.add(test.draft, 0, false);
        Store.complete(id, from, to);
        Harness.set_now("2026-12-14T10:00");
    }

    function fixture() {
        Store.goal_save("", "Work", "", "#4a90d9");
        Store.goal_save("", "Home", "", "#d98c4a");
        work(0, "2026-12-07", 60, 180);
        work(1, "2026-12-07", 600, 660);
        work(0, "2026-12-09", 480, 660);
        work(1, "2026-12-13", 600, 630);
        work(0, "2026-11-02", 480, 720);
        Harness.set_now("2026-12-14T09:00");
        work(0, "2026-12-14", 420, 480);
        Harness.refresh();
    }

    // The period the page shows, through the harness as every untyped property of the window's items: read straight
    // from this engine it would be a script value of the window's engine.
    function period(): var {
        return Harness.value(test.view, "period");
    }

    function all(item, name: string): var {
        let found = [];
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (child.objectName === name)
                found.push(child);
            found = found.concat(all(child, name));
        }
        return found;
    }

    function texts(item, name: string): var {
        return all(item, name).map(t => t.text);
    }

    function shown(item, name: string): var {
        return all(item, name).filter(c => c.visible).map(c => Harness.value(c, "goal").name);
    }

    function test_periods_data() {
        return [
            { tag: "last week", scale: 0, offset: -1, range: "7 Dec – 13 Dec", total: "6.5h total",
              columns: 7, step: 0.5, steps: 6, labels: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"],
              axis: ["0h", "0.5h", "1h", "1.5h", "2h", "2.5h", "3h"],
              totals: ["3h", "0h", "3h", "0h", "0h", "0h", "0.5h"] },
            { tag: "this week", scale: 0, offset: 0, range: "14 Dec – 20 Dec", total: "1h total",
              columns: 7, step: 0.5, steps: 2, labels: ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"],
              totals: ["1h", "0h", "0h", "0h", "0h", "0h", "0h"] },
            { tag: "month", scale: 1, offset: 0, range: "December 2026", total: "7.5h total",
              columns: 31, step: 0.5, steps: 6, totals: [] },
            { tag: "year", scale: 2, offset: 0, range: "2026", total: "11.5h total", columns: 12, step: 2,
              steps: 4, axis: ["0h", "2h", "4h", "6h", "8h"], labels: ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"],
              totals: ["0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "4h", "7.5h"] },
            { tag: "year before", scale: 2, offset: -1, range: "2025", total: "0h total", columns: 12, step: 0.5,
              steps: 1, axis: ["0h", "0.5h"], totals: ["0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h", "0h"] }
        ];
    }

    function test_periods(data) {
        fixture();
        const v = test.view;
        v.scale = data.scale;
        Store.statistics_turn(data.offset);
        compare(v.range(), data.range);
        compare(findChild(v, "range").text, data.range);
        compare(findChild(v, "total_line").text, data.total);
        compare(test.period().stats.length, data.columns);
        compare(test.period().step, data.step);
        compare(test.period().steps, data.steps);
        const chart = findChild(v, "chart");
        if (data.labels)
            compare(texts(chart, "bar_label"), data.labels);
        if (data.axis)
            compare(texts(chart, "axis_label"), data.axis);
        compare(texts(chart, "bar_total").filter((t, i) => all(chart, "bar_total")[i].visible), data.totals);
        // The axis: steps + 1 lines from the base line up to 28 px below the top.
        const gap = data.scale === 1 ? 3 : 8;
        fuzzyCompare(v.column_width, (v.content_width - 52 - (data.columns + 1) * gap) / data.columns, 0.01);
        compare(chart.base_line, chart.height - 36);
        fuzzyCompare(chart.line_y(data.steps), 28, 0.01);
    }

    function test_month_labels() {
        fixture();
        test.view.scale = 1;
        const labels = texts(findChild(test.view, "chart"), "bar_label");
        compare(labels.length, 31);
        compare(labels.filter(t => t !== ""), ["1", "5", "10", "15", "20", "25", "30"]);
        compare(labels[0], "1");
        compare(labels[4], "5");
        verify(all(findChild(test.view, "chart"), "bar_total").every(t => !t.visible), "no totals on months");
    }

    function test_bars_stack_in_goal_order() {
        fixture();
        const v = test.view;
        Store.statistics_turn(-1);
        const chart = findChild(v, "chart");
        const monday = all(chart, "bar")[0];
        const segments = all(monday, "segment");
        compare(segments.length, 2);
        compare(segments[0].color, Qt.color("#4a90d9"), "the first goal on top");
        compare(segments[1].color, Qt.color("#d98c4a"));
        verify(segments[0].y < segments[1].y);
        // 2h and 1h of a 3h scale, each within a pixel of its height, the one standing on the other.
        verify(Math.abs(segments[0].height - chart.plot * 2 / 3) <= 1, segments[0].height);
        verify(Math.abs(segments[1].height - chart.plot / 3) <= 1, segments[1].height);
        compare(segments[0].y + segments[0].height, segments[1].y);
        // Positions settle once the page's entrance has run: the bar ends on the pixel nearest the base line.
        tryVerify(() => Math.abs(segments[1].mapToItem(chart, 0, segments[1].height).y - chart.base_line) <= 0.5,
            1000, "the bar ends on the base line");
        tryVerify(() => Math.abs(segments[0].mapToItem(chart, 0, 0).y - chart.line_y(6)) <= 1, 1000,
            "a bar of steps × step reaches the top line");
    }

    // Each total stands 6 px above its own bar, a tall bar just under the top grid line as much as a short
    // or an empty one; bars are min(column width, 72) wide and centred in their columns, their boxes unrounded and
    // what they draw as wide as each other on the pixel nearest.
    function test_bar_geometry_data() {
        return [
            { tag: "week", scale: 0, offset: -1, width: 1120, tall: "2026-12-08", short: "2026-12-10",
              tall_bar: 1, short_bar: 3 },
            { tag: "year, narrow columns", scale: 2, offset: 0, width: 860, tall: "2026-12-08",
              short: "2026-11-10", tall_bar: 11, short_bar: 10 },
            { tag: "year, wide columns", scale: 2, offset: 0, width: 1400, tall: "2026-12-08",
              short: "2026-11-10", tall_bar: 11, short_bar: 10 },
            { tag: "month", scale: 1, offset: 0, width: 1120, tall: "2026-12-08", short: "2026-12-10",
              tall_bar: 7, short_bar: 9 }
        ];
    }

    function test_bar_geometry(data) {
        Store.goal_save("", "Work", "", "#4a90d9");
        test.window.width = data.width;
        const v = test.view;
        v.scale = data.scale;
        const chart = findChild(v, "chart");
        tryVerify(() => Math.abs(v.width - data.width) < 0.5);
        // 12 px under the top of a 6 h axis (step 1); a total's box is about 17 px tall.
        const minutes = Math.round(360 * (1 - 12 / chart.plot));
        work(0, data.tall, 0, minutes);
        work(0, data.short, 0, 60);
        Store.statistics_turn(data.offset);
        compare(test.period().steps * test.period().step, 6);
        const gap = data.scale === 1 ? 3 : 8;
        const width = Math.min(v.column_width, 72);
        if (data.scale !== 0)
            verify(v.column_width % 1 !== 0, "a column width with a fraction: " + v.column_width);
        const box = item => item.mapToItem(chart, 0, 0, item.width, item.height);
        const bars = all(chart, "bar");
        const totals = all(chart, "bar_total");
        compare(bars.length, test.period().stats.length);
        // The tall bar's top, once the bars' layout has run.
        tryVerify(() => Math.abs(box(all(bars[data.tall_bar], "segment")[0]).y - chart.line_y(6) - 12) <= 1, 1000,
            "the tall bar's top 12 px under the top line");
        for (const language of [1, 2]) {
            Preferences.language = language;
            Preferences.save();
            waitForRendering(chart);
            const drawn_width = Math.round(width);
            for (let k = 0; k < bars.length; ++k) {
                const bar = box(bars[k]);
                fuzzyCompare(bar.width, width, 0.001);
                fuzzyCompare(bar.x, 52 + gap + k * (v.column_width + gap) + (v.column_width - width) / 2, 0.001);
                const top = bars[k].parent.bar_top;
                verify(Math.abs(top - (chart.base_line - chart.bar_height(test.period().stats[k].total))) <= 1,
                       "bar " + k + " tops at " + top);
                for (const segment of all(bars[k], "segment")) {
                    compare(box(segment).width, drawn_width);
                    verify(Math.abs(box(segment).x - bar.x) <= 0.5, "on the pixel nearest the bar's left edge");
                }
                compare(totals[k].visible, data.scale !== 1);
                if (data.scale === 1)
                    continue;
                const total = box(totals[k]);
                fuzzyCompare(total.y + total.height, top - 6, 0.01, "total " + k + " in language " + language);
                fuzzyCompare(total.x, bar.x, 0.001);
                fuzzyCompare(total.width, width, 0.001);
            }
        }
        // The tall bar draws from the device row that its total stands over.
        const tall = all(bars[data.tall_bar], "segment")[0];
        const ratio = chart.Screen.devicePixelRatio;
        verify(Math.abs(box(tall).y - bars[data.tall_bar].parent.bar_top) < 1 / ratio,
               box(tall).y + " against " + bars[data.tall_bar].parent.bar_top);
        Preferences.language = 1;
        Preferences.save();
        test.window.width = 1120;
    }

    // Until the page has faded in.
    function wait_until_shown(page) {
        tryVerify(() => {
            // A page that fades in as a picture is drawn whole for one frame it is read from, and not shown.
            if (test.window.fading >= 0)
                return false;
            let opacity = 1;
            for (let item = page; item; item = item.parent)
                opacity *= item.opacity;
            return opacity === 1;
        }, 2000, "the page is shown");
    }

    // The device row where an edge at scene y is drawn: the nearest pixel edge; a tie goes either way, as each
    // renderer breaks it its own way.
    function edge_rows(y: real, dpr: real): var {
        const at = y * dpr;
        return Math.abs(at - Math.floor(at) - 0.5) < 0.01 ? [Math.floor(at), Math.ceil(at)] : [Math.round(at)];
    }

    // The runs of equal colour among `colors` from index `from` to `to`: colour, first and end.
    function runs(colors: var, from: int, to: int): var {
        const found = [];
        for (let i = from; i < to; ++i) {
            if (found.length > 0 && found[found.length - 1].color === colors[i] && found[found.length - 1].end === i)
                ++found[found.length - 1].end;
            else
                found.push({ color: colors[i], first: i, end: i + 1 });
        }
        return found;
    }

    // Every bar, of each scale, in each theme and language, as the screen shows it: standing on the base line and
    // not on it, whole, each of its goals' parts on the one below and its top as high above the line as the hours
    // up to it, within a device row; a bar of a few minutes on the line not at all. The grid lines and the base line
    // are whole device rows from the row nearest their place, and the y-axis reaches from the top line down to the
    // base line. Everything lies on the rows the chart says it draws, which both renderers then draw alike. Edges
    // rounded to logical pixels left lines and bars off their rows at scales 1.5 and 2 and the two renderers apart;
    // the software renderer, which rounds a rectangle's size up on its own, drew bars a row into the line, and after a
    // change of theme it painted over the edge rows of a bar placed between logical pixels.
    function test_bars_end_on_the_base_line_data() {
        return [
            { tag: "year", scale: 2, offset: 0, width: 860 },
            { tag: "week", scale: 0, offset: -1, width: 1120 },
            { tag: "month", scale: 1, offset: 0, width: 1120 }
        ];
    }

    function test_bars_end_on_the_base_line(data) {
        Store.goal_save("", "Work", "", "#4a90d9");
        Store.goal_save("", "Home", "", "#d98c4a");
        // Minutes worked on the first of each month to November, and on seven days of December's second week: a
        // minute in January and on 7 December.
        const months = [1, 78, 162, 186, 267, 312, 381, 423, 33, 117, 474];
        for (let m = 0; m < months.length; ++m)
            work(m % 2, "2026-" + String(m + 1).padStart(2, "0") + "-01", 0, months[m]);
        const december = [[1, 0], [40, 38], [162, 0], [33, 0], [0, 117], [90, 45], [48, 0]];
        for (let d = 0; d < december.length; ++d) {
            const day = "2026-12-" + String(7 + d).padStart(2, "0");
            if (december[d][0] > 0)
                work(0, day, 60, 60 + december[d][0]);
            if (december[d][1] > 0)
                work(1, day, 600, 600 + december[d][1]);
        }
        const w = test.window;
        w.width = data.width;
        const v = test.view;
        v.scale = data.scale;
        Store.statistics_turn(data.offset);
        const chart = findChild(v, "chart");
        tryVerify(() => Math.abs(v.width - data.width) < 0.5);
        wait_until_shown(v);
        for (const [language, theme] of [[1, 1], [2, 2], [1, 2], [2, 1]]) {
            Preferences.language = language;
            Preferences.theme = theme;
            Preferences.save();
            waitForRendering(w.contentItem);
            const grey = theme === 2 ? "#8b8883" : "#84817b";
            const hairline = theme === 2 ? "#363432" : "#e1dfda";
            const origin = chart.mapToItem(null, 0, 0).y;
            const named = c => c === "#4a90d9" ? "Work" : c === "#d98c4a" ? "Home" : c === grey ? "line" : "-";
            // The grid in the gap left of the first bar, and the y-axis down to the base line.
            const gap = data.scale === 1 ? 3 : 8;
            const lines = all(chart, "grid_line");
            compare(lines.length, test.period().steps + 1);
            const shown_grid = Harness.shown_column(chart, 53 + (gap - 1) / 2);
            const ratio = shown_grid.ratio;
            const thickness = Math.max(Math.round(ratio), 1);
            const base = Math.round((origin + chart.base_line) * ratio);
            for (let i = 0; i < lines.length; ++i) {
                const first = Math.round((origin + lines[i].y) * ratio);
                const at = edge_rows((origin + chart.line_y(i)) * ratio, 1);
                const run = runs(shown_grid.colors, first - 2, first + thickness + 2).map(
                    r => r.color + " " + r.first + "-" + r.end);
                const what = "grid line " + i + " in theme " + theme + " at scale " + ratio + ": " + run.join(", ");
                verify(at.includes(first), what);
                verify(run.includes((i === 0 ? grey : hairline) + " " + first + "-" + (first + thickness)), what);
            }
            const axis = findChild(chart, "y_axis");
            const shown_axis = Harness.shown_column(axis, axis.width / 2);
            const axis_runs = runs(shown_axis.colors, 0, shown_axis.colors.length)
                              .filter(r => r.color === grey && r.first <= base && r.end >= base);
            verify(axis_runs.length === 1 && axis_runs[0].end === base + thickness
                   && Math.abs(base - axis_runs[0].first - chart.plot * ratio) <= 1,
                   "the y-axis at scale " + ratio + ": " + JSON.stringify(axis_runs) + " to the line at " + base);
            // The bars, each in the device column through its middle.
            const bars = all(chart, "bar");
            compare(bars.length, test.period().stats.length);
            let drawn = 0;
            for (let k = 0; k < bars.length; ++k) {
                const column = bars[k].parent;
                const shown = Harness.shown_column(bars[k], bars[k].width / 2);
                const rects = Harness.value(column, "rects");
                const segments = test.period().stats[k].segments;
                const from = base - Math.ceil(chart.bar_height(test.period().stats[k].total) * ratio) - 3;
                const seen = runs(shown.colors.map(named), from, base + thickness + 3).filter(r => r.color !== "-");
                const what = "bar " + k + " in language " + language + ", theme " + theme + " at scale " + ratio
                             + ": " + seen.map(r => r.color + " " + r.first + "-" + r.end).join(", ")
                             + " over the line at " + base;
                // The line, then above it what each segment says it covers, from the last one up.
                const expected = [{ color: "line", first: base, end: base + thickness }];
                let hours = 0;
                for (let j = segments.length - 1; j >= 0; --j) {
                    hours += segments[j].hours;
                    const first = Math.round((origin + rects[j].top) * ratio);
                    const exact = chart.bar_height(hours) * ratio;
                    verify(Math.abs(base - first - exact) <= 1, "segment " + j + " from " + first + ", "
                           + exact.toFixed(2) + " rows above the line: " + what);
                    if (first < expected[0].first)
                        expected.unshift({ color: Qt.colorEqual(segments[j].color, "#4a90d9") ? "Work" : "Home",
                                           first: first, end: expected[0].first });
                }
                compare(seen.map(r => r.color + " " + r.first + "-" + r.end).join(", "),
                        expected.map(r => r.color + " " + r.first + "-" + r.end).join(", "), what);
                if (expected.length > 1)
                    ++drawn;
            }
            verify(drawn >= 6, "bars drawn: " + drawn);
        }
        Preferences.language = 1;
        Preferences.theme = 0;
        Preferences.save();
        w.width = 1120;
    }

    // The heat map's cells in each theme as the screen shows them, down a week and across a row of weeks: each
    // from the device pixel nearest its place, every one as large, within a device pixel of its size, with equal
    // gaps where the pitch is whole device pixels and gaps that differ by no more than one where it is not. Edges
    // rounded to logical pixels drew cells of 22 and 23 device pixels side by side at scale 1.5.
    function test_heat_map_cells_on_whole_pixels_data() {
        return [
            { tag: "pitch 18", width: 1120 },
            { tag: "pitch with a fraction", width: 860 }
        ];
    }

    function test_heat_map_cells_on_whole_pixels(data) {
        const w = test.window;
        verify(Harness.resize(w, data.width, 760), "the window's size from the server");
        const v = test.view;
        v.scale = 2;
        tryVerify(() => Math.abs(v.width - data.width) < 0.5);
        wait_until_shown(v);
        // Away from the cells, so that no tool tip covers them.
        mouseMove(v, v.width - 2, v.height - 2);
        const map = findChild(v, "heat_map").item;
        verify(data.width === 1120 ? map.pitch === 18 : map.pitch % 1 !== 0, "pitch " + map.pitch);
        const cells = all(map, "heat_cell");
        const lines = [
            { name: "down week 10", down: true, cells: cells.filter(c => Harness.value(c, "modelData").column === 10) },
            { name: "across row 3", down: false, cells: cells.filter(c => Harness.value(c, "modelData").row === 3) }
        ];
        compare(lines[0].cells.length, 7);
        verify(lines[1].cells.length >= 52);
        for (const theme of [1, 2]) {
            Preferences.theme = theme;
            Preferences.save();
            waitForRendering(w.contentItem);
            const empty = theme === 2 ? "#363432" : "#e1dfda";
            const origin = map.mapToItem(null, 0, 0);
            for (const line of lines) {
                const first_cell = line.cells[0];
                const shown = line.down ? Harness.shown_column(first_cell, first_cell.width / 2)
                                        : Harness.shown_row(first_cell, first_cell.height / 2);
                const ratio = shown.ratio;
                const o = line.down ? origin.y : origin.x;
                const start = Math.floor((o + (line.down ? 0 : map.grid_left)) * ratio) - 2;
                const end = Math.ceil((o + (line.down ? 7 * map.pitch : map.width)) * ratio) + 2;
                const drawn = runs(shown.colors, start, end).filter(r => r.color === empty);
                const what = line.name + " in theme " + theme + " at scale " + ratio + ", pitch " + map.pitch + ": "
                             + drawn.map(r => r.first + "-" + r.end).join(" ");
                compare(drawn.length, line.cells.length, what);
                const size = (map.pitch - 3) * ratio;
                const gaps = [];
                for (let i = 0; i < drawn.length; ++i) {
                    const square = Harness.value(line.cells[i], "modelData");
                    const place = line.down ? square.row * map.pitch : map.grid_left + square.column * map.pitch;
                    const rect = Harness.value(line.cells[i], line.down ? "down" : "across");
                    verify(edge_rows((o + place) * ratio, 1).includes(drawn[i].first), "cell " + i + ": " + what);
                    compare(drawn[i].end - drawn[i].first, rect.covered, "cell " + i + ": " + what);
                    compare(drawn[i].end - drawn[i].first, drawn[0].end - drawn[0].first, "cell " + i + ": " + what);
                    verify(Math.abs(drawn[i].end - drawn[i].first - size) <= 1, "cell " + i + ": " + what);
                    if (i > 0)
                        gaps.push(drawn[i].first - drawn[i - 1].end);
                }
                const whole = Math.abs(map.pitch * ratio - Math.round(map.pitch * ratio)) < 1e-6;
                verify(Math.max(...gaps) - Math.min(...gaps) <= (whole ? 0 : 1),
                       "gaps " + gaps.join(" ") + ": " + what);
            }
        }
        Preferences.theme = 0;
        Preferences.save();
        w.width = 1120;
    }

    function test_heat_map() {
        fixture();
        const v = test.view;
        verify(!findChild(v, "heat_map").item, "the heat map belongs to the year");
        v.scale = 2;
        const map = findChild(v, "heat_map").item;
        verify(map);
        compare(test.period().weeks, 53);
        compare(test.period().squares.length, 365);
        const levels = {};
        for (const s of test.period().squares) {
            if (s.level > 0)
                levels[(s.month + 1) + "-" + s.day] = s.level;
        }
        compare(JSON.stringify(levels), JSON.stringify({ "11-2": 4, "12-7": 3, "12-9": 3, "12-13": 1, "12-14": 1 }));
        compare(map.pitch, 18);
        // The tool tip of a hovered cell, kept inside the map.
        const cells = all(map, "heat_cell");
        compare(cells.length, 365);
        const first = test.period().squares.findIndex(s => s.month === 10 && s.day === 2);
        mouseMove(cells[first], 5, 5);
        tryCompare(map, "hovered", first);
        const tip = findChild(map, "heat_tooltip");
        tryVerify(() => tip.item !== null);
        compare(tip.item.date_text, "Mon, 2 Nov");
        compare(tip.item.hours_text, "4h");
        // Level 4 is the opaque shade, lower levels the same shade at level / 4, level 0 the hairline.
        compare(cells[first].color, Qt.color("#363431"));
        const third = test.period().squares.findIndex(s => s.month === 11 && s.day === 7);
        compare(cells[third].color, Qt.rgba(Qt.color("#363431").r, Qt.color("#363431").g,
                                            Qt.color("#363431").b, 0.75));
        compare(cells[0].color, Qt.color("#e1dfda"));
        Preferences.theme = 2;
        Preferences.save();
        compare(cells[first].color, Qt.color("#d6d2cb"));
        compare(cells[0].color, Qt.color("#363432"));
        Preferences.theme = 0;
        Preferences.save();
        mouseMove(cells[third], 5, 5);
        tryCompare(map, "hovered", third);
        compare(tip.item.date_text, "Mon, 7 Dec");
        compare(tip.item.hours_text, "3h");
        Preferences.language = 2;
        Preferences.save();
        compare(tip.item.date_text, "Mo, 7. Dez");
        compare(tip.item.hours_text, "3 h");
        Preferences.language = 1;
        Preferences.save();
        verify(tip.item.x >= 0 && tip.item.x + tip.item.width <= map.width);
        compare(tip.item.y, test.period().squares[first].row * map.pitch - tip.item.height - 6);
        mouseMove(cells[0], 2, 2);
        tryCompare(map, "hovered", 0);
        verify(tip.item.x >= 0, "the first column keeps the tool tip inside");
        Preferences.language = 2;
        Preferences.save();
        compare(tip.item.date_text, "Do, 1. Jan");
        compare(tip.item.hours_text, "0 h");
        Preferences.language = 1;
        Preferences.save();
        v.scale = 0;
        v.scale = 2;
        compare(findChild(v, "heat_map").item.hovered, -1, "a fresh map hovers nothing");
    }

    function test_heat_map_weeks_data() {
        return [
            { tag: "2026 from Monday", year: 2026, sunday: 0, weeks: 53, days: 365 },
            { tag: "2012 from Monday", year: 2012, sunday: 0, weeks: 54, days: 366 },
            { tag: "2012 from Sunday", year: 2012, sunday: 1, weeks: 53, days: 366 },
            { tag: "2000 from Sunday", year: 2000, sunday: 1, weeks: 54, days: 366 }
        ];
    }

    function test_heat_map_weeks(data) {
        Preferences.week_start = data.sunday;
        Preferences.save();
        const v = test.view;
        v.scale = 2;
        Store.statistics_turn(data.year - 2026);
        compare(v.range(), String(data.year));
        compare(test.period().weeks, data.weeks);
        compare(test.period().squares.length, data.days);
        const map = findChild(v, "heat_map").item;
        verify(data.weeks * map.pitch - 3 <= v.content_width - 52 + 0.01, "the columns fit right of the gutter");
        const row_labels = texts(map, "heat_label");
        compare(row_labels, data.sunday ? ["Sun", "Tue", "Thu", "Sat"] : ["Mon", "Wed", "Fri", "Sun"]);
    }

    function test_week_from_sunday() {
        Preferences.week_start = 1;
        Preferences.save();
        compare(texts(findChild(test.view, "chart"), "bar_label")[0], "Sun");
        compare(Harness.call(test.view, "range"), "13 Dec – 19 Dec");
    }

    function test_filter() {
        fixture();
        const v = test.view;
        Store.statistics_turn(-1);
        compare(shown(v, "chip"), ["Work", "Home"]);
        compare(shown(v, "legend_entry"), ["Work", "Home"]);
        const work_chip = all(v, "chip")[0];
        mouseClick(work_chip);
        compare(JSON.stringify(Harness.value(v, "included")), "[false,true]");
        compare(findChild(v, "total_line").text, "1.5h total");
        compare(shown(v, "chip"), ["Work", "Home"], "a left-out goal keeps its chip");
        compare(shown(v, "legend_entry"), ["Home"]);
        compare(all(all(findChild(v, "chart"), "bar")[0], "segment").length, 1);
        verify(v.activeFocus, "the page has the keys again");
        keyClick(Qt.Key_Tab);
        compare(v.scale, 1);
        compare(findChild(v, "total_line").text, "1.5h total", "left out on every scale");
        v.scale = 0;
        Store.statistics_turn(-1);
        mouseClick(all(v, "chip")[0]);
        compare(JSON.stringify(Harness.value(v, "included")), "[true,true]");
        compare(findChild(v, "total_line").text, "6.5h total");
        compare(shown(v, "legend_entry"), ["Work", "Home"]);
    }

    function test_archived_goal() {
        fixture();
        const v = test.view;
        Store.goal_archive(Store.goals.get(1).id);
        compare(Store.goals.get(1).archived, true);
        compare(shown(v, "chip"), ["Work"], "no time on it this week");
        compare(shown(v, "legend_entry"), ["Work"]);
        Store.statistics_turn(-1);
        compare(shown(v, "chip"), ["Work", "Home"]);
        compare(shown(v, "legend_entry"), ["Work", "Home"]);
    }

    function test_pager_and_scale() {
        fixture();
        const v = test.view;
        mouseClick(findChild(v, "turn_previous"));
        mouseClick(findChild(v, "turn_previous"));
        compare(Store.statistics_offset, -2);
        compare(v.range(), "30 Nov – 6 Dec");
        verify(v.activeFocus);
        mouseClick(findChild(v, "turn_next"));
        mouseClick(findChild(v, "turn_next"));
        mouseClick(findChild(v, "turn_next"));
        compare(Store.statistics_offset, 0, "never past the current period");
        verify(v.activeFocus);
        Store.statistics_turn(-3);
        keyClick(Qt.Key_Tab);
        compare(v.scale, 1);
        compare(Store.statistics_offset, 0, "a new scale shows its current period");
        compare(v.range(), "December 2026");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        compare(v.scale, 0);
        // The scale switcher follows and sets the scale.
        const scales = findChild(v, "scales");
        compare(scales.current, 0);
        scales.current = 2;
        compare(v.scale, 2);
        // The window's arrow commands page too.
        keyClick(Qt.Key_Left);
        compare(Store.statistics_offset, -1);
        compare(v.range(), "2025");
        keyClick(Qt.Key_Right);
        compare(Store.statistics_offset, 0);
    }

    function test_paging_far_back_stays_in_the_calendar() {
        const v = test.view;
        v.scale = 2;
        Store.statistics_turn(-2147483647);
        Store.statistics_turn(-2147483647);
        const year = test.period().year;
        verify(year >= 0 && year <= 2026, "year " + year);
        compare(test.period().squares.length >= 365, true);
        compare(v.range(), String(year));
        v.scale = 0;
        Store.statistics_turn(-2147483647);
        verify(test.period().stats.length === 7);
    }

    function test_narrow_page() {
        const v = test.view;
        v.scale = 2;
        const w = test.window;
        v.width = 120;
        v.height = 80;
        verify(v.column_width >= 0);
        verify(findChild(v, "chart").plot >= 0);
        verify(findChild(v, "heat_map").item.pitch >= 4, "cells stay drawable");
        v.scale = 1;
        verify(v.column_width >= 0);
        v.width = Qt.binding(() => v.parent.width);
        v.height = Qt.binding(() => v.parent.height);
    }
}
