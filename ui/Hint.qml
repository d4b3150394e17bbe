import QtQuick

// A grey note in smaller type that wraps over as many lines as its width needs.
Text {
    id: root


    color: Theme.grey
    font.pixelSize: 14
    wrapMode: Text.WordWrap
}
