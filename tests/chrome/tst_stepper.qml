import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Stepper"
    when: windowShown
    // A TestCase is invisible by default, and so would be everything it holds.
    visible: true
    width: 300
    height: 100

    Component {
        id: stepper

        Stepper {
            width: 200
            text: "7"
        }
    }

    SignalSpy {
        id: increments

        signalName: "increment"
    }

    SignalSpy {
        id: decrements

        signalName: "decrement"
    }

    function make(props: var): var {
        const item = createTemporaryObject(stepper, test, props);
        verify(item);
        increments.clear();
        decrements.clear();
        increments.target = item;
        decrements.target = item;
        return item;
    }

    function test_clicks_call_the_host() {
        const item = make({});
        mouseClick(item, item.width - 14, 14);
        mouseClick(item, item.width - 14, 14);
        compare(increments.count, 2);
        compare(decrements.count, 0);
        mouseClick(item, 14, 14);
        compare(decrements.count, 1);
        compare(item.text, "7", "only the host changes the value");
    }

    function test_release_outside_calls_nothing() {
        const item = make({});
        mousePress(item, 14, 14);
        mouseMove(item, 100, 14);
        mouseRelease(item, 100, 14);
        compare(decrements.count, 0);
    }

    function test_sizes_data() {
        return [{ tag: "value", text: "07:00" }, { tag: "empty", text: "" }];
    }

    function test_sizes(data) {
        const item = make({ text: data.text });
        const value = item.children[1];
        compare(item.implicitWidth, 64 + value.implicitWidth);
        compare(item.implicitHeight, 28);
        compare(value.x, 32);
    }

    function test_minus_is_the_minus_sign() {
        const item = make({});
        compare(item.children[0].children[0].text, "\u2212");
        compare(item.children[2].children[0].text, "+");
    }
}
