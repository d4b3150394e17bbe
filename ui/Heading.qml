import QtQuick

// The grey bold title of a section of a settings page.
Text {
    id: root


    color: Theme.grey
    font.pixelSize: 14
    font.weight: 600
}
