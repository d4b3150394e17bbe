import QtQuick

// One line across the window while its close waits for an answer of the sync server that the program keeps (a
// rotated sign-in token): the window closes itself once the answer has come.
Rectangle {
    id: root

    height: Math.max(28, line.implicitHeight + 12)
    color: "#4f6fb0"

    Text {
        id: line

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: qsTr("Waiting for the sync server: Brindlow ends once its answer has come.")
        color: "white"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
}
