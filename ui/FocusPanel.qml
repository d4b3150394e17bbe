import QtQuick
import Brindlow

// The focus task's description over the Focus page, as a card below the title. Digits 1-9 tick its
// check boxes; Escape, Return and a click beside the card close it. A description taller than the page
// scrolls, so its lower check boxes stay reachable.
Item {
    id: root

    // The card's top edge in the page.
    property real card_top: 0

    readonly property real card_width: Math.max(Math.min(root.width - 64, 480), 0)

    signal close

    function key(event: var) {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true;
            root.close();
            return;
        }
        const text = event.text;
        if (text.length !== 1 || text < "1" || text > "9")
            return;
        if (event.modifiers & (Qt.AltModifier | Qt.ControlModifier | Qt.ShiftModifier))
            return;
        event.accepted = true;
        Store.check(Store.focus.id, text.charCodeAt(0) - 49);
    }

    Flickable {
        id: scroller

        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(root.height, root.card_top + card.height + 28)
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        // What scrolls past the page's top is drawn over the window's header otherwise.
        clip: true

        // Beside the card: closes the panel.
        MouseArea {
            width: scroller.contentWidth
            height: scroller.contentHeight
            onClicked: root.close()
        }

        // The card's outline cut to the part in view (and the shadow's reach beyond it): a long description
        // would make the whole card taller than any texture the shadow could be drawn from.
        Rectangle {
            id: outline

            readonly property real from: Math.max(card.y, scroller.contentY - 64)
            readonly property real to: Math.min(card.y + card.height, scroller.contentY + scroller.height + 64)

            x: card.x
            y: outline.from
            width: card.width
            height: Math.max(outline.to - outline.from, 0)
            radius: 12
            color: Theme.surface
            visible: false
        }

        Shadow {
            anchors.fill: outline
            source: outline
            color: "#28000000"
            verticalOffset: 10
            radius: 32
            samples: 65
            transparentBorder: true
        }

        FocusScope {
            id: card

            objectName: "card"
            x: (root.width - width) / 2
            y: root.card_top
            width: root.card_width
            height: Math.max(28 + heading.implicitHeight + 12 + description.implicitHeight + 28, 0)
            focus: true

            Component.onCompleted: card.forceActiveFocus(Qt.OtherFocusReason)
            Keys.onPressed: event => root.key(event)

            Rectangle {
                anchors.fill: parent
                color: Theme.surface
                border.width: 1
                border.color: Theme.line
                radius: 12
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }

            Text {
                id: heading

                objectName: "heading"
                x: 28
                y: 28
                width: Math.max(card.width - 56, 0)
                // The title's lines as the block above shows them.
                text: FieldText.shown(Store.focus.title, FieldText.Lines)
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 18
                font.weight: 600
                wrapMode: Text.WordWrap
                Accessible.name: text
            }

            Markdown {
                id: description

                x: 28
                y: heading.y + heading.implicitHeight + 12
                width: Math.max(card.width - 56, 0)
                height: implicitHeight
                text: Store.focus.description
                // Only the part in view is built.
                shown_top: scroller.contentY - card.y - description.y
                shown_bottom: description.shown_top + scroller.height
                onChecked: index => Store.check(Store.focus.id, index)
            }
        }
    }
}
