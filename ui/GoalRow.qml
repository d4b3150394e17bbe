import QtQuick
import QtQuick.Layouts
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the ghost's shadow reaches outer ids.

// One goal of the Goals page: dot, name, description, archived label and this week's hours. The
// same element draws the drag ghost, which floats with a shadow and ignores the pointer.
Item {
    id: root

    property var goal
    property int row_index: -1
    property bool ghost: false
    // The page's selection, dragged row (-1 while no drag) and drop target.
    property int selected_row: -1
    property int drag_row: -1
    property int target_row: -1
    // This row's own pointer gesture: 0 none, 1 a drag, 2 a drag the page ended, until the release.
    property int gesture: 0
    // Drawn: the page holds its rows all at once and draws only those it shows, or each frame would draw them all.
    property bool drawn: true

    readonly property bool archived: root.goal ? root.goal.archived === true : false
    readonly property bool is_dragged: !root.ghost && root.drag_row >= 0 && root.row_index === root.drag_row
    // 0 none, 1 marker above the row, 2 below it.
    readonly property int drop_side: root.ghost || root.drag_row < 0 || root.row_index !== root.target_row
                                     || root.row_index === root.drag_row ? 0
                                     : root.drag_row > root.row_index ? 1 : 2
    readonly property bool outlined: root.ghost || (root.row_index === root.selected_row && root.drag_row < 0)

    signal tapped
    signal dragged(real y, real dy)
    signal dropped
    // The pointer grab was taken away mid-drag: the drag ends where it began.
    signal cancelled

    // The rest of the gesture (moves, release) is ignored; the page has already ended the drag.
    function give_up() {
        if (root.gesture === 1)
            root.gesture = 2;
    }

    implicitWidth: content.implicitWidth
    implicitHeight: 54
    opacity: root.is_dragged ? 0.35 : root.archived ? 0.6 : 1

    Behavior on opacity {
        enabled: Theme.animations

        NumberAnimation {
            duration: 120
        }
    }

    Loader {
        active: root.ghost
        anchors.fill: frame

        sourceComponent: Shadow {
            source: frame
            color: "#2a000000"
            horizontalOffset: 0
            verticalOffset: 6
            radius: 18
            samples: 37
            transparentBorder: true
        }
    }

    Rectangle {
        id: frame

        objectName: "goal_frame"
        visible: root.drawn
        width: root.width
        height: 54
        radius: 8
        border.width: 1
        border.color: root.outlined ? Theme.grey : Theme.line
        color: touch.containsMouse ? Theme.hover : Theme.surface

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Behavior on border.color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        RowLayout {
            id: content

            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12

            GoalDot {
                Layout.preferredHeight: 54
                color: root.goal ? root.goal.color : "transparent"
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                // Line breaks (from sync or an older file) show as spaces: the texts keep to one line.
                Text {
                    objectName: "row_name"
                    Layout.fillWidth: true
                    text: root.goal ? FieldText.shown(root.goal.name, FieldText.OneLine) : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 16
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Text {
                    objectName: "row_description"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: root.goal ? FieldText.shown(root.goal.description, FieldText.OneLine) : ""
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Text {
                visible: root.archived
                text: qsTr("Archived")
                color: Theme.grey
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                objectName: "goal_hours"
                text: Names.revision >= 0 ? Names.hours(root.goal ? root.goal.hours : 0) : ""
                color: Theme.grey
                font.pixelSize: 15
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    DragTouch {
        id: touch

        objectName: "goal_touch"
        anchors.fill: frame
        draggable: !root.ghost
        onTapped: {
            if (!root.ghost)
                root.tapped();
        }
        onDragged: (x, y, dx, dy) => {
            if (root.ghost || root.gesture === 2)
                return;
            root.gesture = 1;
            root.dragged(y, dy);
        }
        // A release and a cancelled grab both end the touch area's drag alike; the row tells them
        // apart, so a cancelled drag does not drop at its target.
        onReleased: {
            const was = root.gesture;
            root.gesture = 0;
            if (was === 1)
                root.dropped();
        }
        onCanceled: {
            const was = root.gesture;
            root.gesture = 0;
            if (was === 1)
                root.cancelled();
        }
    }

    Rectangle {
        visible: root.drop_side !== 0
        y: root.drop_side === 1 ? -4 : 56
        width: root.width
        height: 2
        radius: 1
        color: Theme.pair("#d6d2cb", "#363431")
    }
}
