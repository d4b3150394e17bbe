import QtQuick
import Brindlow

// One session of the account: the device, when it was last active, and a button that ends it.
SettingsRow {
    id: root

    required property var modelData
    required property int index

    // When the session was last used, as of the moment the sessions were fetched.
    function activity(current: bool, minutes: int): string {
        if (current)
            return qsTr("This device");
        if (minutes < 2)
            return qsTr("Active now");
        if (minutes < 60)
            return qsTr("Active %1 min ago").arg(root.number(minutes));
        if (minutes < 1440)
            return qsTr("Active %1 h ago").arg(root.number(Math.floor(minutes / 60)));
        return qsTr("Active %1 days ago").arg(root.number(Math.floor(minutes / 1440)));
    }

    function number(value: int): string {
        return Names.revision, Number(value).toLocaleString(Qt.locale(), "f", 0);
    }

    // A line break in the server's name shows as a space, on the row's one line.
    title: root.modelData.name !== "" ? FieldText.shown(root.modelData.name, FieldText.OneLine)
                                      : qsTr("Unknown device")
    hint: root.activity(root.modelData.current, root.modelData.minutes)
    divider: root.index !== Account.sessions.count - 1

    SettingsButton {
        visible: !root.modelData.current
        text: qsTr("Sign out")

        onClicked: Account.revoke(root.modelData.id)
    }
}
