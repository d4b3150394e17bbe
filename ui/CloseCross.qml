import QtQuick
import Brindlow

// The close button's cross, 10 × 10 px, in whole device pixels at its ink (PixelCross), its corner on a device pixel.
// A smoothed diagonal of one device pixel falls between the pixels and comes out grey, and each renderer smooths it
// its own way.
Item {
    id: root

    property color color

    readonly property real ratio: Screen.devicePixelRatio

    implicitWidth: 10
    implicitHeight: 10
    // Its corner on a whole device pixel, followed wherever the window or an item above moves it: the header's
    // buttons are laid out after the window's new size.
    transform: Translate {
        x: {
            for (let at = root.parent; at; at = at.parent)
                void at.x;
            void root.Window?.width;
            const left = root.parent ? root.parent.mapToItem(null, root.x, 0).x * root.ratio : 0;
            return (Math.round(left) - left) / root.ratio;
        }
        y: {
            for (let at = root.parent; at; at = at.parent)
                void at.y;
            void root.Window?.height;
            const top = root.parent ? root.parent.mapToItem(null, 0, root.y).y * root.ratio : 0;
            return (Math.round(top) - top) / root.ratio;
        }
    }

    PixelCross {
        anchors.fill: parent
        color: root.color
    }
}
