import QtQuick
import Brindlow // the C++ globals are not part of the directory import

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component (so no `ComponentBehavior: Bound`), and the
// delegates and boxes here reach outer ids.

// A task description drawn from the blocks `Store.markdown` makes of it, one row per block. It never
// changes the text: a click on a check box only reports the box's number through `checked`.
Item {
    id: root

    property string text
    property real font_size: 16
    property color color: Theme.text
    property bool show_checkboxes: true
    property bool show_text: true

    // The part of the view on screen, in its own coordinates, set by a host that scrolls it: only the
    // blocks near it are built, so a description of thousands of lines costs what a screenful does.
    property real shown_top: 0
    property real shown_bottom: 1e9

    // One list for the view's life: a new text changes only the rows that differ, so ticking a box rebuilds
    // one row and the rest stay as they are.
    readonly property var blocks: Store.markdown("")
    readonly property color muted: Theme.grey
    readonly property color line_color: Theme.line

    signal checked(int index)

    // Only web and mail links leave the program; anything else in a stored text (file:, javascript:,
    // custom handlers, relative paths) is ignored.
    function can_open(link: string): bool {
        const scheme = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(link);
        if (!scheme)
            return false;
        const name = scheme[1].toLowerCase();
        return name === "http" || name === "https" || name === "mailto";
    }

    function open(link: string) {
        if (root.can_open(link))
            Qt.openUrlExternally(link);
    }

    // The text the rows were last made from: creation reports the text twice.
    property string rendered: ""

    function render() {
        if (root.text === root.rendered)
            return;
        root.rendered = root.text;
        Store.markdown(root.text, root.blocks);
    }

    onTextChanged: root.render()
    Component.onCompleted: root.render()

    implicitHeight: column.contentHeight

    // The blocks as a list that builds the rows within the shown part (at least 400 px of them, so the
    // height it estimates for the rest stays steady) and shows them where they belong in the view.
    ListView {
        id: column

        // No taller than the window: while a host's scroll settles, the top and bottom it reports may come
        // from two positions, and a band between them would build a long text whole.
        readonly property real band_top: Math.max(0, Math.min(root.shown_top, root.height - 400))
        readonly property real band_bottom: Math.max(column.band_top + 400,
                                                     Math.min(root.shown_bottom, root.height,
                                                              column.band_top + Math.max(root.Window.height, 400)))

        function align() {
            column.contentY = column.originY + column.band_top;
        }

        y: column.band_top
        width: root.width
        height: Math.max(0, column.band_bottom - column.band_top)
        interactive: false
        cacheBuffer: 200
        spacing: root.font_size * 0.25
        model: root.blocks

        onBand_topChanged: column.align()
        onOriginYChanged: column.align()
        onContentHeightChanged: column.align()
        Component.onCompleted: column.align()

        delegate: Item {
            id: row

            required property string marker
            required property string text
            required property int checkbox
            required property int depth
            required property int level
            required property int kind
            required property bool checked
            required property bool quote

            readonly property real size: root.font_size
            readonly property real gap: row.size * 0.5
            readonly property real indent: row.size * row.depth * 1.25
            readonly property bool is_rule: row.kind === 3
            readonly property real marker_x: row.indent + (row.quote ? 2 + row.gap : 0)
            readonly property real box_x: row.marker_x + (row.marker !== "" ? marker_text.implicitWidth + row.gap : 0)
            readonly property real content_x: row.box_x + (row.checkbox >= 0 ? row.size * 0.9 + row.gap : 0)
            readonly property real text_size: row.kind !== 1 ? row.size
                                                             : row.level === 1 ? row.size * 1.3
                                                                               : row.level === 2 ? row.size * 1.15 : row.size

            width: root.width
            height: Math.max(row.is_rule ? row.size : body.implicitHeight,
                             row.marker !== "" ? marker_text.implicitHeight : 0,
                             row.checkbox >= 0 ? line.implicitHeight : 0)

            Rectangle {
                x: row.indent
                width: 2
                height: row.height
                visible: row.quote && root.show_text
                color: root.line_color
            }

            Text {
                id: marker_text

                x: row.marker_x
                visible: row.marker !== "" && root.show_text
                text: row.marker
                color: root.muted
                font.pixelSize: row.size
            }

            Loader {
                active: row.checkbox >= 0 && root.show_checkboxes
                x: row.box_x
                width: row.size * 0.9
                height: row.height
                visible: root.show_checkboxes

                sourceComponent: Item {
                    id: box_cell

                    readonly property real side: row.size * 0.9
                    readonly property real line_height: line.implicitHeight
                    readonly property bool ticked: row.checked

                    Rectangle {
                        id: box

                        y: (box_cell.line_height - box_cell.side) / 2
                        width: box_cell.side
                        height: box_cell.side
                        radius: 3
                        border.width: box_cell.ticked ? 0 : 1.5
                        border.color: box_area.containsMouse ? root.muted : root.line_color
                        color: box_cell.ticked ? (Theme.dark ? "#d6d2cb" : "#363431")
                                               : Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)

                        Behavior on color {
                            enabled: Theme.animations

                            ColorAnimation {
                                duration: 120
                            }
                        }

                        Behavior on border.color {
                            enabled: Theme.animations

                            ColorAnimation {
                                duration: 120
                            }
                        }

                        // The tick: two strokes of plain rectangles (a Shape would draw each box on a
                        // multisampled layer of its own).
                        Item {
                            id: tick

                            readonly property real s: box_cell.side * 0.7
                            readonly property real k: (tick.s - 1.5) / 10

                            x: (box_cell.side - tick.s) / 2
                            y: (box_cell.side - tick.s) / 2
                            width: tick.s
                            height: tick.s
                            visible: box_cell.ticked

                            // The short stroke reaches half its width past the corner to close it.
                            Rectangle {
                                readonly property real dx: 2.5 * tick.k
                                readonly property real dy: 2.3 * tick.k

                                x: 0.75 + 1.5 * tick.k
                                y: 0.75 + 5.2 * tick.k - 0.75
                                width: Math.sqrt(dx * dx + dy * dy) + 0.75
                                height: 1.5
                                transformOrigin: Item.Left
                                rotation: Math.atan2(dy, dx) * 180 / Math.PI
                                antialiasing: true
                                color: Theme.surface
                            }

                            Rectangle {
                                readonly property real dx: 4.5 * tick.k
                                readonly property real dy: -5 * tick.k

                                x: 0.75 + 4 * tick.k
                                y: 0.75 + 7.5 * tick.k - 0.75
                                width: Math.sqrt(dx * dx + dy * dy)
                                height: 1.5
                                transformOrigin: Item.Left
                                rotation: Math.atan2(dy, dx) * 180 / Math.PI
                                antialiasing: true
                                color: Theme.surface
                            }
                        }

                        MouseArea {
                            id: box_area

                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.checked(row.checkbox)
                        }
                    }
                }
            }

            Loader {
                active: row.is_rule
                x: row.content_x
                width: Math.max(row.width - row.content_x, 0)
                height: row.size
                visible: root.show_text

                sourceComponent: Item {
                    Rectangle {
                        y: (row.size - 1) / 2
                        width: parent.width
                        height: 1
                        color: root.line_color
                    }
                }
            }

            Text {
                id: body

                x: row.content_x
                width: Math.max(row.width - row.content_x, 0)
                height: row.height
                visible: !row.is_rule && root.show_text
                // The light format where it draws the text as rich text would: it lays the text out once,
                // without a text document of its own. Links in the view's colour, also in a checked block.
                readonly property var light: row.is_rule ? "" : StyledText.light(row.text)
                readonly property bool is_light: body.light !== undefined

                text: body.is_light ? body.light : StyledText.html(row.text, root.color)
                textFormat: body.is_light ? Text.StyledText : Text.RichText
                linkColor: root.color
                wrapMode: Text.Wrap
                clip: true
                color: row.checked ? root.muted : root.color
                font.pixelSize: row.text_size
                onLinkActivated: link => root.open(link)

                HoverHandler {
                    enabled: body.hoveredLink !== ""
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }

    // One line at the base size, so a box lines up with the first line of its text.
    Text {
        id: line

        visible: false
        text: " "
        font.pixelSize: root.font_size
    }
}
