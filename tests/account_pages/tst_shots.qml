import QtQuick
import QtTest
import Brindlow
import AccountTest

// Pictures of the account pages for review, taken only when ACCOUNT_SHOTS names a folder.
TestCase {
    id: test

    name: "AccountShots"
    when: windowShown
    visible: true
    width: 620
    height: 1000

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Component {
        id: signed_out

        SignedOutPage {
            x: 32
            y: 24
            width: 556
        }
    }

    Component {
        id: signed_in

        SignedInPage {
            x: 32
            y: 24
            width: 556
        }
    }

    function save(name: string) {
        wait(300);
        verify(Harness.grab(test, StandIn.shots_dir() + "/account-" + name + ".png"));
    }

    function test_pictures_data() {
        return [{ tag: "dark", scheme: 2 }, { tag: "light", scheme: 1 }];
    }

    function test_pictures(data) {
        if (StandIn.shots_dir() === "")
            skip("ACCOUNT_SHOTS is not set");
        Theme.scheme = data.scheme;
        Harness.restart();
        Account.dismiss();
        const out = createTemporaryObject(signed_out, test);
        Account.sign_in("ada@example.org", "", "");
        save("signed-out-" + data.tag);
        out.destroy();

        StandIn.add_user("ada@example.org", "correct horse", false);
        StandIn.open_session("ada@example.org");
        Account.change_server(StandIn.base);
        Account.sign_in("ada@example.org", "correct horse", "");
        tryCompare(Account, "signed_in", true);
        tryCompare(Account, "busy", false);
        const page = createTemporaryObject(signed_in, test);
        tryCompare(Account, "busy", false);
        save("signed-in-" + data.tag);
        Account.totp_start();
        tryCompare(Account, "busy", false);
        page.changing_password = true;
        save("two-factor-" + data.tag);
        Theme.scheme = 0;
    }
}
