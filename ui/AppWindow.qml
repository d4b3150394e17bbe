import QtQuick
import QtQuick.Window

Window {
    id: root

    width: 1120
    height: 760
    minimumWidth: 860
    minimumHeight: 600
    visible: false
    title: "Brindlow"
}
