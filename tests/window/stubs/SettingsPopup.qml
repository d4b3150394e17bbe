import QtQuick
import Brindlow

// Stand-in settings popup.
FocusScope {
    id: root

    property int page: 0

    signal close

    Component.onCompleted: root.forceActiveFocus()
}
