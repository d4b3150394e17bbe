import QtQuick
import Qt5Compat.GraphicalEffects
import Brindlow

// The effect behind Shadow, which builds it from this file.
DropShadow {
    id: root

    required property Shadow shadow

    source: root.shadow.source
    color: root.shadow.color
    radius: root.shadow.radius
    samples: root.shadow.samples
    horizontalOffset: root.shadow.horizontalOffset
    verticalOffset: root.shadow.verticalOffset
    transparentBorder: root.shadow.transparentBorder
}
