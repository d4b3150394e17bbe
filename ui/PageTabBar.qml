import QtQuick
import Brindlow // the C++ globals are not part of the directory import

// The bottom tab bar of the compact form with the five pages' icons. While the clock runs it is
// hidden but keeps its row, so the pages do not grow.
TabBar {
    id: root

    // The shown page, and whether the settings popup covers it (then no button is marked).
    property int tab: 0
    property bool covered: false

    current: root.covered ? -1 : root.tab
    visible: !Store.running
    icons: [
        "M 10 6 L 20 6 M 10 12 L 20 12 M 10 18 L 20 18 M 4 6 L 5.5 7.5 L 8 5 M 4 12 L 5.5 13.5 L 8 11 M 4 18 L 5.5 19.5 L 8 17",
        "M 4 14 A 8 8 0 1 0 20 14 A 8 8 0 1 0 4 14 M 12 10 L 12 14 L 14.5 16.5 M 9.5 2.5 L 14.5 2.5",
        "M 5 20 L 5 13 M 12 20 L 12 5 M 19 20 L 19 10 M 3 20 L 21 20",
        "M 3 4 L 21 4 L 21 20 L 3 20 Z M 3 9 L 21 9 M 9 9 L 9 20 M 15 9 L 15 20",
        "M 3 12 A 9 9 0 1 0 21 12 A 9 9 0 1 0 3 12 M 7 12 A 5 5 0 1 0 17 12 A 5 5 0 1 0 7 12 M 11 12 A 1 1 0 1 0 13 12 A 1 1 0 1 0 11 12"
    ]
}
