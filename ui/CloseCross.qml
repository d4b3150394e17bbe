import QtQuick
import Brindlow

// The close button's cross, 10 × 10 px, in whole device pixels at its ink (PixelCross), its corner on the device
// pixel nearest the item's: the header's buttons are laid out after the window's new size, anywhere between pixels.
// A smoothed diagonal of one device pixel falls between the pixels and comes out grey, and each renderer smooths it
// its own way.
Item {
    id: root

    property color color

    implicitWidth: 10
    implicitHeight: 10

    PixelCross {
        PixelPlace.left: 0
        PixelPlace.top: 0
        width: root.width
        height: root.height
        color: root.color
    }
}
