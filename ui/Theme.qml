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

    // One colour of a pair.
    function pair(dark_value: color, light_value: color): color {
        return root.dark ? dark_value : light_value;
    }
}
