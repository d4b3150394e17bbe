import QtQuick
import QtTest
import Brindlow

// The backdrop of a dialog layer: a click closes it, the second press of a double click does not.
TestCase {
    id: test

    name: "DialogLayer"
    when: windowShown
    visible: true
    width: 400
    height: 300

    DialogLayer {
        id: layer

        anchors.fill: parent
        // A dialog of no size: every click lands on the backdrop.
        component: Item {}
    }

    SignalSpy {
        id: closes

        target: layer
        signalName: "backdrop_clicked"
    }

    function test_double_click_closes_once() {
        closes.clear();
        mouseDoubleClickSequence(layer, 20, 20);
        compare(closes.count, 1, "only the first click of the two reaches the backdrop");
        mouseClick(layer, 20, 20);
        compare(closes.count, 2);
    }
}
