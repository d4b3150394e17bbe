import QtQuick
import Brindlow

// One row of an account card: title and optional hint on the left, the control the page puts in at the right.
Item {
    id: root

    property string title
    property string hint: ""
    // Draws the card's divider on the row's bottom pixel line.
    property bool divider: false
    // The control at the right edge (a button, a switch, a text, or nothing).
    default property alias control: slot.data

    implicitHeight: Math.max(60, texts.implicitHeight + 24)

    Accessible.name: root.title

    Column {
        id: texts

        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - 36 - (slot.width + 16))
        spacing: 2

        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.name: text
        }

        Text {
            width: parent.width
            visible: root.hint !== ""
            text: root.hint
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        x: 18
        y: root.height - 1
        width: root.width - 18
        height: 1
        visible: root.divider
        color: Theme.line
    }

    Item {
        id: slot

        // The widest shown control; a hidden one takes no room.
        width: {
            let widest = 0;
            for (let i = 0; i < slot.children.length; ++i)
                if (slot.children[i].visible)
                    widest = Math.max(widest, slot.children[i].implicitWidth);
            return widest;
        }
        height: root.height
        anchors.right: parent.right
        anchors.rightMargin: 18

        onChildrenChanged: {
            for (let i = 0; i < slot.children.length; ++i)
                slot.children[i].anchors.verticalCenter = slot.verticalCenter;
        }
    }
}
