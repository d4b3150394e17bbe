pragma ComponentBehavior: Bound
import QtQuick
import Brindlow // the C++ globals are not part of the directory import

// Bound, so the rows' bindings are compiled. Qt 6.4's Loader cannot build a bound inline component: a row
// builds its box and lines in place and shows the ones it needs.

// A task description drawn from the blocks `Store.markdown` makes of it, one row per block. It never
// changes the text: a click on a check box only reports the box's number through `checked`.
Item {
    id: root

    property string text
    // A value (a task, or any object) whose `description` the view shows in place of `text`, read in C++: the
    // text itself bound here would be copied into the script engine, one garbage collection for a long one.
    // The rows follow a new value, not changes inside the same one.
    property var description_of: null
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

    // The sizes and colours every row shares, worked out once for the view rather than in each row: a row's
    // bindings are most of what it costs to build.
    readonly property real gap: root.font_size * 0.5
    readonly property real box_side: root.font_size * 0.9
    // A box lines up with the first line of its text.
    readonly property real box_y: (line.implicitHeight - root.box_side) / 2
    // A rule's line runs across the middle of its row, which is one base size tall.
    readonly property real rule_y: (root.font_size - 1) / 2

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

    function take_height() {
        root.implicitHeight = column.contentHeight;
    }

    // Store reads the text and leaves the rows as they are when it has not changed: creation reports the text
    // twice.
    function render() {
        Store.markdown_of(root, root.blocks);
    }

    onTextChanged: root.render()
    onDescription_ofChanged: root.render()
    Component.onCompleted: root.render()

    // Follows the list's height, set rather than bound: see `take_height`.
    implicitHeight: 0

    // The blocks as a list that builds the rows within the shown part (at least 400 px of them, so the
    // height it estimates for the rest stays steady) and shows them where they belong in the view.
    ListView {
        id: column

        // The band's top and bottom as one value, so a move is one change. No taller than the window: while a
        // host's scroll settles, the top and bottom it reports may come from two positions, and a band between
        // them would build a long text whole.
        readonly property point band: column.band_of(root.shown_top, root.shown_bottom, root.height,
                                                     root.Window?.height ?? 0)

        // Set while the band moves the list.
        property bool aligning: false

        // Places the list on the band and shows the band's rows; set rather than bound, so that whatever the
        // list builds meanwhile is known to come from the band's move.
        function align() {
            const outer = column.aligning;
            column.aligning = true;
            column.y = column.band.x;
            column.height = Math.max(0, column.band.y - column.band.x);
            column.contentY = column.originY + column.band.x;
            column.aligning = outer;
        }

        function band_of(shown_top: real, shown_bottom: real, height: real, window_height: real): point {
            const top = Math.max(0, Math.min(shown_top, height - 400));
            return Qt.point(top, Math.max(top + 400, Math.min(shown_bottom, height, top + Math.max(window_height, 400))));
        }

        width: root.width
        interactive: false
        cacheBuffer: 200
        spacing: root.font_size * 0.25
        model: root.blocks

        onBandChanged: column.align()
        onOriginYChanged: column.align()
        // Rows built while the band moves change the estimated height; a host whose scroll follows the height
        // would move the band again within that move, so the height reaches the host after it.
        onContentHeightChanged: {
            if (column.aligning)
                later.start();
            else
                root.take_height();
            column.align();
        }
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

            readonly property real indent: root.font_size * row.depth * 1.25
            readonly property bool is_rule: row.kind === 3
            readonly property real marker_x: row.indent + (row.quote ? 2 + root.gap : 0)
            readonly property real box_x: row.marker_x + (row.marker !== "" ? marker_text.implicitWidth + root.gap : 0)
            readonly property real content_x: row.box_x + (row.checkbox >= 0 ? root.box_side + root.gap : 0)
            readonly property real text_size: row.kind !== 1 ? root.font_size
                                                             : row.level === 1 ? root.font_size * 1.3
                                                                               : row.level === 2 ? root.font_size * 1.15
                                                                                                 : root.font_size

            width: root.width
            height: Math.max(row.is_rule ? root.font_size : body.implicitHeight,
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
                font.pixelSize: root.font_size
            }

            // The check box, or a rule row's line: no row has both.
            Rectangle {
                x: row.is_rule ? row.content_x : row.box_x
                y: row.is_rule ? root.rule_y : root.box_y
                width: row.is_rule ? Math.max(row.width - row.content_x, 0) : root.box_side
                height: row.is_rule ? 1 : root.box_side
                visible: row.is_rule ? root.show_text : row.checkbox >= 0 && root.show_checkboxes
                radius: row.is_rule ? 0 : 3

                // Sets the box's fill and border and its tick, and fades them.
                MarkdownBox {
                    look: box_look
                    checked: row.checked
                    rule: row.is_rule
                    onClicked: root.checked(row.checkbox)

                    Rectangle {
                        height: 1.5
                        transformOrigin: Item.Left
                        antialiasing: true
                    }

                    Rectangle {
                        height: 1.5
                        transformOrigin: Item.Left
                        antialiasing: true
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

    // The height of rows built by a move of the band, once the move is over.
    Timer {
        id: later

        interval: 0
        onTriggered: root.take_height()
    }

    MarkdownBoxLook {
        id: box_look

        ticked: Theme.dark ? "#d6d2cb" : "#363431"
        clear: Qt.rgba(Theme.hover.r, Theme.hover.g, Theme.hover.b, 0)
        line: root.line_color
        hovered: root.muted
        tick: Theme.surface
        animated: Theme.animations
    }

    // One line at the base size, so a box lines up with the first line of its text.
    Text {
        id: line

        visible: false
        text: " "
        font.pixelSize: root.font_size
    }
}
