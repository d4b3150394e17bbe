pragma Singleton

import QtQuick
import Brindlow

// The colour pairs of the program and the window's form. Every pair is written dark value first; which
// one applies follows `dark`: the scheme that the window sets from the theme preference, or, while the
// preference follows the system, the desktop's own scheme (light when unknown).
QtObject {
    id: root

    // 0 follows the desktop, 1 light, 2 dark; written only by the window's theme step.
    property int scheme: 0
    // The window is in its compact form; written only by the window's compact update.
    property bool compact: false

    readonly property bool dark: root.scheme === 2 || (root.scheme !== 1 && Appearance.dark)
    // Animations play unless the desktop asks for none.
    readonly property bool animations: Appearance.animations

    readonly property color text: root.dark ? "#ebe9e5" : "#292826"
    readonly property color grey: root.dark ? "#8b8883" : "#84817b"
    readonly property color surface: root.dark ? "#242322" : "#fbfaf8"
    readonly property color hover: root.dark ? "#2c2b29" : "#eae8e4"
    readonly property color line: root.dark ? "#363432" : "#e1dfda"
    readonly property color background: root.dark ? "#1c1b1a" : "#f4f3f0"
    readonly property color backdrop: "#38000000"

    // The length of an animation: as given, or 0 when the desktop asks for reduced motion.
    function duration(ms: int): int {
        return root.animations ? ms : 0;
    }

    // How to draw device rows `first` to `end` (end not included) of a window of `ratio` device pixels to the logical
    // one, from an item whose origin lies `origin` down the window: the y and height to give a rectangle, and how
    // many rows it then covers. Both renderers draw that rectangle on the same rows: OpenGL fills the rows whose
    // middles it covers, while the software renderer rounds the rectangle's height up to whole logical pixels and
    // then its edges to the nearest device row. So the height is whole logical pixels and the top lies within a
    // quarter of a device row of `first`, never on a row's middle; at scale 2 that leaves an odd count of rows one
    // more or less, the one nearer `exact`, the height in device pixels that the rows stand for.
    function rows(first: int, end: int, exact: real, origin: real, ratio: real): var {
        const n = Math.max(end - first, 0);
        // Plain loops and numbers: this runs for every bar, line and cell a page places, and iterating arrays and
        // making an object for each candidate cost the start a few percent.
        let height = 0;
        let offset = 0;
        let covered = -1;
        for (let h = 0; h < 2; ++h) {
            const tall = h === 0 ? Math.floor(n / ratio) : Math.ceil(n / ratio);
            for (let k = 0; k < 3; ++k) {
                const shift = k === 0 ? 0 : k === 1 ? -0.25 : 0.25;
                const bottom = shift + tall * ratio;
                if (Math.abs(bottom - Math.floor(bottom) - 0.5) < 0.1)
                    continue;
                const rows = Math.round(bottom);
                const off = Math.abs(rows - n);
                const best = Math.abs(covered - n);
                if (covered < 0 || off < best || (off === best && Math.abs(rows - exact) < Math.abs(covered - exact))) {
                    height = tall;
                    offset = shift;
                    covered = rows;
                }
            }
        }
        return { y: (first + offset) / ratio - origin, height: height, covered: covered };
    }

    // One colour of a pair.
    function pair(dark_value: color, light_value: color): color {
        return root.dark ? dark_value : light_value;
    }
}
