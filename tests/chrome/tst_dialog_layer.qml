import QtQuick
import QtTest
import Brindlow

// The backdrop of a dialog layer: a click closes it, the second press of a double click does not. The opaque fill
// inside the dialog's card changes no pixel: it stays clear of the rounded corners and out of the fade.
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

    Component {
        id: page_with_card

        Rectangle {
            readonly property DialogLayer card_layer: card_layer

            anchors.fill: parent
            color: "#204060"

            DialogLayer {
                id: card_layer

                anchors.fill: parent
                dim: false
                sheet: card_layer.dialog?.sheet ?? null
                dialog_width: 200
                dialog_height: 100
                shown_y: 50
                hidden_y: 50
                component: Item {
                    readonly property Rectangle sheet: card

                    Rectangle {
                        id: card

                        anchors.fill: parent
                        radius: 12
                        color: "#f0e0d0"
                    }
                }
            }
        }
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

    // The colour at (x, y) of a grab, as [red, green, blue] in 0–255.
    function rgb(image, x, y) {
        const c = image.pixel(x, y);
        return [Math.round(c.r * 255), Math.round(c.g * 255), Math.round(c.b * 255)];
    }

    function near(actual, expected, what) {
        for (let i = 0; i < 3; ++i)
            verify(Math.abs(actual[i] - expected[i]) <= 3, `${what}: ${actual} is not ${expected}`);
    }

    function test_card_fill_changes_no_pixel() {
        const page = createTemporaryObject(page_with_card, test);
        const layer = page.card_layer;
        tryCompare(layer, "progress", 1);
        waitForRendering(page);
        // The card spans 100..300 × 50..150.
        let image = grabImage(page);
        near(rgb(image, 200, 100), [240, 224, 208], "the card's inside");
        near(rgb(image, 101, 51), [32, 64, 96], "the page beside a rounded corner");
        near(rgb(image, 298, 148), [32, 64, 96], "the page beside the opposite corner");
        // Half faded in, the card is blended once over the page, never twice.
        layer.progress = 0.5;
        waitForRendering(page);
        image = grabImage(page);
        near(rgb(image, 200, 100), [136, 144, 152], "the card half faded in");
    }
}
