pragma ComponentBehavior: Bound

import QtQuick
import Brindlow
import QtQuick.Layouts

// The keyboard command menu: every numbered command in titled sections with its key cap. Up and Down
// move the highlight, Return or Space run it, Escape or F10 close; the pointer highlights and clicks.
// The host answers what a command is called, shows and whether it may run.
FocusScope {
    id: root

    property var sections: []
    property int count: 0
    // Host callbacks: (int) -> bool, (int) -> string, (int) -> string, (int) -> bool.
    property var available: function (n) { return false; }
    property var label: function (n) { return ""; }
    property var keys: function (n) { return ""; }
    property var return_key: function (n) { return false; }
    // The highlighted command number, -1 for none.
    property int selected: -1

    // The column's height: 30 per title, 34 per command row, 9 per divider.
    readonly property real column_height: {
        let total = 0;
        for (let i = 0; i < root.sections.length; ++i) {
            const commands = root.sections[i].commands;
            total += 30;
            for (let j = 0; j < commands.length; ++j)
                total += commands[j] < 0 ? 9 : 34;
        }
        return total;
    }
    readonly property real visible_height: Math.max(root.height - 12, 0)
    readonly property real content_height: Math.max(root.visible_height, root.column_height)
    readonly property real reach: Math.max(root.column_height - root.visible_height, 0)
    // The scroll offset: 0 at the top, -reach at the bottom.
    readonly property real offset: -list.contentY

    signal run(int n)
    signal close

    // The top of command n's row within the column, -1 when it is not listed.
    function row_top(n: int): real {
        let y = 0;
        for (let i = 0; i < root.sections.length; ++i) {
            const commands = root.sections[i].commands;
            y += 30;
            for (let j = 0; j < commands.length; ++j) {
                if (commands[j] === n)
                    return y;
                y += commands[j] < 0 ? 9 : 34;
            }
        }
        return -1;
    }

    function set_offset(o: real) {
        list.contentY = -Math.max(-root.reach, Math.min(o, 0));
    }

    // Scrolls just far enough to show the highlighted row whole.
    function reveal(n: int) {
        const y = root.row_top(n);
        if (y < 0)
            return;
        if (y + root.offset < 0)
            root.set_offset(-y);
        else if (y + 34 + root.offset > root.visible_height)
            root.set_offset(root.visible_height - y - 34);
    }

    // Typed calls of the host callbacks.
    function is_available(n: int): bool {
        const callback = root.available;
        return callback(n) === true;
    }

    function label_of(n: int): string {
        const callback = root.label;
        return callback(n);
    }

    function keys_of(n: int): string {
        const callback = root.keys;
        return callback(n);
    }

    function returns(n: int): bool {
        const callback = root.return_key;
        return callback(n) === true;
    }

    function trigger(n: int) {
        if (n >= 0 && root.is_available(n))
            root.run(n);
    }

    implicitWidth: 360
    implicitHeight: root.column_height + 12
    focus: true

    onSelectedChanged: root.reveal(root.selected)

    // Every key stays in the menu; modifiers are not looked at.
    Keys.onPressed: event => {
        event.accepted = true;
        switch (event.key) {
        case Qt.Key_Escape:
        case Qt.Key_F10:
            root.close();
            break;
        case Qt.Key_Up:
            root.selected = root.selected < 1 ? root.count - 1 : root.selected - 1;
            break;
        case Qt.Key_Down:
            root.selected = root.selected < 0 ? 0 : root.selected < root.count - 1 ? root.selected + 1 : 0;
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            root.trigger(root.selected);
            break;
        }
    }

    Shadow {
        anchors.fill: panel
        source: panel
        color: "#28000000"
        verticalOffset: 8
        radius: 24
        samples: 49
        transparentBorder: true
    }

    Rectangle {
        id: panel

        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
        radius: 10
        clip: true

        Item {
            id: content

            x: 6
            y: 6
            width: root.width - 12
            height: root.visible_height

            Flickable {
                id: list

                anchors.fill: parent
                contentWidth: width
                contentHeight: root.content_height
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    width: list.width

                    Repeater {
                        model: root.sections

                        Column {
                            id: section

                            required property var modelData

                            width: list.width

                            Text {
                                x: 10
                                width: section.width - 10
                                height: 30
                                text: section.modelData.title
                                color: Theme.grey
                                font.pixelSize: 13
                                font.weight: 500
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                Accessible.name: text
                            }

                            Repeater {
                                model: section.modelData.commands

                                Item {
                                    id: entry

                                    required property int modelData
                                    readonly property bool command: entry.modelData >= 0

                                    width: list.width
                                    height: entry.command ? 34 : 9

                                    Rectangle {
                                        visible: !entry.command
                                        x: 10
                                        y: 4
                                        width: entry.width - 20
                                        height: 1
                                        color: Theme.line
                                    }

                                    Rectangle {
                                        id: row

                                        readonly property int n: entry.modelData
                                        readonly property bool can_run: entry.command && root.is_available(row.n)
                                        readonly property string key_text: entry.command ? root.keys_of(row.n) : ""
                                        readonly property bool key_return: entry.command && root.returns(row.n)

                                        visible: entry.command
                                        width: entry.width
                                        height: 34
                                        radius: 6
                                        color: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b,
                                                       row.n === root.selected ? 1 : 0)

                                        Behavior on color {
                                            ColorAnimation {
                                                duration: Theme.duration(120)
                                            }
                                        }

                                        RowLayout {
                                            anchors.fill: parent
                                            anchors.leftMargin: 10
                                            anchors.rightMargin: 4
                                            spacing: 16

                                            Text {
                                                Layout.fillWidth: true
                                                Layout.preferredWidth: implicitWidth
                                                Layout.preferredHeight: 34
                                                text: entry.command ? root.label_of(row.n) : ""
                                                color: row.can_run ? Theme.text
                                                                   : Qt.rgba(Theme.grey.r, Theme.grey.g,
                                                                             Theme.grey.b, 0.6)
                                                font.pixelSize: 15
                                                verticalAlignment: Text.AlignVCenter
                                                elide: Text.ElideRight
                                                Accessible.name: text
                                            }

                                            KeyCap {
                                                id: cap

                                                readonly property real natural: Math.max(cap.implicitWidth, 24)

                                                objectName: "key_cap_" + row.n
                                                visible: row.key_text !== "" || row.key_return
                                                text: row.key_text
                                                return_glyph: row.key_return
                                                opacity: row.can_run ? 1 : 0.6
                                                Layout.minimumWidth: 24
                                                Layout.preferredWidth: cap.natural
                                                // Never wider than its content: spare width goes to the label.
                                                Layout.maximumWidth: cap.natural
                                                Layout.preferredHeight: Math.max(Math.min(cap.implicitHeight, 34), 24)
                                                Layout.alignment: Qt.AlignVCenter
                                            }
                                        }

                                        MouseArea {
                                            anchors.fill: parent
                                            enabled: row.can_run
                                            hoverEnabled: true
                                            onContainsMouseChanged: {
                                                if (containsMouse)
                                                    root.selected = row.n;
                                            }
                                            onClicked: root.trigger(row.n)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                id: track

                // An empty, zero-height menu has no content height to divide by.
                readonly property real thumb: root.content_height > 0
                                              ? Math.max(root.visible_height * root.visible_height
                                                         / root.content_height, 24)
                                              : 24

                visible: root.reach > 0
                x: content.width + 2
                width: 2
                height: content.height

                Rectangle {
                    y: root.reach > 0 ? (root.visible_height - track.thumb) * (-root.offset) / root.reach : 0
                    width: 2
                    height: track.thumb
                    radius: 1
                    color: track_area.containsMouse || track_area.pressed ? Theme.grey : Theme.line

                    Behavior on color {
                        ColorAnimation {
                            duration: Theme.duration(120)
                        }
                    }
                }

                MouseArea {
                    id: track_area

                    property real start_offset: 0
                    property real start_y: 0

                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.AllButtons
                    onPressed: mouse => {
                        track_area.start_offset = root.offset;
                        track_area.start_y = mouse.y;
                    }
                    onPositionChanged: mouse => {
                        if (!track_area.pressed)
                            return;
                        const room = root.visible_height - track.thumb;
                        // No room to move the thumb: the list stays where it is.
                        if (room <= 0)
                            return;
                        root.set_offset(track_area.start_offset - root.reach * (mouse.y - track_area.start_y) / room);
                    }
                }
            }
        }
    }
}
