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
                color: "white"
            }
        }
    }

    // The effect is built from its own file with the shadow and follows its values.
    function test_builds_the_effect() {
        const holder = createTemporaryObject(card, test);
        const shadow = holder.shadow;
        const effect = shadow.children[0].item;
        verify(effect !== null, "the effect was not built");
        compare(effect.source, holder.children[1]);
        compare(effect.samples, 65);
        compare(effect.radius, 32);
        compare(effect.verticalOffset, 10);
        compare(effect.horizontalOffset, 0);
        verify(effect.transparentBorder);
        compare(effect.width, 120);
        compare(effect.height, 80);
        shadow.verticalOffset = 4;
        compare(effect.verticalOffset, 4);
    }
}
