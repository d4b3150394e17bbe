import QtQuick

// Lays its children out in lines that wrap at its width, with separate gaps between items and between
// lines, each line packed to the start or centred. Only children whose `shown` is true take room.
Item {
    id: root

    property real spacing: 4
    property real line_spacing: 4
    property bool centred: false

    // x, y of each child (null for one that takes no room), and the height the lines need.
    readonly property var cells: {
        const result = [];
        const lines = [];
        let line = { items: [], width: 0, height: 0 };
        for (let i = 0; i < root.children.length; ++i) {
            const child = root.children[i];
            if (child.shown !== true) {
                result.push(null);
                continue;
            }
            const w = Math.max(child.implicitWidth, 0);
            const h = Math.max(child.implicitHeight, 0);
            const extra = line.items.length > 0 ? root.spacing : 0;
            if (line.items.length > 0 && line.width + extra + w > root.width) {
                lines.push(line);
                line = { items: [], width: 0, height: 0 };
            }
            const cell = { x: line.width + (line.items.length > 0 ? root.spacing : 0), y: 0, width: w, height: h };
            line.width = cell.x + w;
            line.height = Math.max(line.height, h);
            line.items.push(cell);
            result.push(cell);
        }
        if (line.items.length > 0)
            lines.push(line);
        let y = 0;
        for (const l of lines) {
            const shift = root.centred ? Math.max(root.width - l.width, 0) / 2 : 0;
            for (const cell of l.items) {
                cell.x += shift;
                cell.y = y;
            }
            y += l.height + root.line_spacing;
        }
        return { cells: result, height: lines.length > 0 ? y - root.line_spacing : 0 };
    }

    implicitHeight: root.cells.height

    onCellsChanged: {
        for (let i = 0; i < root.children.length && i < root.cells.cells.length; ++i) {
            const cell = root.cells.cells[i];
            if (!cell)
                continue;
            const child = root.children[i];
            child.x = cell.x;
            child.y = cell.y;
            child.width = cell.width;
            child.height = cell.height;
        }
    }
}
