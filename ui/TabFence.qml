import QtQuick

// Keeps Tab and Shift+Tab inside a dialog. A dialog puts one fence before its first control and one after its
// last; a fence that Tab reaches passes the focus on to the far end of the controls, through its partner.
Item {
    id: root

    // The fence at the other end of the dialog.
    required property Item partner
    // This fence stands after the controls: Tab arriving here goes on to the first control.
    property bool last: false

    // Gives the focus to the control next to this fence, inside the dialog: the first one after the first
    // fence, the last one before the last fence. For a dialog that holds the focus itself when Tab comes.
    function enter() {
        const target = root.nextItemInFocusChain(!root.last);
        if (target && target !== root && target !== root.partner)
            target.forceActiveFocus(root.last ? Qt.BacktabFocusReason : Qt.TabFocusReason);
    }

    width: 0
    height: 0
    activeFocusOnTab: true

    onActiveFocusChanged: {
        if (!root.activeFocus)
            return;
        const target = root.partner.nextItemInFocusChain(root.last);
        if (target && target !== root && target !== root.partner)
            target.forceActiveFocus(root.last ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }
}
