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
    // The scheme shown; written only by `take_scheme`.
    property bool dark: false
    // A change of scheme is under way.
    property bool taking: false

    // The scheme asked for, which `dark` takes.
    readonly property bool dark_asked: root.scheme === 2 || (root.scheme !== 1 && Appearance.dark)
    // Animations play unless the desktop asks for none, and but for a change of scheme: no colour fades from the scheme
    // before, so no frame shows some colours of each (the close button's cross in one's ink on the other's circle).
    readonly property bool animations: Appearance.animations && !root.taking

    readonly property color text: root.dark ? "#ebe9e5" : "#292826"
    readonly property color grey: root.dark ? "#8b8883" : "#84817b"
    readonly property color surface: root.dark ? "#242322" : "#fbfaf8"
    readonly property color hover: root.dark ? "#2c2b29" : "#eae8e4"
    readonly property color line: root.dark ? "#363432" : "#e1dfda"
    readonly property color background: root.dark ? "#1c1b1a" : "#f4f3f0"
    readonly property color backdrop: "#38000000"

    // Takes the scheme asked for, with the animations held while every colour changes.
    function take_scheme() {
        root.taking = true;
        root.dark = root.dark_asked;
        root.taking = false;
    }

    // The length of an animation: as given, or 0 when the desktop asks for reduced motion.
    function duration(ms: int): int {
        return Appearance.animations ? ms : 0;
    }

    // One colour of a pair.
    function pair(dark_value: color, light_value: color): color {
        return root.dark ? dark_value : light_value;
    }

    onDark_askedChanged: root.take_scheme()
    Component.onCompleted: root.dark = root.dark_asked
}
