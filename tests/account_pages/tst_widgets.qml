import QtQuick
import QtTest
import Brindlow

TestCase {
    id: test

    name: "AccountWidgets"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: row_with_button

        SettingsRow {
            width: 320
            title: "a.very.long.address.that.does.not.fit@example.org"

            SettingsButton {
                text: "Sign out"
            }
        }
    }

    Component {
        id: bare_row

        SettingsRow {
            width: 320
        }
    }

    Component {
        id: button

        SettingsButton {}
    }

    Component {
        id: toggle

        SettingsSwitch {}
    }

    Component {
        id: field

        InputField {
            width: 300
            placeholder: "Email"
        }
    }

    Component {
        id: problem

        Problem {
            width: 160
        }
    }

    Component {
        id: link

        ForgotPassword {}
    }

    SignalSpy {
        id: spy
    }

    function watch(item: var, signal_name: string) {
        spy.clear();
        spy.signalName = signal_name;
        spy.target = item;
    }

    function test_row_height_follows_its_texts_data() {
        return [
            { tag: "no hint", hint: "", lines: 0 },
            { tag: "short hint", hint: "Signed in", lines: 1 },
            { tag: "wrapping hint", hint: "Removes all synced data from the server. Local data stays. And more words to wrap.", lines: 2 },
        ];
    }

    function test_row_height_follows_its_texts(data) {
        const row = createTemporaryObject(bare_row, test, { title: "Password", hint: data.hint });
        const column = row.children[0];
        const hint_line = column.children[1];
        compare(hint_line.visible, data.lines > 0);
        if (data.lines === 0)
            compare(row.height, 60);
        else
            compare(row.height, Math.max(60, column.implicitHeight + 24));
        if (data.lines > 1)
            verify(hint_line.lineCount > 1, "the hint wraps instead of being cut");
    }

    function test_long_title_is_elided_and_the_button_keeps_its_width() {
        const row = createTemporaryObject(row_with_button, test);
        const title = row.children[0].children[0];
        const control = row.children[2].children[0];
        verify(title.truncated);
        compare(control.width, control.implicitWidth);
        compare(Math.round(control.mapToItem(row, 0, 0).x + control.width), row.width - 18);
        compare(title.width, row.width - 36 - (control.implicitWidth + 16));
    }

    function test_button_width_follows_its_label() {
        const short_one = createTemporaryObject(button, test, { text: "Delete…" });
        const long_one = createTemporaryObject(button, test, { text: "Löschen bestätigen…" });
        compare(short_one.width, short_one.children[0].implicitWidth + 36);
        compare(short_one.height, 40);
        verify(long_one.width > short_one.width);
    }

    function test_button_fires_only_on_release_inside() {
        const item = createTemporaryObject(button, test, { text: "Sign out" });
        watch(item, "clicked");
        mousePress(item, 5, 5);
        mouseMove(item, item.width + 40, 5);
        mouseRelease(item, item.width + 40, 5);
        compare(spy.count, 0);
        mouseClick(item);
        compare(spy.count, 1);
        verify(!item.activeFocus);
    }

    function test_switch_reports_and_leaves_its_state_to_the_owner() {
        const item = createTemporaryObject(toggle, test, { on: false });
        watch(item, "toggled");
        mouseClick(item);
        compare(spy.count, 1);
        compare(item.on, false);
        item.on = true;
        tryCompare(item.children[0], "x", 19);
    }

    function test_field_placeholder_edits_and_return() {
        const item = createTemporaryObject(field, test);
        const placeholder = item.children[0];
        const input = item.children[1];
        verify(placeholder.visible);
        watch(item, "edited");
        input.forceActiveFocus();
        keyClick(Qt.Key_A);
        verify(!placeholder.visible);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], "a");
        keyClick(Qt.Key_Backspace);
        verify(placeholder.visible);
        compare(item.text, "");
        watch(item, "accepted");
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Enter);
        compare(spy.count, 2);
        compare(item.height, 44);
    }

    function test_password_field_masks() {
        const item = createTemporaryObject(field, test, { password: true, text: "secret" });
        compare(item.children[1].echoMode, TextInput.Password);
        verify(item.children[1].displayText !== "secret");
    }

    function test_problem_messages_data() {
        return [
            { tag: "0", status: 0, en: "", de: "" },
            { tag: "1", status: 1, en: "Wrong email address or password.", de: "Falsche E-Mail-Adresse oder falsches Passwort." },
            { tag: "2", status: 2, en: "The server cannot be reached.", de: "Der Server ist nicht erreichbar." },
            { tag: "3", status: 3, en: "The server failed. Try again later.", de: "Der Server hat einen Fehler. Versuche es später erneut." },
            { tag: "4", status: 4, en: "An account with this email address exists already.", de: "Mit dieser E-Mail-Adresse gibt es bereits ein Konto." },
            { tag: "5", status: 5, en: "Enter a valid email address and a password of at least 8 characters.", de: "Gib eine gültige E-Mail-Adresse und ein Passwort mit mindestens 8 Zeichen ein." },
            { tag: "6", status: 6, en: "You were signed out by the server. Sign in again to keep syncing.", de: "Der Server hat dich abgemeldet. Melde dich erneut an, um weiter zu synchronisieren." },
            { tag: "7", status: 7, en: "Wrong code.", de: "Falscher Code." },
            { tag: "8", status: 8, en: "", de: "" },
            { tag: "9", status: 9, en: "Too many attempts. Try again later.", de: "Zu viele Versuche. Versuche es später erneut." },
            { tag: "10", status: 10, en: "Enter the address of your sync server.", de: "Gib die Adresse deines Sync-Servers ein." },
            { tag: "11", status: 11, en: "", de: "" },
        ];
    }

    function test_problem_messages(data) {
        const english = createTemporaryObject(problem, test);
        compare(english.message(data.status), data.en);
        Preferences.language = 2;
        Preferences.save();
        const german = createTemporaryObject(problem, test);
        compare(german.message(data.status), data.de);
        Preferences.language = 1;
        Preferences.save();
    }

    function test_problem_follows_the_status_and_wraps() {
        Harness.restart();
        Account.dismiss();
        const item = createTemporaryObject(problem, test);
        compare(item.text, "");
        Account.sign_in("ada@example.org", "password", "");
        compare(Account.status, 10, "no server stored");
        compare(item.text, "Enter the address of your sync server.");
        verify(item.lineCount > 1, "a long message wraps within its width");
        compare(item.color, "#b0614f");
        Account.dismiss();
        compare(item.text, "");
    }

    function test_link_colour_follows_the_scheme() {
        const item = createTemporaryObject(link, test);
        watch(item, "clicked");
        Theme.scheme = 2;
        compare(item.color, "#8b8883");
        Theme.scheme = 1;
        compare(item.color, "#84817b");
        Theme.scheme = 0;
        mouseClick(item);
        compare(spy.count, 1);
    }
}
