import QtQuick
import Brindlow

// The device pixels under the item this stands in (its parent): how many there are to a logical pixel and where
// the item's origin falls on them, so that the item draws its rectangles on whole device rows and columns
// through DeviceRows.rows. Holds no size and draws nothing. For rectangles that are worked out together (a stack,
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

    // A rectangle from `top` to `bottom` down the parent, from the device row nearest the one to the row nearest
    // the other: its y, height and the rows it covers.
    function down(top: real, bottom: real): var {
        const o = root.origin.y;
        return DeviceRows.rows(Math.round((o + top) * root.ratio), Math.round((o + bottom) * root.ratio),
                          (bottom - top) * root.ratio, o, root.ratio);
    }

    // The same across the parent: the x and width are the y and height of the answer.
    function across(left: real, right: real): var {
        const o = root.origin.x;
        return DeviceRows.rows(Math.round((o + left) * root.ratio), Math.round((o + right) * root.ratio),
                          (right - left) * root.ratio, o, root.ratio);
    }

    // A rectangle `height` tall from the device row nearest `top`: as many rows wherever it stands, so that a row of
    // them draws them all alike.
    function down_by(top: real, height: real): var {
        return root.sized(root.origin.y, top, height);
    }

    // The same across the parent.
    function across_by(left: real, width: real): var {
        return root.sized(root.origin.x, left, width);
    }

    // A line `thickness` thick from `top` down, as whole device rows (at least one) from the row nearest `top`:
    // the first rectangle and, where one cannot cover them all, a second one that ends where the line ends.
    function line(top: real, thickness: real): var {
        return root.band(root.origin.y, top, thickness);
    }

    // The same standing upright, from `left` to the right.
    function line_across(left: real, thickness: real): var {
        return root.band(root.origin.x, left, thickness);
    }

    // Rectangles stacked up from the device row nearest `bottom`, each on the one before without a gap or an overlap,
    // the k-th reaching heights[k] above it, within a device row, as both renderers draw alike: for each its y,
    // height, the rows it covers and `top`, the y of its first row.
    function stack(bottom: real, heights: list<real>): var {
        const o = root.origin.y;
        const base = Math.round((o + bottom) * root.ratio);
        let end = base;
        const result = [];
        for (const height of heights) {
            const exact = Math.max(height, 0) * root.ratio;
            // The rows above the base that one rectangle can cover nearest the height, less those already stacked.
            const reach = DeviceRows.rows(0, Math.round(exact), exact, o, root.ratio).covered;
            const count = Math.max(reach - (base - end), 0);
            const rect = DeviceRows.rows(end - count, end, count, o, root.ratio);
            end -= rect.covered;
            rect.top = end / root.ratio - o;
            result.push(rect);
        }
        return result;
    }

    // The y of the device row nearest `y` down the parent.
    function snap(y: real): real {
        const o = root.origin.y;
        return Math.round((o + y) * root.ratio) / root.ratio - o;
    }

    function sized(o: real, at: real, size: real): var {
        const first = Math.round((o + at) * root.ratio);
        return DeviceRows.rows(first, first + Math.round(size * root.ratio), size * root.ratio, o, root.ratio);
    }

    function band(o: real, at: real, thickness: real): var {
        const first = Math.round((o + at) * root.ratio);
        const end = first + Math.max(Math.round(thickness * root.ratio), 1);
        const head = DeviceRows.rows(first, end, end - first, o, root.ratio);
        return [head, DeviceRows.rows(end - head.covered, end, head.covered, o, root.ratio)];
    }

    visible: false
}
