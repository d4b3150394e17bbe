import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "DragTouch"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 300
    height: 300

    Component {
        id: area

        DragTouch {
            x: 50
            y: 50
            width: 100
            height: 100
        }
    }

    SignalSpy {
        id: tapped

        signalName: "tapped"
    }

    SignalSpy {
        id: dragged

        signalName: "dragged"
    }

    SignalSpy {
        id: dropped

        signalName: "dropped"
    }

    SignalSpy {
        id: double_clicked

        signalName: "doubleClicked"
    }

    function make(): var {
        const item = createTemporaryObject(area, test);
        verify(item);
        for (const spy of [tapped, dragged, dropped]) {
            spy.clear();
            spy.target = item;
        }
        return item;
    }

    function test_threshold_data() {
        return [
            { tag: "small move is a tap", dx: 3, dy: 4, drag: false },
            { tag: "exactly 4 px is a tap", dx: 4, dy: 4, drag: false },
            { tag: "5 px across starts a drag", dx: 5, dy: 0, drag: true },
            { tag: "5 px up starts a drag", dx: 0, dy: -5, drag: true },
            { tag: "undraggable is a tap", dx: 20, dy: 20, drag: false, draggable: false }
        ];
    }

    function test_threshold(data) {
        const item = make();
        if (data.draggable === false)
            item.draggable = false;
        mousePress(item, 10, 10);
        mouseMove(item, 10 + data.dx, 10 + data.dy);
        compare(item.dragging, data.drag);
        compare(dragged.count, data.drag ? 1 : 0);
        if (data.drag)
            compare(Array.from(dragged.signalArguments[0]), [10 + data.dx, 10 + data.dy, data.dx, data.dy]);
        mouseRelease(item, 10 + data.dx, 10 + data.dy);
        compare(item.dragging, false);
        compare(dropped.count, data.drag ? 1 : 0);
        compare(tapped.count, data.drag ? 0 : 1);
    }

    function test_every_move_reports_once_dragging() {
        const item = make();
        mousePress(item, 10, 10);
        mouseMove(item, 15, 10);
        mouseMove(item, 15, 11);
        compare(dragged.count, 2);
        compare(Array.from(dragged.signalArguments[1]), [15, 11, 5, 1]);
        mouseRelease(item, 15, 11);
        compare(dropped.count, 1);
        compare(tapped.count, 0);
    }

    function test_release_outside_drops_without_tap() {
        const item = make();
        mousePress(item, 10, 10);
        mouseMove(item, 60, 10);
        mouseMove(item, 150, 10);
        compare(dragged.signalArguments[dragged.count - 1][0], 150, "positions are not clamped to the area");
        mouseRelease(item, 150, 10);
        compare(dropped.count, 1);
        compare(tapped.count, 0);
    }

    function test_draggable_off_during_drag() {
        const item = make();
        mousePress(item, 10, 10);
        mouseMove(item, 20, 10);
        compare(dragged.count, 1);
        item.draggable = false;
        mouseMove(item, 30, 10);
        compare(dragged.count, 1);
        mouseRelease(item, 30, 10);
        compare(dropped.count, 1);
        compare(tapped.count, 0);
    }

    function test_tap_after_drag_is_a_new_gesture() {
        const item = make();
        mousePress(item, 10, 10);
        mouseMove(item, 30, 10);
        mouseRelease(item, 30, 10);
        mouseClick(item, 40, 40);
        compare(tapped.count, 1);
        compare(dropped.count, 1);
    }

    // Any other button pressed during a drag starts a new gesture: a left release inside right after it ends
    // the drag and is a tap again. Released first, the other button ends the drag itself, and its click is no tap.
    function test_other_button_during_a_drag_data() {
        return [
            { tag: "right", button: Qt.RightButton },
            { tag: "middle", button: Qt.MiddleButton },
            { tag: "back", button: Qt.BackButton },
            { tag: "forward", button: Qt.ForwardButton }
        ];
    }

    function test_other_button_during_a_drag(data) {
        const item = make();
        mousePress(item, 10, 10);
        mouseMove(item, 30, 10);
        compare(item.dragging, true);
        mousePress(item, 30, 10, data.button);
        compare(item.dragging, true, "a press ends nothing");
        mouseRelease(item, 30, 10);
        compare(dropped.count, 1);
        compare(tapped.count, 1);
        mouseRelease(item, 30, 10, data.button);
        compare(dropped.count, 1);
        compare(tapped.count, 1);

        mousePress(item, 10, 10);
        mouseMove(item, 30, 10);
        mousePress(item, 30, 10, data.button);
        mouseRelease(item, 30, 10, data.button);
        compare(item.dragging, false);
        compare(dropped.count, 2);
        compare(tapped.count, 1);
        mouseRelease(item, 30, 10);
        compare(dropped.count, 2);
        compare(tapped.count, 1);
    }

    // Alone, another button stays with what lies below: the area is not pressed and reports nothing, not even
    // a double click to its host, and the next left click is a tap.
    function test_other_button_alone() {
        const item = make();
        double_clicked.clear();
        double_clicked.target = item;
        mousePress(item, 10, 10, Qt.RightButton);
        compare(item.pressed, false);
        mouseMove(item, 40, 10, -1, Qt.RightButton);
        mouseRelease(item, 40, 10, Qt.RightButton);
        mouseDoubleClickSequence(item, 10, 10, Qt.RightButton);
        compare(tapped.count + dragged.count + dropped.count + double_clicked.count, 0);
        mouseClick(item, 10, 10);
        compare(tapped.count, 1);
    }

    // Pressed and released away from the area during a drag, another button ends the drag at its release as
    // well. The events are the window system's, which keep the left button held through the other one's click.
    function test_other_button_away_from_the_area_data() {
        return [
            { tag: "right", button: Qt.RightButton },
            { tag: "middle", button: Qt.MiddleButton }
        ];
    }

    function test_other_button_away_from_the_area(data) {
        const item = make();
        Harness.mouse(item, "press", 10, 10);
        Harness.mouse(item, "move", 30, 10);
        Harness.mouse(item, "move", 30, 180);
        compare(item.dragging, true);
        Harness.mouse(item, "press", 30, 180, data.button);
        compare(item.dragging, true, "a press ends nothing");
        Harness.mouse(item, "release", 30, 180, data.button);
        compare(item.dragging, false);
        compare(dropped.count, 1);
        Harness.mouse(item, "release", 30, 180);
        compare(dropped.count, 1);
        compare(tapped.count, 0);
    }
}
