import QtQuick
import QtTest
import Brindlow

// The update dialog in each state of the updater, and the window keeping an offer back while another
// layer is open.
TestCase {
    id: test

    name: "UpdateDialog"
    when: windowShown
    width: 800
    height: 600
    visible: true

    Component {
        id: dialog

        UpdateDialog {
            width: 480
            height: implicitHeight
        }
    }

    SignalSpy {
        id: closed

        signalName: "close"
    }

    function init() {
        Updates.show(0, "", 0, "");
        closed.clear();
    }

    function cleanup() {
        Updates.show(0, "", 0, "");
    }

    function make(): var {
        const item = createTemporaryObject(dialog, test);
        verify(item);
        closed.target = item;
        tryVerify(() => item.activeFocus);
        return item;
    }

    function test_states_data() {
        return [
            { tag: "offered", state: 1, progress: 0, title: "Update available",
              body: "Brindlow 0.19.0 is available, you have 0.18.1. Brindlow opens again once it is installed.",
              buttons: ["Later", "Install"], percent: "" },
            { tag: "downloading", state: 2, progress: 0.37, title: "Update available",
              body: "Downloading Brindlow 0.19.0…", buttons: [], percent: "37%" },
            { tag: "downloading, nothing yet", state: 2, progress: 0, title: "Update available",
              body: "Downloading Brindlow 0.19.0…", buttons: [], percent: "0%" },
            { tag: "half rounds away from zero", state: 2, progress: 0.125, title: "Update available",
              body: "Downloading Brindlow 0.19.0…", buttons: [], percent: "13%" },
            { tag: "installing", state: 3, progress: 1, title: "Update available",
              body: "Installing Brindlow 0.19.0…", buttons: [], percent: "100%" },
            { tag: "failed", state: 4, progress: 0, title: "Update failed",
              body: "Brindlow 0.19.0 could not be installed and is offered again later.",
              buttons: ["Close"], percent: "" }
        ];
    }

    function test_states(data) {
        Updates.show(data.state, "0.19.0", data.progress, "The signature does not match.");
        const item = test.make();
        compare(findChild(item, "body").text, data.body);
        const error = findChild(item, "error");
        compare(error.visible, data.state === 4);
        compare(error.text, "The signature does not match.");
        const secondary = findChild(item, "secondary");
        const install = findChild(item, "install");
        const shown = [];
        if (secondary.visible && secondary.parent.visible)
            shown.push(secondary.text);
        if (install.visible && install.parent.visible)
            shown.push(install.text);
        compare(shown, data.buttons);
        const percentage = findChild(item, "percentage");
        compare(percentage.parent.visible, data.percent !== "");
        if (data.percent !== "") {
            compare(percentage.text, data.percent);
            compare(percentage.opacity, data.state === 2 ? 1 : 0);
        }
    }

    function test_fill() {
        Updates.show(2, "0.19.0", 0.5, "");
        const item = test.make();
        const fill = findChild(item, "fill");
        tryCompare(fill, "width", fill.parent.width * 0.5);
        Updates.show(3, "0.19.0", 0.5, "");
        tryCompare(fill, "width", fill.parent.width);
    }

    // Return installs only an offer; Escape closes an offer or a failure; in between both pass on.
    function test_keys_data() {
        return [
            { tag: "offer, Return", state: 1, key: Qt.Key_Return, closes: 0, after: 0 },
            { tag: "offer, Escape", state: 1, key: Qt.Key_Escape, closes: 1, after: 1 },
            { tag: "downloading, Escape", state: 2, key: Qt.Key_Escape, closes: 0, after: 2 },
            { tag: "installing, Return", state: 3, key: Qt.Key_Return, closes: 0, after: 3 },
            { tag: "failed, Return", state: 4, key: Qt.Key_Return, closes: 0, after: 4 },
            { tag: "failed, Escape", state: 4, key: Qt.Key_Escape, closes: 1, after: 4 }
        ];
    }

    function test_keys(data) {
        Updates.show(data.state, "0.19.0", 0, "");
        test.make();
        keyClick(data.key);
        compare(closed.count, data.closes);
        // Not run from a bundle, the core's install clears the offer.
        compare(Updater.state, data.after);
    }

    // Tab walks the two buttons of an offer and stays in the dialog; Return presses the focused one.
    function test_tab_between_buttons() {
        Updates.show(1, "0.19.0", 0, "");
        const item = test.make();
        const later = findChild(item, "secondary");
        const install = findChild(item, "install");
        for (const expected of [later, install, later]) {
            keyClick(Qt.Key_Tab);
            verify(expected.activeFocus, expected.text);
            verify(findChild(expected, "focus_ring").visible);
        }
        keyClick(Qt.Key_Tab, Qt.ShiftModifier);
        verify(install.activeFocus, "Shift+Tab goes back");
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Return);
        compare(closed.count, 1, "Later, not Install");
        compare(Updater.state, 1);
    }

    // An offer that comes while quick add is open waits until it has closed.
    function test_offer_waits_for_an_open_layer() {
        const w = Harness.root();
        const layer = findChild(w.contentItem, "update_layer");
        verify(layer);
        Store.goal_save("", "Work", "", "#8c9a7c");
        w.adding = true;
        Updates.show(1, "0.19.0", 0, "");
        verify(!layer.active, "held back while quick add is open");
        w.adding = false;
        verify(layer.active);
        // Once shown it stays, also when a layer flag turns on behind it.
        w.completing = true;
        verify(layer.active);
        w.completing = false;
        Updates.show(0, "", 0, "");
        verify(!layer.active);
    }

    // The window's update layer comes and goes without a line on standard error.
    function test_offer_shows_without_warnings() {
        failOnWarning(/.?/);
        const layer = findChild(Harness.root().contentItem, "update_layer");
        verify(layer);
        for (let round = 0; round < 2; ++round) {
            Updates.show(1, "0.19.0", 0, "");
            verify(layer.active);
            Updates.show(4, "0.19.0", 0, "The signature does not match.");
            verify(layer.active);
            Updates.show(0, "", 0, "");
            verify(!layer.active);
        }
    }
}
