import QtQuick
import QtQuick.Layouts
import Brindlow

// The self-updater's card: an offer (Later, Install), the download with its percentage, the install,
// and a failure with its message. It shows what `Updater` holds; only Install and close act.
FocusScope {
    id: root

    // The card the dialog is drawn on: its layer fills the inside opaque once it has faded in.
    readonly property Rectangle sheet: card

    readonly property int state_: Updater.state
    // The whole percentage, halves away from zero, from the single-precision progress.
    readonly property int percent: Math.round(Math.fround(Math.fround(Updater.progress) * 100))

    signal close

    implicitWidth: 480
    implicitHeight: 28 + content.implicitHeight + 28

    Component.onCompleted: root.forceActiveFocus()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape && (root.state_ === 1 || root.state_ === 4)) {
            event.accepted = true;
            root.close();
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && root.state_ === 1) {
            event.accepted = true;
            Updater.install();
        } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            // The card itself holds the focus: Tab starts at its first button, Shift+Tab at its last.
            event.accepted = true;
            const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier);
            (back ? last_fence : first_fence).enter();
        }
    }

    Shadow {
        anchors.fill: card
        source: card
        color: "#28000000"
        verticalOffset: 10
        radius: 32
        samples: 65
        transparentBorder: true
    }

    Rectangle {
        id: card

        anchors.fill: parent
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
        radius: 12

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        TabFence {
            id: first_fence

            partner: last_fence
        }

        ColumnLayout {
            id: content

            x: 28
            y: 28
            width: Math.max(card.width - 56, 0)
            spacing: 22

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    Layout.fillWidth: true
                    text: root.state_ === 4 ? qsTr("Update failed") : qsTr("Update available")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: 600
                    Accessible.name: text
                }

                Text {
                    objectName: "body"
                    Layout.fillWidth: true
                    text: {
                        switch (root.state_) {
                        case 1: return qsTr("Brindlow %1 is available, you have %2. Brindlow opens again once it is installed.")
                                .arg(Updater.version).arg(About.version);
                        case 2: return qsTr("Downloading Brindlow %1…").arg(Updater.version);
                        case 3: return qsTr("Installing Brindlow %1…").arg(Updater.version);
                        }
                        return qsTr("Brindlow %1 could not be installed and is offered again later.").arg(Updater.version);
                    }
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 15
                    wrapMode: Text.WordWrap
                    Accessible.name: text
                }

                Text {
                    objectName: "error"
                    visible: root.state_ === 4
                    Layout.fillWidth: true
                    text: Updater.error
                    color: Theme.grey
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    Accessible.name: text
                }
            }

            RowLayout {
                id: progress_row

                visible: root.state_ === 2 || root.state_ === 3
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(6, percentage.implicitHeight)
                spacing: 12

                Item {
                    id: bar

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 6

                    Rectangle {
                        id: track

                        y: Math.max(bar.height - 6, 0) / 2
                        width: bar.width
                        height: 6
                        radius: 3
                        color: Theme.line

                        Rectangle {
                            objectName: "fill"
                            width: root.state_ === 3 ? track.width
                                                     : Math.max(0, Math.min(Updater.progress, 1)) * track.width
                            height: 6
                            radius: 3
                            color: Theme.pair("#d6d2cb", "#363431")

                            Behavior on width {
                                enabled: Theme.animations && progress_row.visible

                                NumberAnimation {
                                    duration: 180
                                    easing.type: Easing.BezierSpline
                                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                                }
                            }
                        }
                    }
                }

                Text {
                    id: percentage

                    objectName: "percentage"
                    Layout.preferredWidth: Math.max(40, implicitWidth)
                    Layout.fillHeight: true
                    text: qsTr("%1%").arg(root.percent)
                    opacity: root.state_ === 2 ? 1 : 0
                    color: Theme.grey
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignRight
                    verticalAlignment: Text.AlignVCenter
                    Accessible.name: text
                }
            }

            RowLayout {
                visible: root.state_ === 1 || root.state_ === 4
                Layout.alignment: Qt.AlignRight
                Layout.preferredHeight: 40
                spacing: 10

                DialogButton {
                    objectName: "secondary"
                    text: root.state_ === 4 ? qsTr("Close") : qsTr("Later")
                    onClicked: root.close()
                }

                DialogButton {
                    objectName: "install"
                    visible: root.state_ === 1
                    primary: true
                    text: qsTr("Install")
                    onClicked: Updater.install()
                }
            }
        }

        TabFence {
            id: last_fence

            partner: first_fence
            last: true
        }
    }
}
