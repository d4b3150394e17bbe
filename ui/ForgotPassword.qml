import QtQuick
import Brindlow

// The grey "Forgot password?" link of the signed-out page.
Text {
    id: root

    signal clicked()

    text: qsTr("Forgot password?")
    color: Theme.grey
    font.pixelSize: 14
    verticalAlignment: Text.AlignVCenter

    Accessible.role: Accessible.Link
    Accessible.name: root.text
    Accessible.onPressAction: root.clicked()

    MouseArea {
        anchors.fill: parent

        onClicked: root.clicked()
    }
}
