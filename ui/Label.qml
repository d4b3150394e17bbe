import QtQuick

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the components loaded here reach outer ids.

// The caption of a form field: a bold line with an optional grey subtitle below it.
Item {
    id: root

    property string text
    property string subtitle


    implicitWidth: Math.max(caption.implicitWidth, subtitle_loader.active ? subtitle_loader.implicitWidth : 0)
    implicitHeight: caption.implicitHeight + (subtitle_loader.active ? 2 + subtitle_loader.implicitHeight : 0)

    Text {
        id: caption

        width: root.width
        text: root.text
        color: Theme.text
        font.pixelSize: 15
        font.weight: 600
    }

    Loader {
        id: subtitle_loader

        active: root.subtitle !== ""
        y: caption.implicitHeight + 2
        width: root.width

        sourceComponent: Text {
            width: root.width
            text: root.subtitle
            color: Theme.grey
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }
}
