import QtQuick
import Brindlow

// The About tab: icon, name and version, and four links that open in the browser.
Item {
    id: root

    // The product's addresses; the host name is what the web chips show.
    readonly property string host: "brindlow.app"
    readonly property string site: "https://" + root.host + "/"
    readonly property string repository: "https://github.com/brindlow/brindlow"
    readonly property real minimum_width: Math.max(128, name.implicitWidth, version.implicitWidth)

    implicitWidth: root.minimum_width
    implicitHeight: 24 + 128 + 6 + name.implicitHeight + 6 + version.implicitHeight + 6 + 24 + 6
                    + first.height + 6 + 14 + 6 + second.height

    component LinkCard: Rectangle {
        id: card

        property alias first_title: row_one.label
        property alias first_subtitle: row_one.hint
        property alias first_chip: chip_one.text
        property alias first_address: chip_one.address
        property alias second_title: row_two.label
        property alias second_subtitle: row_two.hint
        property alias second_chip: chip_two.text
        property alias second_address: chip_two.address

        height: row_one.implicitHeight + row_two.implicitHeight
        color: Theme.surface
        radius: 8
        border.width: 1
        border.color: Theme.line

        SettingRow {
            id: row_one

            width: card.width
            height: row_one.implicitHeight
            control_width: chip_one.implicitWidth
            control_height: 40

            LinkChip {
                id: chip_one

                width: chip_one.implicitWidth
            }
        }

        SettingRow {
            id: row_two

            y: row_one.implicitHeight
            width: card.width
            height: row_two.implicitHeight
            divider: false
            control_width: chip_two.implicitWidth
            control_height: 40

            LinkChip {
                id: chip_two

                width: chip_two.implicitWidth
            }
        }
    }

    AppIcon {
        x: Math.max(root.width - 128, 0) / 2
        y: 24
        width: 128
        height: 128
    }

    Text {
        id: name

        y: 24 + 128 + 6
        width: root.width
        text: "Brindlow"
        color: Theme.text
        font.pixelSize: 18
        font.weight: 600
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: name.text
    }

    Text {
        id: version

        objectName: "version"
        y: name.y + name.implicitHeight + 6
        width: root.width
        text: "Version %1".arg(About.version)
        color: Theme.grey
        font.pixelSize: 14
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: version.text
    }

    LinkCard {
        id: first

        width: root.width
        y: version.y + version.implicitHeight + 6 + 24 + 6
        first_title: "Website"
        first_subtitle: qsTr("Features and downloads")
        first_chip: root.host
        first_address: root.site
        second_title: qsTr("Privacy policy")
        second_subtitle: qsTr("Which data Brindlow processes")
        second_chip: root.host + "/privacy"
        second_address: root.site + "privacy/"
    }

    LinkCard {
        id: second

        width: root.width
        y: first.y + first.height + 6 + 14 + 6
        first_title: qsTr("Source code")
        first_subtitle: qsTr("Open source under the GNU AGPL 3.0")
        first_chip: "GitHub"
        first_address: root.repository
        second_title: "Feedback"
        second_subtitle: qsTr("Problems and ideas, as issues on GitHub")
        second_chip: qsTr("Open an issue")
        second_address: root.repository + "/issues/new"
    }
}
