import QtQuick
import QtTest
import Brindlow

// The window left alone: the second tick moves the timeline and the clocks, and a frame is drawn only when
// that moves something on screen.
TestCase {
    id: test

    name: "Idle"
    when: windowShown

    readonly property QtObject window: Harness.root()
    property int frames: 0
    property int ticks: 0
    // A record written field by field: a copy held in a plain variable would drop the writes.
    property task draft

    Connections {
        target: test.window

        function onFrameSwapped() {
            ++test.frames;
        }
    }

    Connections {
        target: Store

        function onNowChanged() {
            ++test.ticks;
        }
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
        // A bar from 10:00 to 10:30 on the timeline.
        Store.toggle();
        Harness.advance(1800);
        Store.toggle();
        verify(!Store.running);
        const w = test.window;
        w.visible = true;
        w.width = 1120;
        w.height = 760;
    }

    function cleanup() {
        if (Store.running)
            Store.toggle();
        Preferences.seconds = true;
        Preferences.save();
    }

    // Waits until the window has drawn no frame for half a second: the page has faded in.
    function settle() {
        for (let i = 0; i < 20; ++i) {
            const before = test.frames;
            wait(500);
            if (test.frames === before)
                return;
        }
        fail("the window never stops drawing");
    }

    // The clock moves on by a second before each tick: the frames drawn over `seconds` ticks.
    function frames_over(seconds: int): int {
        test.settle();
        test.frames = 0;
        test.ticks = 0;
        for (let i = 0; i < seconds; ++i) {
            Harness.advance(1);
            wait(1010);
        }
        verify(test.ticks >= seconds - 1, "the tick ran every second: " + test.ticks);
        return test.frames;
    }

    function test_idle_data() {
        return [
            { tag: "Today, clock stopped", running: false, tab: 0, seconds: true },
            { tag: "Focus, clock running, no seconds", running: true, tab: 1, seconds: false },
            { tag: "Today, clock running", running: true, tab: 0, seconds: true }
        ];
    }

    function test_idle(data) {
        Harness.set_now("2026-12-14T11:00:10");
        Harness.refresh();
        Preferences.seconds = data.seconds;
        Preferences.save();
        if (data.running)
            Store.toggle();
        compare(Store.running, data.running);
        test.window.tab = data.tab;
        compare(test.frames_over(4), 0, "no frame while nothing on screen moves");
    }

    // The counting itself: a clock moved by minutes moves the now-line, and that is drawn.
    function test_moving_line_draws() {
        Harness.set_now("2026-12-14T11:00:10");
        Harness.refresh();
        test.window.tab = 0;
        test.settle();
        test.frames = 0;
        Harness.advance(600);
        tryVerify(() => test.frames > 0, 3000, "the moved line is drawn");
    }

    // With seconds shown, the running clock's text changes every second, and every change is drawn.
    function test_running_clock_draws_its_seconds() {
        Harness.set_now("2026-12-14T11:00:10");
        Harness.refresh();
        Store.toggle();
        test.window.tab = 1;
        const drawn = test.frames_over(4);
        verify(drawn >= 3 && drawn <= 5, "a frame a second: " + drawn);
    }
}
