import QtQuick
import Brindlow

// The device pixels under the item this stands in (its parent): how many there are to a logical pixel and where
// the item's origin falls on them, so that the item draws its rectangles on whole device rows and columns
// through DeviceRows. Holds no size and draws nothing. For rectangles that are worked out together (a stack,
// the cells of a grid); an item placed by itself follows its own inputs through PixelPlace.
Item {
    id: root

    // How many items from the parent up move the parent with them: 2 for the item of a loader that a layout places,
    // which stays at its loader's origin. Not every item up: following them all, the window never settled after a
    // change of its size while a page faded in.
    property int levels: 1
    readonly property real ratio: Screen.devicePixelRatio
    // The parent's origin in the window, followed where the window's size, the parent's size or the place of one of
    // `levels` items from the parent up moves it.
    readonly property point origin: {
        const item = root.parent;
        if (!item)
            return Qt.point(0, 0);
        void root.Window?.width;
        void root.Window?.height;
        void item.width;
        void item.height;
        let up = item;
        for (let k = 0; k < root.levels && up; ++k) {
            void up.x;
            void up.y;
            up = up.parent;
        }
        return item.mapToItem(null, 0, 0);
    }

    // A rectangle `height` tall from the device row nearest `top`: as many rows wherever it stands, so that a row of
    // them draws them all alike. { y, height, covered }
    function down_by(top: real, height: real): var {
        return DeviceRows.sized(root.origin.y, top, height, root.ratio);
    }

    // The same across the parent: the x and width are the y and height of the answer.
    function across_by(left: real, width: real): var {
        return DeviceRows.sized(root.origin.x, left, width, root.ratio);
    }

    // A line `thickness` thick standing upright from `left` to the right, as whole device columns (at least one)
    // from the column nearest `left`: the first rectangle and, where one cannot cover them all, a second one that
    // ends where the line ends.
    function line_across(left: real, thickness: real): var {
        return DeviceRows.band(root.origin.x, left, thickness, root.ratio);
    }

    // Rectangles stacked up from the device row nearest `bottom`, each on the one before without a gap or an overlap,
    // the k-th reaching heights[k] above it, within a device row, as both renderers draw alike: for each its y,
    // height, the rows it covers and `top`, the y of its first row.
    function stack(bottom: real, heights: list<real>): var {
        return DeviceRows.stack(root.origin.y, bottom, heights, root.ratio);
    }

    // The y of the device row nearest `y` down the parent.
    function snap(y: real): real {
        return DeviceRows.snap(root.origin.y, y, root.ratio);
    }

    visible: false
}
