import QtQuick
import QtQuick.Shapes
import Brindlow // the C++ globals are not part of the directory import

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the pieces loaded here reach outer ids.

// The 52 px header row: the window-move area, the sync chip, the new-item and menu buttons, the window
// controls of a frameless window and the centred tab strip. Variant A is the custom title bar of Linux
// and Windows; variant B keeps its pieces at the right end where the system draws the title bar.
// The window itself (move, maximize, minimize, close) is handled here; everything else is asked of
// the host through the signals.
Item {
    id: root

    // The shown page; the header never writes it, a chosen tab comes back through `tab_chosen`.
    property int tab: 0
    property list<string> titles
    property bool mobile: false
    property bool compact: false
    // The operating system as the toolkit names it; a property so the layout can be shown for others.
    property string system: Qt.platform.os
    // The account's sync state shown by the chip; a property so other states can be shown without a server.
    property int sync_state: Account.sync_state

    // The clock runs; a property so the running header can be shown without a core.
    property bool running: Store.running

    readonly property bool frameless: !root.mobile && (root.system === "linux" || root.system === "windows")
    readonly property bool windows: root.system === "windows"
    readonly property bool maximized: Window.visibility === Window.Maximized

    signal tab_chosen(int index)
    signal sync_clicked
    signal add_clicked
    signal menu_clicked
    // The window was asked to follow the pointer: the window manager moves it until the button is released.
    signal move_asked

    // Hands a drag on the empty header to the window manager, the only way to move a frameless window.
    function start_move() {
        const window = root.Window?.window;
        if (!window)
            return;
        window.startSystemMove();
        root.move_asked();
    }

    function toggle_maximized() {
        const window = Window.window;
        if (!window)
            return;
        if (window.visibility === Window.Maximized)
            window.showNormal();
        else
            window.showMaximized();
    }

    implicitHeight: 52

    component HoverBackground: Rectangle {
        required property bool hovered

        radius: 8
        color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, hovered ? 1 : 0)

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }
    }

    component SyncChip: HoverBackground {
        id: chip

        required property int state_value
        // Values outside the four states show as synced.
        readonly property int sync_state: chip.state_value >= 0 && chip.state_value <= 3 ? chip.state_value : 2
        readonly property color tint: chip.sync_state === 3 ? "#b0614f" : Theme.grey

        signal clicked

        hovered: chip_area.containsMouse
        width: implicitWidth
        height: 34
        implicitWidth: 10 + 7 + 8 + chip_label.implicitWidth + 10
        implicitHeight: 34

        Rectangle {
            x: 10
            y: 13.5
            width: 7
            height: 7
            radius: 3.5
            color: chip.sync_state === 0 ? Theme.line : chip.sync_state === 3 ? "#b0614f" : "#8c9a7c"
        }

        Text {
            id: chip_label

            x: 25
            height: 34
            text: chip.sync_state === 0 ? qsTr("Local")
                                        : chip.sync_state === 1 ? qsTr("Syncing")
                                                                : chip.sync_state === 3 ? qsTr("Sync failed")
                                                                                        : qsTr("Synced")
            color: chip.tint
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
        }

        MouseArea {
            id: chip_area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: chip.clicked()
        }
    }

    component IconButton: HoverBackground {
        id: button

        required property string icon

        signal clicked

        hovered: button_area.containsMouse
        width: 34
        height: 34
        implicitWidth: 34
        implicitHeight: 34

        Glyph {
            objectName: "button_icon"
            x: 10
            y: 10
            width: 14
            height: 14

            ShapePath {
                strokeWidth: 1.5
                strokeColor: Theme.grey
                fillColor: "transparent"

                PathSvg {
                    path: button.icon
                }
            }
        }

        MouseArea {
            id: button_area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }

    // Dragging any part of the row that no piece takes moves the window; a double click on it
    // maximizes or restores a frameless window. An area beneath the pieces: a press a piece takes never
    // reaches it.
    MouseArea {
        property point pressed_at
        property bool moving: false

        anchors.fill: parent
        onPressed: mouse => {
            pressed_at = Qt.point(mouse.x, mouse.y);
            moving = false;
        }
        onPositionChanged: mouse => {
            if (!pressed || moving)
                return;
            if (Math.abs(mouse.x - pressed_at.x) < Qt.styleHints.startDragDistance
                    && Math.abs(mouse.y - pressed_at.y) < Qt.styleHints.startDragDistance)
                return;
            moving = true;
            root.start_move();
        }
        onDoubleClicked: {
            if (root.frameless)
                root.toggle_maximized();
        }
    }

    Loader {
        id: variant_a

        active: root.frameless
        anchors.fill: parent

        sourceComponent: Row {
            leftPadding: 16
            topPadding: 9
            spacing: 4

            // An inactive Loader keeps its last size: hidden, the row leaves it out.
            Loader {
                active: !root.running
                visible: active

                sourceComponent: SyncChip {
                    state_value: root.sync_state
                    onClicked: root.sync_clicked()
                }
            }

            IconButton {
                objectName: "menu_button"
                icon: "M 1 3 L 13 3 M 1 7 L 13 7 M 1 11 L 13 11"
                onClicked: root.menu_clicked()
            }

            Loader {
                active: !root.running
                visible: active

                sourceComponent: IconButton {
                    objectName: "add_button"
                    icon: "M 7 1 L 7 13 M 1 7 L 13 7"
                    onClicked: root.add_clicked()
                }
            }
        }
    }

    Loader {
        id: controls

        active: root.frameless
        x: root.windows ? root.width - controls.width : root.width - controls.width - 16
        y: root.windows ? 0 : 14
        width: controls.implicitWidth
        height: root.windows ? 52 : 24

        sourceComponent: WindowControls {
            windows: root.windows
            title_height: 52
            maximized: root.maximized
            onClose: {
                if (Window.window)
                    Window.window.close();
            }
            onMaximize: root.toggle_maximized()
            onMinimize: {
                if (Window.window)
                    Window.window.showMinimized();
            }
        }
    }

    Loader {
        id: strip

        active: !root.running && !root.compact
        x: (root.width - strip.width) / 2
        y: 7
        width: Math.max(strip.implicitWidth, 0)
        height: 38

        sourceComponent: Tabs {
            tabs: root.titles
            onCurrentChanged: {
                if (current !== root.tab)
                    root.tab_chosen(current);
            }

            // Survives the strip's own write of `current`, so later page changes still move it.
            Binding on current {
                value: root.tab
            }
        }
    }

    Loader {
        id: variant_b

        active: !root.running && !root.frameless
        anchors.fill: parent

        sourceComponent: Item {
            Row {
                x: Math.max(root.width - 16 - width, 0)
                y: 9
                spacing: 4

                Loader {
                    active: !root.compact
                    visible: active

                    sourceComponent: IconButton {
                        objectName: "add_button"
                        icon: "M 7 1 L 7 13 M 1 7 L 13 7"
                        onClicked: root.add_clicked()
                    }
                }

                SyncChip {
                    state_value: root.sync_state
                    onClicked: root.sync_clicked()
                }
            }
        }
    }
}
