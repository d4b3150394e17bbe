import QtQuick
import Brindlow

// Stand-in settings popup: keeps the text of the keys it gets.
FocusScope {
    id: root

    property int page: 0
    property string typed: ""

    signal close

    Keys.onPressed: event => root.typed += event.text
    Component.onCompleted: root.forceActiveFocus()
}
