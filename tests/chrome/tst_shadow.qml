import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "Shadow"
    when: windowShown
    visible: true
    width: 300
    height: 200

    Component {
        id: card

        Item {
            id: holder

            property alias shadow: shadow
            property alias face: face

            width: 120
            height: 80

            Shadow {
                id: shadow

                anchors.fill: face
                source: face
                color: "#28000000"
                verticalOffset: 10
                radius: 32
                samples: 65
            }

            Rectangle {
                id: face

                anchors.fill: parent
                radius: 12
                color: "white"
                border.width: 1
                border.color: "#e1dfda"

                Text {
                    text: "A caret blinks here"
                }
            }
        }
    }

    Component {
        id: outlined

        Item {
            property alias shadow: shadow
            property alias outline: outline

            width: 90
            height: 30

            Rectangle {
                id: outline

                anchors.fill: parent
                radius: 8
                visible: false
            }

            Shadow {
                id: shadow

                anchors.fill: outline
                source: outline
                color: "#2a000000"
                radius: 18
                samples: 37
            }
        }
    }

    // The blur inside the effect that the shadow builds from its own file.
    function blur_of(shadow: Shadow): var {
        const effect = shadow.children[1].item;
        verify(effect !== null, "the effect was not built");
        return effect.children[0];
    }

    // The effect follows the shadow's values.
    function test_builds_the_effect() {
        const holder = createTemporaryObject(card, test);
        const blur = test.blur_of(holder.shadow);
        compare(blur.samples, 65 * Screen.devicePixelRatio);
        compare(blur.radius, 32 * Screen.devicePixelRatio);
        compare(blur.y, 10);
        compare(blur.x, 0);
        verify(blur.transparentBorder);
        compare(blur.width, 120);
        compare(blur.height, 80);
        holder.shadow.verticalOffset = 4;
        compare(blur.y, 4);
    }

    // The blur reads a copy of the card's frame with nothing in it, so nothing drawn inside the card (a caret, a
    // text) blurs it again, and keeps its result for the frames that leave the frame as it was. The copy has the
    // frame's look, as the effect draws it under the card.
    function test_blurs_the_frame_alone() {
        const holder = createTemporaryObject(card, test);
        const blur = test.blur_of(holder.shadow);
        const frame = blur.source;
        verify(frame !== holder.face, "the blur reads the card itself");
        compare(frame.children.length, 0);
        compare(frame.radius, 12);
        compare(frame.color, holder.face.color);
        compare(frame.border.width, 1);
        compare(frame.border.color, holder.face.border.color);
        compare(frame.width, 120);
        compare(frame.height, 80);
        verify(blur.cached, "the blur is done again for every frame");
        holder.height = 140;
        compare(frame.height, 140);
        holder.face.radius = 8;
        compare(frame.radius, 8);
    }

    // An outline with nothing in it, made for the shadow, is blurred itself: a copy would give it a border.
    function test_blurs_an_empty_outline_itself() {
        const holder = createTemporaryObject(outlined, test);
        const blur = test.blur_of(holder.shadow);
        compare(blur.source, holder.outline);
        verify(blur.cached);
    }
}
