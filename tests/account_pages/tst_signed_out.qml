import QtQuick
import QtTest
import Brindlow
import AccountTest

TestCase {
    id: test

    name: "SignedOutPage"
    when: windowShown
    visible: true
    width: 600
    height: 700

    Component {
        id: page_component

        SignedOutPage {
            width: 500
        }
    }

    property var page: null

    function init() {
        if (Account.signed_in) {
            Account.sign_out();
            tryCompare(Account, "signed_in", false);
        }
        Harness.restart();
        Account.dismiss();
        Theme.compact = false;
        StandIn.forget_requests();
        test.page = createTemporaryObject(page_component, test);
        verify(test.page);
    }

    function cleanup() {
        Theme.compact = false;
    }

    // The first visible item below `item` that satisfies `match`.
    function find(item: var, match: var): var {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (!child.visible)
                continue;
            if (match(child))
                return child;
            const found = find(child, match);
            if (found)
                return found;
        }
        return null;
    }

    function named(name: string): var {
        return find(test.page, (item) => item.objectName === name);
    }

    function button(label: string): var {
        return find(test.page, (item) => item.text === label && item.primary !== undefined);
    }

    function has_text(label: string): bool {
        return find(test.page, (item) => item.text === label) !== null;
    }

    function type_into(name: string, text: string) {
        const field = named(name);
        verify(field, name);
        field.children[1].forceActiveFocus();
        keySequence("ctrl+a");
        keyClick(Qt.Key_Backspace);
        for (const character of text)
            keyClick(character);
    }

    function requests_to(path: string): var {
        return StandIn.requests().filter((request) => request.path === path);
    }

    function use_server() {
        type_into("server_field", StandIn.base);
        tryCompare(Account, "busy", false);
    }

    function test_modes_show_their_rows() {
        compare(test.page.children[0].text, "Sync is optional");
        verify(named("server_field"));
        verify(named("email_field"));
        verify(named("password_field"));
        verify(!named("code_field"));
        verify(named("sign_in_actions"));
        verify(!named("confirmation_actions"));
        verify(!named("reset_actions"));
        verify(has_text("Forgot password?"));

        mouseClick(find(named("sign_in_actions"), (item) => item.text === "Forgot password?"));
        compare(test.page.resetting, true);
        compare(test.page.children[0].text, "Reset password");
        compare(test.page.children[1].text, "You get a code by email to set a new password.");
        verify(!named("server_field"));
        verify(!named("password_field"));
        verify(!named("code_field"));
        verify(button("Send code"));

        mouseClick(button("Cancel"));
        compare(test.page.resetting, false);
        verify(named("sign_in_actions"));
    }

    function test_no_server_shows_the_problem_and_the_link_clears_it() {
        type_into("email_field", "ada@example.org");
        mouseClick(button("Sign in"));
        compare(Account.status, 10);
        verify(has_text("Enter the address of your sync server."));
        wait(50);
        const problem_row = find(test.page, (item) => item.text === "Enter the address of your sync server.");
        verify(problem_row.mapToItem(test.page, 0, 0).y > named("password_field").mapToItem(test.page, 0, 0).y);
        verify(problem_row.mapToItem(test.page, 0, 0).y < named("sign_in_actions").mapToItem(test.page, 0, 0).y);
        mouseClick(find(named("sign_in_actions"), (item) => item.text === "Forgot password?"));
        compare(Account.status, 0);
        verify(!has_text("Enter the address of your sync server."));
    }

    function test_sign_in_with_return_sends_the_texts_unchanged() {
        StandIn.add_user("ada@example.org", "correct horse", false);
        use_server();
        type_into("email_field", "ada@example.org");
        keyClick(Qt.Key_Return);
        compare(requests_to("/auth/login").length, 0, "Return in the e-mail field does nothing");
        type_into("password_field", "correct horse");
        keyClick(Qt.Key_Return);
        tryCompare(Account, "signed_in", true);
        const login = JSON.parse(requests_to("/auth/login")[0].body);
        compare(login.email, "ada@example.org");
        compare(login.password, "correct horse");
        verify(login.code === undefined || login.code === null, "no code goes with a plain sign-in");
    }

    function test_wrong_password_keeps_the_texts() {
        StandIn.add_user("ada@example.org", "correct horse", false);
        use_server();
        type_into("email_field", "ada@example.org");
        type_into("password_field", "wrong horse");
        mouseClick(button("Sign in"));
        tryCompare(Account, "status", 1);
        verify(has_text("Wrong email address or password."));
        compare(named("email_field").text, "ada@example.org");
        compare(test.page.password, "wrong horse");
    }

    function test_two_factor_code_goes_with_the_next_sign_in() {
        StandIn.add_user("ada@example.org", "correct horse", true);
        use_server();
        type_into("email_field", "ada@example.org");
        type_into("password_field", "correct horse");
        mouseClick(button("Sign in"));
        tryCompare(Account, "needs_code", true);
        compare(Account.status, 0);
        compare(named("code_field").placeholder, "Two-factor authentication code");
        verify(named("sign_in_actions"));
        type_into("code_field", StandIn.totp_code());
        compare(test.page.code, StandIn.totp_code());
        keyClick(Qt.Key_Return);
        tryCompare(Account, "signed_in", true);
        compare(JSON.parse(requests_to("/auth/login")[1].body).code, StandIn.totp_code());
    }

    function test_registration_and_its_cancel() {
        use_server();
        type_into("email_field", "new@example.org");
        type_into("password_field", "long enough");
        test.page.code = "999999";
        mouseClick(button("Create account"));
        compare(test.page.code, "", "registering empties a code typed before");
        tryCompare(Account, "confirming", true);
        compare(test.page.children[0].text, "Confirm email address");
        compare(test.page.children[1].text, "Enter the code sent to your email address to create your account.");
        verify(!named("server_field"));
        verify(!named("password_field"));
        verify(!named("sign_in_actions"));
        compare(named("code_field").placeholder, "Code from the email");
        verify(named("confirmation_actions"));

        type_into("code_field", "000");
        mouseClick(find(named("confirmation_actions"), (item) => item.text === "Cancel"));
        compare(Account.confirming, false);
        compare(test.page.code, "");
        compare(test.page.password, "long enough", "the password stays");
        compare(named("email_field").text, "new@example.org");

        mouseClick(button("Create account"));
        tryCompare(Account, "confirming", true);
        type_into("code_field", StandIn.register_code());
        keyClick(Qt.Key_Return);
        tryCompare(Account, "signed_in", true);
    }

    function test_reset_with_a_code() {
        StandIn.add_user("ada@example.org", "forgotten", false);
        use_server();
        type_into("email_field", "ada@example.org");
        type_into("password_field", "new secret 1");
        test.page.code = "123";
        mouseClick(find(named("sign_in_actions"), (item) => item.text === "Forgot password?"));
        compare(test.page.code, "", "the link empties the code");
        mouseClick(button("Send code"));
        tryCompare(Account, "reset_sent", true);
        verify(button("Set password"));
        compare(test.page.children[1].text, "Enter the code sent to your email address and a new password.");
        compare(named("password_field").placeholder, "New password");
        compare(named("password_field").text, "new secret 1", "the password typed for signing in stays");
        compare(named("code_field").placeholder, "Code from the email");

        named("password_field").children[1].forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(requests_to("/auth/password-reset/confirm").length, 0,
            "Return in the new password field confirms nothing");
        type_into("code_field", StandIn.reset_code());
        mouseClick(button("Set password"));
        tryCompare(Account, "signed_in", true);
        compare(StandIn.password_of("ada@example.org"), "new secret 1");
    }

    function test_server_field_follows_until_typed_into() {
        StandIn.add_user("ada@example.org", "correct horse", false);
        Account.change_server(StandIn.base);
        Account.sign_in("ada@example.org", "correct horse", "");
        tryCompare(Account, "signed_in", true);
        Account.sign_out();
        tryCompare(Account, "signed_in", false);
        const page = createTemporaryObject(page_component, test);
        test.page = page;
        compare(named("server_field").text, Account.server);
        verify(Account.server !== "");
        type_into("server_field", "");
        compare(named("server_field").text, "");
        Account.sign_in("", "", "");
        compare(Account.status, 10, "clearing the field forgets the server");
    }

    function test_busy_shows_connecting_in_every_mode() {
        use_server();
        StandIn.script("POST", "/auth/login", 401, "", 600);
        mouseClick(button("Sign in"));
        verify(Account.busy);
        verify(has_text("Connecting…"));
        const last = test.page.children[test.page.children.length - 1];
        verify(last.visible && last.item.text === "Connecting…");
        tryCompare(Account, "busy", false);
        verify(!has_text("Connecting…"));
    }

    function test_compact_moves_the_link() {
        Theme.compact = true;
        verify(!find(named("sign_in_actions"), (item) => item.text === "Forgot password?"));
        const link = find(test.page, (item) => item.text === "Forgot password?");
        verify(link);
        mouseClick(link);
        compare(test.page.resetting, true);
        verify(!has_text("Forgot password?"));
    }
}
