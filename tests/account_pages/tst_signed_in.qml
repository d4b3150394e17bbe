import QtQuick
import QtTest
import Brindlow
import AccountTest

TestCase {
    id: test

    name: "SignedInPage"
    when: windowShown
    visible: true
    width: 640
    height: 1100

    readonly property string email: "ada@example.org"
    readonly property string password: "correct horse"

    Component {
        id: page_component

        SignedInPage {
            width: 600
        }
    }

    Component {
        id: popup_component

        SettingsPopup {
            width: 640
            height: 1000
        }
    }

    Component {
        id: session_component

        SessionRow {
            width: 600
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
        StandIn.add_user(test.email, test.password, false);
        Account.change_server(StandIn.base);
        Account.sign_in(test.email, test.password, "");
        tryCompare(Account, "signed_in", true);
        tryCompare(Account, "busy", false);
        StandIn.forget_requests();
        test.page = createTemporaryObject(page_component, test);
        verify(test.page);
        tryCompare(Account, "busy", false);
    }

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

    function button(label: string): var {
        return find(test.page, (item) => item.text === label && item.primary !== undefined);
    }

    function field(placeholder: string): var {
        return find(test.page, (item) => item.placeholder === placeholder && item.password !== undefined);
    }

    // Every shown item under `item` that matches, in the order of the element tree.
    function every(item: var, match: var): var {
        let found = [];
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i];
            if (!child.visible)
                continue;
            if (match(child))
                found.push(child);
            found = found.concat(every(child, match));
        }
        return found;
    }

    function has_text(label: string): bool {
        return find(test.page, (item) => item.text === label) !== null;
    }

    function toggle(): var {
        return find(test.page, (item) => item.on !== undefined && item.toggled !== undefined);
    }

    function type_into(placeholder: string, text: string) {
        const item = field(placeholder);
        verify(item, placeholder);
        item.children[1].forceActiveFocus();
        keySequence("ctrl+a");
        keyClick(Qt.Key_Backspace);
        for (const character of text)
            keyClick(character);
    }

    function lines(): var {
        return StandIn.requests().map((request) => request.method + " " + request.path);
    }

    function test_creation_loads_the_account() {
        verify(lines().indexOf("GET /users/me") >= 0);
        verify(lines().indexOf("GET /sessions") >= 0);
        verify(has_text(test.email));
        verify(has_text("Signed in"));
        verify(has_text(Account.server));
        verify(!find(test.page, (item) => item instanceof Problem));
    }

    function test_sync_state_text_data() {
        return [
            { tag: "never", state: 2, minutes: -1, text: "Not synced yet" },
            { tag: "just now", state: 2, minutes: 0, text: "Synced just now" },
            { tag: "59 min", state: 2, minutes: 59, text: "Synced 59 min ago" },
            { tag: "60 min", state: 2, minutes: 60, text: "Synced 1 h ago" },
            { tag: "119 min", state: 2, minutes: 119, text: "Synced 1 h ago" },
            { tag: "120 min", state: 2, minutes: 120, text: "Synced 2 h ago" },
            { tag: "signed out state follows minutes", state: 0, minutes: 5, text: "Synced 5 min ago" },
            { tag: "syncing", state: 1, minutes: 5, text: "Syncing…" },
            { tag: "failed", state: 3, minutes: 0, text: "Sync failed" },
        ];
    }

    function test_sync_state_text(data) {
        compare(test.page.sync_text(data.state, data.minutes, false), data.text);
        compare(test.page.sync_text(data.state, data.minutes, true), "Waiting for the server…", "while signing out");
    }

    function test_session_activity_data() {
        return [
            { tag: "this device", current: true, minutes: 5000, text: "This device" },
            { tag: "-5", current: false, minutes: -5, text: "Active now" },
            { tag: "0", current: false, minutes: 0, text: "Active now" },
            { tag: "1", current: false, minutes: 1, text: "Active now" },
            { tag: "2", current: false, minutes: 2, text: "Active 2 min ago" },
            { tag: "59", current: false, minutes: 59, text: "Active 59 min ago" },
            { tag: "60", current: false, minutes: 60, text: "Active 1 h ago" },
            { tag: "119", current: false, minutes: 119, text: "Active 1 h ago" },
            { tag: "1439", current: false, minutes: 1439, text: "Active 23 h ago" },
            { tag: "1440", current: false, minutes: 1440, text: "Active 1 days ago" },
            { tag: "2879", current: false, minutes: 2879, text: "Active 1 days ago" },
            { tag: "2880", current: false, minutes: 2880, text: "Active 2 days ago" },
        ];
    }

    function test_session_activity(data) {
        const row = createTemporaryObject(session_component, test, {
            index: 0, modelData: { id: "x", name: "", minutes: data.minutes, current: data.current } });
        compare(row.hint, data.text);
        compare(row.title, "Unknown device");
        compare(find(row, (item) => item.text === "Sign out") !== null, !data.current, "no button for this device");
    }

    // A device name with line breaks shows on one line, each break a space, cut only where it does not fit.
    function test_session_name_on_one_line_data() {
        const cases = [];
        for (const [kind, br] of [["CR LF", "\r\n"], ["CR", "\r"], ["LF", "\n"], ["line separator", "\u2028"],
                                  ["paragraph separator", "\u2029"]])
            cases.push({ tag: kind, name: "Dev" + br + "ice · Linux" + br, shown: "Dev ice · Linux ", cut: false });
        cases.push({ tag: "too long", name: "Device\n".repeat(60), shown: "Device ".repeat(60), cut: true });
        return cases;
    }

    function test_session_name_on_one_line(data) {
        const row = createTemporaryObject(session_component, test, {
            index: 0, modelData: { id: "x", name: data.name, minutes: 5, current: false } });
        const title = find(row, (item) => item.text === data.shown && item.lineCount !== undefined);
        verify(title, "the title shows " + JSON.stringify(data.shown));
        compare(title.lineCount, 1, "on one line");
        compare(title.truncated, data.cut, "cut only where it does not fit");
    }

    function test_sessions_list_and_revoke() {
        const before = Account.sessions.count;
        compare(find(test.page, (item) => item.text === "This device") !== null, true);
        StandIn.open_session(test.email);
        StandIn.open_session(test.email);
        Account.load();
        tryCompare(Account, "busy", false);
        compare(Account.sessions.count, before + 2);
        const rows = [];
        for (let i = 0; i < Account.sessions.count; ++i)
            rows.push(find(test.page, (item) => item.index === i && item.modelData !== undefined));
        compare(rows.map((row) => row.divider), rows.map((row, i) => i !== rows.length - 1));
        const other = rows.find((row) => !row.modelData.current);
        const id = other.modelData.id;
        StandIn.forget_requests();
        // New rows stand at the column's top until it lays them out; a click before that hits the topmost row.
        waitForItemPolished(other.parent);
        mouseClick(find(other, (item) => item.text === "Sign out"));
        tryCompare(Account, "busy", false);
        verify(lines().indexOf("DELETE /sessions/" + id) >= 0);
        tryCompare(Account.sessions, "count", before + 1);
        verify(Account.signed_in, "revoking another session keeps this one");
    }

    function test_two_factor_setup_shows_a_readable_code_and_enables() {
        compare(toggle().on, false);
        mouseClick(toggle());
        tryCompare(Account, "busy", false);
        verify(Account.totp_secret !== "");
        compare(toggle().on, true, "a pending setup turns the switch on");
        const qr = find(test.page, (item) => item.objectName === "qr_code");
        verify(qr);
        compare(qr.width, 168);
        compare(qr.color, "#ffffff");
        const path = Harness.scratch("account-qr.png");
        waitForRendering(qr);
        verify(Harness.grab(qr, path));
        compare(StandIn.read_qr(path), StandIn.totp_url());
        compare(find(test.page, (item) => item.objectName === "totp_key").text, Account.totp_secret);

        mouseClick(toggle());
        compare(Account.busy, false, "a click during a pending setup does nothing");
        type_into("Code", "000000");
        mouseClick(button("Enable"));
        // The stand-in answers a wrong code with 400.
        tryCompare(Account, "status", 5);
        verify(has_text("Enter a valid email address and a password of at least 8 characters."));
        verify(find(test.page, (item) => item.objectName === "qr_code"), "a failure keeps the code");

        type_into("Code", StandIn.totp_code());
        keyClick(Qt.Key_Return);
        tryCompare(Account, "totp_enabled", true);
        compare(Account.totp_secret, "");
        compare(test.page.totp_code, "");
        verify(!field("Code"), "the block closes");
        verify(StandIn.totp_enabled(test.email));
    }

    function test_two_factor_disable_form() {
        mouseClick(toggle());
        tryCompare(Account, "busy", false);
        type_into("Code", StandIn.totp_code());
        mouseClick(button("Enable"));
        tryCompare(Account, "totp_enabled", true);

        mouseClick(toggle());
        compare(test.page.disabling_totp, true);
        verify(button("Disable"));
        verify(!find(test.page, (item) => item.objectName === "qr_code"));
        type_into("Code", "12");
        mouseClick(toggle());
        verify(!field("Code"));
        compare(toggle().on, true);
        mouseClick(toggle());
        compare(field("Code").text, "12", "the typed code comes back");

        type_into("Code", StandIn.totp_code());
        keyClick(Qt.Key_Return);
        tryCompare(Account, "totp_enabled", false);
        compare(test.page.disabling_totp, false);
        compare(toggle().on, false);
        verify(!StandIn.totp_enabled(test.email));
    }

    function test_password_change() {
        mouseClick(button("Change…"));
        verify(!button("Change…"));
        type_into("Current password", "wrong");
        keyClick(Qt.Key_Return);
        compare(Account.busy, false, "Return in the current password does nothing");
        type_into("New password", "a new password");
        mouseClick(button("Cancel"));
        mouseClick(button("Change…"));
        compare(field("Current password").text, "wrong", "the texts survive Cancel");
        compare(field("New password").children[1].echoMode, TextInput.Password);
        field("New password").children[1].forceActiveFocus();

        keyClick(Qt.Key_Return);
        tryCompare(Account, "busy", false);
        compare(Account.status, 3, "the server refused the wrong password");
        verify(field("New password"), "a failure keeps the form open");

        mouseClick(button("Delete…"));
        type_into("Current password", test.password);
        mouseClick(button("Change password"));
        tryCompare(Account, "succeeded_count", Account.succeeded_count + 1);
        verify(button("Change…"));
        compare(test.page.current_password, "");
        compare(test.page.new_password, "");
        verify(field("Password"), "the delete form stays open");
        compare(StandIn.password_of(test.email), "a new password");
        mouseClick(button("Change…"));
        compare(field("Current password").text, "");
    }

    function test_delete_account() {
        mouseClick(button("Delete…"));
        type_into("Password", "typed");
        keyClick(Qt.Key_Return);
        compare(Account.busy, false, "Return deletes nothing");
        mouseClick(button("Cancel"));
        mouseClick(button("Delete…"));
        compare(field("Password").text, "typed");
        type_into("Password", test.password);
        mouseClick(button("Delete account"));
        tryCompare(Account, "signed_in", false);
        compare(Account.status, 0);
        verify(!StandIn.has_user(test.email));
    }

    // Each form opens directly under its row's divider, nothing above its first field, and ends 18 px under
    // its buttons: 166 px for the password, 112 px for the deletion, in either language.
    function test_form_geometry_data() {
        return [
            { tag: "change password", height: 166, row: ["Password", "Passwort"], open: ["Change…", "Ändern…"],
              fields: [["Current password", "New password"], ["Aktuelles Passwort", "Neues Passwort"]],
              buttons: [["Change password", "Cancel"], ["Passwort ändern", "Abbrechen"]] },
            { tag: "delete account", height: 112, row: ["Delete account", "Konto löschen"],
              open: ["Delete…", "Löschen…"], fields: [["Password"], ["Passwort"]],
              buttons: [["Delete account", "Cancel"], ["Konto löschen", "Abbrechen"]] }
        ];
    }

    function test_form_geometry(data) {
        for (const language of [0, 1]) {
            if (language === 1) {
                // The page's texts are chosen as it is made.
                Preferences.language = 2;
                Preferences.save();
                test.page.destroy();
                test.page = createTemporaryObject(page_component, test);
                tryCompare(Account, "busy", false);
            }
            mouseClick(button(data.open[language]));
            const row = find(test.page, (item) => item.title === data.row[language] && item.divider !== undefined);
            verify(row, data.row[language]);
            const form = find(test.page, (item) => item instanceof PasswordForm || item instanceof DeleteForm);
            verify(form);
            const card = row.parent;
            waitForItemPolished(card);
            const place = (item) => item.mapToItem(card, 0, 0, item.width, item.height);
            const box = place(form);
            compare(box.height, data.height);
            compare(box.y, place(row).y + row.height, "directly under the row");
            compare(box.width, card.width);
            const fields = every(form, (item) => item.placeholder !== undefined && item.password !== undefined);
            compare(fields.map((item) => item.placeholder), data.fields[language]);
            let y = box.y;
            for (const item of fields) {
                const at = place(item);
                compare(at.y, y, item.placeholder);
                compare(at.x, 18);
                compare(at.width, card.width - 36);
                compare(at.height, 44);
                y += 44 + 10;
            }
            const buttons = every(form, (item) => item.primary !== undefined);
            compare(buttons.map((item) => item.text), data.buttons[language]);
            for (const item of buttons) {
                const at = place(item);
                compare(at.y, y, item.text);
                compare(at.y + at.height + 18, box.y + box.height, item.text);
            }
        }
    }

    // Back to English after a test that switched, also when it failed half-way; no answer left held.
    function cleanup() {
        StandIn.open_gates();
        if (Preferences.language !== 1) {
            Preferences.language = 1;
            Preferences.save();
        }
    }

    function test_problem_line_under_the_first_card() {
        Account.change_server("");
        mouseClick(button("Change…"));
        mouseClick(button("Change password"));
        compare(Account.status, 10);
        const line = find(test.page, (item) => item.text === "Enter the address of your sync server.");
        verify(line);
        const heading = find(test.page, (item) => item.text === "Security");
        verify(line.mapToItem(test.page, 0, 0).y < heading.mapToItem(test.page, 0, 0).y);
        Account.dismiss();
        verify(!find(test.page, (item) => item.text === "Enter the address of your sync server."));
    }

    // A sign-out queues on the worker behind what runs there. From the press until it is done the page says that it
    // signs out, and nothing as if none were pending; its button is not live, and no second sign-out goes out. Then
    // the host shows the signed-out page.
    function test_sign_out_waits_in_sight_data() {
        return [
            { tag: "behind a long sync", method: "POST", path: "/sync" },
            { tag: "behind a token refresh", method: "POST", path: "/auth/refresh" },
            { tag: "nothing ahead", method: "", path: "" },
        ];
    }

    function test_sign_out_waits_in_sight(data) {
        const popup = createTemporaryObject(popup_component, test);
        verify(popup.shown instanceof SignedInPage);
        test.page = popup.shown;
        tryCompare(Account, "busy", false);
        StandIn.forget_requests();
        if (data.path !== "") {
            const gate = StandIn.hold(data.method, data.path);
            if (data.path === "/sync") {
                Harness.sync_now();
            } else {
                StandIn.expire_access_tokens();
                Account.load();
            }
            tryVerify(() => StandIn.held(gate), 10000, "the server holds " + data.path);
            const out = button("Sign out");
            mouseClick(out);
            compare(Account.signing_out, true);
            compare(Account.signed_in, true, "the sign-out waits");
            verify(has_text("Signing out…"));
            verify(has_text("Waiting for the server…"));
            for (const stale of ["Signed in", "Syncing…", "Synced just now", "Not synced yet"])
                verify(!has_text(stale), stale);
            compare(out.enabled, false, "the button is not live");
            mouseClick(out);
            Account.sign_out();
            StandIn.open_gates();
        } else {
            mouseClick(button("Sign out"));
        }
        tryCompare(Account, "signed_in", false, 10000);
        compare(Account.signing_out, false);
        compare(Account.status, 0);
        verify(popup.shown instanceof SignedOutPage, "the host shows the signed-out page");
        // A second sign-out would have been queued before this request, and gone out before it comes back.
        Account.request_reset(test.email);
        tryCompare(Account, "busy", false);
        compare(Account.reset_sent, true);
        compare(lines().filter((line) => line === "POST /auth/logout").length, 1, lines().join(", "));
    }

    function test_sign_out() {
        mouseClick(find(test.page, (item) => item.text === "Sign out" && item.primary !== undefined));
        tryCompare(Account, "signed_in", false);
        compare(Account.status, 0);
    }
}
