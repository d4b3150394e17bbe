pragma ComponentBehavior: Bound

import QtQuick

// The resize border of a frameless window: pressing within `border` px of an edge or a corner lets the
// window system resize the window from there.
Item {
    id: root

    property int border: 6
    property Window window

    visible: root.border > 0

    Repeater {
        model: [
            { edges: Qt.TopEdge | Qt.LeftEdge, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, cursor: Qt.SizeFDiagCursor }
        ]

        MouseArea {
            id: edge

            required property var modelData
            readonly property bool at_left: (edge.modelData.edges & Qt.LeftEdge) !== 0
            readonly property bool at_right: (edge.modelData.edges & Qt.RightEdge) !== 0
            readonly property bool at_top: (edge.modelData.edges & Qt.TopEdge) !== 0
            readonly property bool at_bottom: (edge.modelData.edges & Qt.BottomEdge) !== 0

            x: edge.at_right ? root.width - root.border : 0
            y: edge.at_bottom ? root.height - root.border : 0
            width: edge.at_left || edge.at_right ? root.border : root.width
            height: edge.at_top || edge.at_bottom ? root.border : root.height
            z: edge.at_left || edge.at_right ? (edge.at_top || edge.at_bottom ? 2 : 1) : 1
            cursorShape: edge.modelData.cursor
            onPressed: {
                if (root.window)
                    root.window.startSystemResize(edge.modelData.edges);
            }
        }
    }
}
