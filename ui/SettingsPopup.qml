import QtQuick
import Brindlow

// The settings card over the window: Account, Appearance and About tabs over a scrolling body. The
// page of the chosen tab is built anew each time it is chosen and reads the globals itself; the card
// edits nothing and closes by asking its host (Escape here, a click beside it there).
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    // 0 Account, 1 Appearance, 2 About; the window links it both ways with its own.
    property int page: 0

    signal close

    // The page shown, or null.
    readonly property Item shown: host.item as Item

    activeFocusOnTab: true

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Escape)
            return;
        root.close();
        event.accepted = true;
    }

    Component.onCompleted: root.forceActiveFocus(Qt.OtherFocusReason)

    Shadow {
        anchors.fill: card
        source: card
        horizontalOffset: 0
        verticalOffset: 12
        radius: 40
        samples: 81
        color: "#30000000"
    }

    Rectangle {
        id: card

        anchors.fill: parent
        radius: 12
        color: Theme.background
        border.width: 1
        border.color: Theme.line
    }

    Item {
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        // Takes the clicks on empty parts of the card, so they never reach the backdrop.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: root.forceActiveFocus(Qt.MouseFocusReason)
            onWheel: wheel => wheel.accepted = true
        }

        Tabs {
            id: tabs

            objectName: "settings_tabs"
            x: 16 - 1 + Math.max(root.width - 32 - tabs.width, 0) / 2
            y: 16 - 1
            width: Math.max(Math.min(root.width - 32, tabs.implicitWidth), tabs.minimum_width)
            height: 38
            tabs: [qsTr("Account"), qsTr("Appearance"), qsTr("About")]
            onCurrentChanged: root.page = tabs.current

            // The narrowest the buttons allow.
            readonly property real minimum_width: tabs.implicitWidth
        }

        Binding {
            target: tabs
            property: "current"
            value: root.page
        }

        Flickable {
            id: body

            objectName: "settings_body"
            y: 70 - 1
            width: parent.width
            height: Math.max(parent.height - y, 50)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: Math.max(body.width, ((host.item as AboutPage)?.minimum_width ?? 0) + 64)
            contentHeight: Math.max(body.height, (root.shown?.implicitHeight ?? 0) + 8 + 32)

            Loader {
                id: host

                objectName: "settings_page"
                x: 32
                y: 8
                width: body.contentWidth - 64
                height: root.shown?.implicitHeight ?? 0
                sourceComponent: root.page === 0 ? (Account.signed_in ? signed_in : signed_out)
                                                 : root.page === 1 ? appearance : root.page === 2 ? about : null
            }
        }

        // Over the body's right and bottom edges; each keeps clear of the other where both show.
        SettingsScrollBar {
            objectName: "settings_vertical"
            flickable: body
            x: body.width - width
            y: body.y
            height: body.height - (horizontal_bar.visible ? horizontal_bar.height : 0)
        }

        SettingsScrollBar {
            id: horizontal_bar

            objectName: "settings_horizontal"
            flickable: body
            horizontal: true
            y: body.y + body.height - height
            width: body.width
        }
    }

    Component {
        id: signed_in

        SignedInPage {}
    }

    Component {
        id: signed_out

        SignedOutPage {}
    }

    Component {
        id: appearance

        AppearancePage {}
    }

    Component {
        id: about

        AboutPage {}
    }
}
