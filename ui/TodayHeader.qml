import QtQuick
import QtQuick.Shapes
import Brindlow

// The header row of the Today page: the day title chip that opens the day picker, the summary, and the
// back and forward day buttons. The title chip keeps only its natural width, so the summary shrinks
// first and a long title is elided before it pushes the buttons out.
Item {
    id: root

    property var shown_day
    property string summary
    property bool picking: false

    readonly property bool past: root.shown_day.offset < 0
    readonly property string title: {
        Names.revision;
        const day = root.shown_day;
        return qsTr("%1, %2 %3").arg(Names.weekdays[day.weekday] ?? "").arg(Number(day.day).toString())
                                .arg(Names.months[day.month] ?? "");
    }
    readonly property real row_height: Math.max(title_text.implicitHeight, summary_text.implicitHeight,
                                                back_button.implicitHeight)
    readonly property real buttons_width: back_button.implicitWidth + 8 + forward_button.implicitWidth

    signal pick
    signal back
    signal forward

    height: root.row_height + 10

    Rectangle {
        id: chip

        readonly property real natural_width: 6 + title_text.implicitWidth + 8 + 16 + 8
        // As wide as the day buttons let it be.
        readonly property real room: Math.max(Math.min(chip.natural_width, root.width - 8 - root.buttons_width - 8), 0)
        // An elided title ends short of its room by up to a glyph: the icon and the chip's end follow the text
        // as shown, as they do a title that fits.
        readonly property real shown_width: Math.min(title_text.contentWidth, title_text.width)

        objectName: "title_chip"
        width: Math.min(chip.room, 6 + chip.shown_width + 8 + 16 + 8)
        height: root.row_height
        radius: 8
        color: chip_area.containsMouse || root.picking ? Theme.hover
                                                       : Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)

        Behavior on color {
            enabled: Theme.animations

            ColorAnimation {
                duration: 120
            }
        }

        Text {
            id: title_text

            objectName: "day_title"
            x: 6
            width: Math.max(chip.room - 6 - 8 - 16 - 8, 0)
            height: chip.height
            text: root.title
            color: root.past ? Theme.grey : Theme.text
            font.pixelSize: 26
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Glyph {
            objectName: "calendar_icon"
            x: title_text.x + chip.shown_width + 8
            y: (chip.height - 16) / 2
            width: 16
            height: 16

            ShapePath {
                strokeWidth: 1.5
                strokeColor: Theme.grey
                fillColor: "transparent"
                scale: Qt.size(16 / 14, 16 / 14)

                PathMove { x: 2; y: 3 }
                PathLine { x: 12; y: 3 }
                PathLine { x: 12; y: 13 }
                PathLine { x: 2; y: 13 }
                PathLine { x: 2; y: 3 }
                PathMove { x: 2; y: 6 }
                PathLine { x: 12; y: 6 }
                PathMove { x: 4.5; y: 1 }
                PathLine { x: 4.5; y: 4 }
                PathMove { x: 9.5; y: 1 }
                PathLine { x: 9.5; y: 4 }
            }
        }

        MouseArea {
            id: chip_area

            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.pick()
        }
    }

    // Shown whole or not at all: it gives its room up to the title first, and a stub of it ("0…", "…") says
    // nothing.
    Text {
        id: summary_text

        objectName: "summary"
        x: chip.width + 8
        width: Math.max(root.width - x - 8 - root.buttons_width, 0)
        height: root.row_height
        visible: summary_text.implicitWidth <= summary_text.width
        text: root.summary
        color: Theme.grey
        font.pixelSize: 16
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    DayButton {
        id: back_button

        objectName: "back_button"
        x: root.width - root.buttons_width
        holder_height: root.row_height
        key: "‹"
        onClicked: root.back()
    }

    DayButton {
        id: forward_button

        objectName: "forward_button"
        x: root.width - forward_button.implicitWidth
        holder_height: root.row_height
        key: "›"
        onClicked: root.forward()
    }

    // A day button: a key cap 4 px inside a rectangle that lights up under the pointer, centred in
    // its holder.
    component DayButton: Item {
        id: button

        property string key
        property real holder_height: 0

        signal clicked

        implicitWidth: cap_box.implicitWidth
        implicitHeight: cap_box.implicitHeight
        width: implicitWidth
        height: button.holder_height

        Rectangle {
            id: cap_box

            implicitWidth: Math.max(cap.implicitWidth, 24) + 8
            implicitHeight: Math.max(cap.implicitHeight, 24) + 8
            y: (button.height - height) / 2
            width: implicitWidth
            height: Math.min(implicitHeight, Math.max(button.height, implicitHeight))
            radius: 8
            color: button_area.containsMouse ? Theme.hover
                                             : Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)

            Behavior on color {
                enabled: Theme.animations

                ColorAnimation {
                    duration: 120
                }
            }

            KeyCap {
                id: cap

                x: 4
                y: 4
                width: cap_box.width - 8
                height: Math.max(cap_box.height - 8, 24)
                text: button.key
            }

            MouseArea {
                id: button_area

                anchors.fill: parent
                hoverEnabled: true
                onClicked: button.clicked()
            }
        }
    }
}
