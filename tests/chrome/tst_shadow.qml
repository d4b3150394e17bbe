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

    // The blur inside the effect that the shadow builds from its own file, where the window draws with shaders.
    function blur_of(shadow: Shadow): var {
        if (shadow.GraphicsInfo.api === GraphicsInfo.Software)
            skip("drawn without shaders here: the run on an X server with OpenGL builds the effect");
        const effect = shadow.children[1].item;
        verify(effect !== null, "the effect was not built");
        return effect.children[0];
    }

    // What the shadow paints where the window draws without shaders.
    function painting_of(shadow: Shadow): var {
        if (shadow.GraphicsInfo.api !== GraphicsInfo.Software)
            skip("drawn with shaders here");
        const painted = shadow.children[2].item;
        verify(painted !== null, "nothing painted");
        verify(shadow.children[1].item === null, "the effect was built as well");
        return painted;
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

    // Without shaders, the blur of the frame is painted around it, as the effect would draw it.
    function test_paints_the_frame_without_shaders() {
        const holder = createTemporaryObject(card, test);
        const painted = test.painting_of(holder.shadow);
        compare(painted.blur, 32);
        compare(painted.frame_radius, 12);
        compare(painted.fill_alpha, 1);
        compare(painted.border_alpha, 1);
        compare(painted.border_width, 1);
        compare(painted.color, Qt.color("#28000000"));
        compare(Qt.rect(painted.x, painted.y, painted.width, painted.height), Qt.rect(-32, 10 - 32, 184, 144));
        holder.height = 140;
        holder.face.radius = 8;
        holder.shadow.verticalOffset = 4;
        compare(Qt.rect(painted.x, painted.y, painted.width, painted.height), Qt.rect(-32, 4 - 32, 184, 204));
        compare(painted.frame_radius, 8);

        const outline = createTemporaryObject(outlined, test);
        const shape = test.painting_of(outline.shadow);
        compare(shape.fill_alpha, 1);
        compare(shape.frame_radius, 8);
        compare(shape.blur, 18);
    }

    // An outline with nothing in it, made for the shadow, is blurred itself: a copy would give it a border.
    function test_blurs_an_empty_outline_itself() {
        const holder = createTemporaryObject(outlined, test);
        const blur = test.blur_of(holder.shadow);
        compare(blur.source, holder.outline);
        verify(blur.cached);
    }
}
