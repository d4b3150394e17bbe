import QtQuick
import QtQuick.Templates as T

// A scroll bar of the settings body in the look of the toolkit's desktop style: a rounded 6 px thumb inset by
// 2 px in the system palette's mid tone, its dark tone while pressed. Built on the bare control: the styled
// controls would load their style plugins with the window, about a fifth of the start.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(control.implicitBackgroundWidth + control.leftInset + control.rightInset,
                            control.implicitContentWidth + control.leftPadding + control.rightPadding)
    implicitHeight: Math.max(control.implicitBackgroundHeight + control.topInset + control.bottomInset,
                             control.implicitContentHeight + control.topPadding + control.bottomPadding)
    padding: 2
    visible: control.policy !== T.ScrollBar.AlwaysOff
    minimumSize: control.orientation === Qt.Horizontal ? control.height / control.width
                                                       : control.width / control.height

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: width / 2
        color: control.pressed ? control.palette.dark : control.palette.mid
        opacity: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1) ? 0.75 : 0
    }
}
