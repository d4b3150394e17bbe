import QtQuick
import Brindlow

// The error line of the account pages: what went wrong with the last account request.
Text {
    id: root

    function message(status: int): string {
        switch (status) {
        case 1: return qsTr("Wrong email address or password.");
        case 2: return qsTr("The server cannot be reached.");
        case 3: return qsTr("The server failed. Try again later.");
        case 4: return qsTr("An account with this email address exists already.");
        case 5: return qsTr("Enter a valid email address and a password of at least 8 characters.");
        case 6: return qsTr("You were signed out by the server. Sign in again to keep syncing.");
        case 7: return qsTr("Wrong code.");
        case 9: return qsTr("Too many attempts. Try again later.");
        case 10: return qsTr("Enter the address of your sync server.");
        default: return "";
        }
    }

    text: root.message(Account.status)
    color: "#b0614f"
    font.pixelSize: 14
    wrapMode: Text.WordWrap
}
