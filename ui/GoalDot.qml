import QtQuick
import QtQuick.Layouts

// The colour dot of a goal: always 10 px wide, centred vertically in whatever height its host gives.
Item {
    id: root

    property color color: "transparent"

    implicitWidth: 10
    implicitHeight: 10
    Layout.minimumWidth: 10
    Layout.preferredWidth: 10
    Layout.maximumWidth: 10
    Layout.minimumHeight: 10
    Layout.preferredHeight: 10
    Layout.fillHeight: true

    Rectangle {
        y: Math.max(0, (root.height - 10) / 2)
        width: 10
        height: 10
        radius: 5
        color: root.color
        border.width: 0
    }
}
