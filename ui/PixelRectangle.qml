import QtQuick

// A rectangle placed on whole device pixels (through DevicePixels), drawn whole by either renderer. Not smoothed: an
// edge a quarter of a device pixel off one would be drawn as a faint row of its own. And the software renderer
// takes a plain rectangle whose edges lie between logical pixels for opaque over its whole logical pixels only: when
// what lies behind it is drawn again (a change of theme), it paints over the device rows beyond those and does not
// draw the rectangle again. With a radius, however small, it draws it again; one far below a pixel keeps the
// corners square.
Rectangle {
    radius: 0.01
    antialiasing: false
}
