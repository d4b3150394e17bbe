import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the layers and pieces loaded here reach
// outer ids.

// The main window: the header, the five pages as tabs, the dialog layers and the action menu, and the
// table of 23 numbered commands that the keys and the action menu run. A page is created on its first
// visit.
Window {
    id: root

    // Shown page: 0 Today, 1 Focus, 2 Statistics, 3 Plan, 4 Goals.
    property int tab: 0
    // Layer flags: each layer exists while its flag holds.
    property bool adding: false
    property bool drafting: false
    property bool completing: false
    property bool editing_goal: false
    property bool showing_settings: false
    property int settings_page: 0
    property bool showing_menu: false
    // The records the layers edit; they keep their last value after the layer closes.
    property var task
    property var draft
    property var goal
    // The compact form for narrow touch devices; nothing in the program sets it.
    property bool mobile: false
    property bool compact: false
    // The room the window's screen has for windows (without its panels), in the window's pixels, which the
    // program keeps in step with the screen. Neither the first size nor the minimum is ever larger.
    property size room: Qt.size(1120, 760)

    readonly property bool linux_or_windows: Qt.platform.os === "linux" || Qt.platform.os === "windows"
    readonly property bool frameless: !root.mobile && root.linux_or_windows
    readonly property bool maximized: root.visibility === Window.Maximized
    readonly property int resize_border: root.frameless && !root.maximized ? 6 : 0
    // Side margin of the dialogs.
    readonly property int margin: root.compact ? 32 : 64

    readonly property list<string> tab_titles: [qsTr("Today"), qsTr("Focus"), qsTr("Statistics"),
        qsTr("Plan"), qsTr("Goals")]
    readonly property var sections: [
        Menus.section(qsTr("File"), [0, 1, -1, 2]),
        Menus.section(qsTr("View"), [3, 4, 5, 6, 7]),
        Menus.section(qsTr("Go"), [8, 9, -1, 10, 11, 12, 13]),
        Menus.section(qsTr("Timer"), [14, 15]),
        Menus.section(qsTr("Selection"), [16, 17, -1, 18, 19, 20, 21, -1, 22])
    ]

    // The pages, or null before their first visit.
    readonly property TodayView today: today_fade.page as TodayView
    readonly property FocusView focus_page: focus_fade.page as FocusView
    // Untyped: naming their types here would read them, and all they use, before the first frame.
    readonly property var plan: plan_fade.page
    readonly property var goals: goals_fade.page

    // Everything but the action menu is closed (the action menu judges its rows with this).
    readonly property bool idle_beside_menu: !root.adding && !root.drafting && !root.completing
                                             && !root.editing_goal && !root.showing_settings
                                             && Updater.state === 0
                                             && !(root.today && root.today.picking)
                                             && !(root.focus_page && root.focus_page.showing_description)
    readonly property bool idle: !root.showing_menu && root.idle_beside_menu
    readonly property bool on_today: root.flags(root.idle).on_today
    readonly property bool on_today_list: root.flags(root.idle).on_today_list
    readonly property bool on_focus: root.flags(root.idle).on_focus
    readonly property bool on_plan: root.flags(root.idle).on_plan
    readonly property bool on_goals: root.flags(root.idle).on_goals
    readonly property bool on_goal_list: root.flags(root.idle).on_goal_list
    readonly property int theme: Preferences.theme
    readonly property bool running: Store.running

    // A layer, the menu, the day picker or the description panel is open. An update offer waits until
    // none is, so a Return typed there never installs; once shown, the update layer stays.
    readonly property bool layer_open: root.adding || root.drafting || root.completing || root.editing_goal
                                       || root.showing_settings || root.showing_menu
                                       || (root.today !== null && root.today.picking === true)
                                       || (root.focus_page !== null && root.focus_page.showing_description === true)
    property bool update_shown: false
    // A dialog layer is asked for.
    readonly property bool dialog_asked: root.adding || root.drafting || root.completing || root.editing_goal
                                         || root.showing_settings || root.update_shown
    // The dialog layers are made once their types have been read in the background from the first frame on, or at
    // once for the first dialog asked for (which waits for a read under way).
    property bool dialogs_wanted: false
    // The layers' types being read; null before the first frame.
    property Component dialogs_read: null
    // The page fading in, or -1: a picture of it fades in over the background while the page is not drawn.
    property int fading: -1
    // The page fading in is drawn whole in the frame its picture is kept from.
    property bool picturing: false
    // How far the page fading in is shown, from 0 to 1.
    property real faded: 1

    function fade_of(tab: int): var {
        switch (tab) {
        case 0: return today_fade;
        case 1: return focus_fade;
        case 2: return statistics_fade;
        case 3: return plan_fade;
        }
        return goals_fade;
    }

    // Creates the page of the current tab on its first visit.
    function visit() {
        // Statistics and Goals show hours per goal: counted from their first visit on, before they are built.
        if (root.tab === 2 || root.tab === 4)
            Store.show_hours();
        root.fade_of(root.tab).visited = true;
    }

    // Fades the page of the current tab in from transparent, as one picture: a picture of it, kept from the frame that
    // draws it, fades in over the background while the page itself is not drawn, and the page is drawn again at the
    // end. The picture is taken once the switch's reactions have run.
    function fade_in() {
        root.end_fade();
        if (Theme.duration(180) === 0)
            return;
        root.fading = root.tab;
        root.faded = 0;
        picture_timer.restart();
    }

    // The next frame draws the page whole for its picture and shows the background in its place.
    function picture_page() {
        if (root.fading !== root.tab || snapshot.taken)
            return;
        root.picturing = true;
        if (!snapshot.take())
            root.end_fade();
    }

    // The picture is kept: it fades in from transparent.
    function picture_taken() {
        if (!root.picturing || !snapshot.taken)
            return;
        root.picturing = false;
        page_fade.restart();
    }

    function end_fade() {
        picture_timer.stop();
        page_fade.stop();
        root.picturing = false;
        root.fading = -1;
        snapshot.drop();
    }

    function first_visit() {
        root.visit();
        root.focus_tab();
    }

    // Gives the keyboard focus to the page of the current tab.
    function focus_tab() {
        const fade = root.fade_of(root.tab);
        if (fade.page)
            fade.page.forceActiveFocus(Qt.OtherFocusReason);
    }

    // The colour scheme from the preference: 1 light, 2 dark, otherwise the desktop's.
    function apply_theme() {
        Theme.scheme = Preferences.theme === 1 || Preferences.theme === 2 ? Preferences.theme : 0;
    }

    function update_compact() {
        root.compact = root.mobile && root.width < 640;
        Theme.compact = root.compact;
    }

    // The conditions that gate the commands, for a given idle state.
    function flags(idle: bool): var {
        const running = Store.running;
        const on_today = idle && !running && root.tab === 0 && root.today !== null;
        const on_goals = idle && !running && root.tab === 4 && root.goals !== null;
        return {
            on_today: on_today,
            on_today_list: on_today && !root.today.placing,
            on_focus: idle && root.tab === 1,
            on_plan: idle && !running && root.tab === 3 && root.plan !== null,
            on_goals: on_goals,
            on_goal_list: on_goals && Store.goals.count > 0
        };
    }

    function label(n: int): string {
        switch (n) {
        case 0: return qsTr("New Task");
        case 1: return qsTr("New Goal");
        case 2: return qsTr("Settings…");
        case 3: case 4: case 5: case 6: case 7: return root.tab_titles[n - 3];
        case 8: return root.tab === 3 ? qsTr("Previous Day") : root.tab === 4 ? qsTr("Previous Goal")
                                                                              : qsTr("Previous Task");
        case 9: return root.tab === 3 ? qsTr("Next Day") : root.tab === 4 ? qsTr("Next Goal") : qsTr("Next Task");
        case 10: return root.tab === 2 ? qsTr("Previous Period") : root.tab === 3
                                                                   ? qsTr("Previous Recurring Task")
                                                                   : qsTr("Previous Day");
        case 11: return root.tab === 2 ? qsTr("Next Period") : root.tab === 3 ? qsTr("Next Recurring Task")
                                                                              : qsTr("Next Day");
        case 12: return qsTr("Today");
        case 13: return qsTr("Calendar…");
        case 14:
            if (root.tab === 1 && Store.running)
                return qsTr("Pause");
            return root.tab === 1 && Store.elapsed > 0 ? qsTr("Resume") : qsTr("Start");
        case 15: return qsTr("Done");
        case 16: return root.tab === 3 && root.plan && root.plan.selected_routine < 0 ? qsTr("Add") : qsTr("Edit");
        case 17: return qsTr("Done…");
        case 18: return qsTr("Move Up");
        case 19: return qsTr("Move Down");
        case 20: return qsTr("Move Left");
        case 21: return qsTr("Move Right");
        case 22:
            if (root.tab !== 4)
                return qsTr("Delete");
            return root.goal_row_archived(root.goals ? root.goals.selected : -1) ? qsTr("Restore")
                                                                                 : qsTr("Archive");
        }
        return "";
    }

    function available(n: int): bool {
        return root.available_when(n, root.idle);
    }

    // The availability rules; the action menu asks them with its own opening not counted.
    function available_when(n: int, idle: bool): bool {
        const f = root.flags(idle);
        const running = Store.running;
        const offset = Store.shown_day.offset;
        const routine = f.on_plan && root.plan.selected_routine >= 0;
        switch (n) {
        case 0: return idle;
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: return idle && !running;
        case 8: case 9: return f.on_today_list || f.on_plan || f.on_goals;
        case 10: case 11: return f.on_today || f.on_plan || (idle && !running && root.tab === 2);
        case 12: case 13: return f.on_today;
        case 14: return Store.has_focus && (f.on_focus || (f.on_today && offset === 0));
        case 15: return Store.has_focus && f.on_focus && root.focus_page !== null;
        case 16: return (f.on_today_list && offset >= 0) || f.on_plan || f.on_goal_list;
        case 17: return f.on_today_list && root.today.can_complete;
        case 18: case 19: return (f.on_today_list && offset >= 0) || routine || f.on_goal_list;
        case 20: case 21: return routine;
        case 22: return (f.on_today && offset >= 0) || routine || f.on_goal_list;
        }
        return false;
    }

    function run(n: int) {
        switch (n) {
        case 0:
            root.settle();
            root.add_task();
            break;
        case 1:
            root.settle();
            root.start_goal();
            break;
        case 2:
            root.settle();
            root.open_settings(0);
            break;
        case 3: case 4: case 5: case 6: case 7:
            root.settle();
            root.tab = n - 3;
            break;
        case 8: case 9: root.select(n === 8 ? -1 : 1); break;
        case 10: case 11: root.turn(n === 10 ? -1 : 1); break;
        case 12: root.today.show(0); break;
        case 13: root.today.picking = true; break;
        case 14:
            if (root.tab === 1) {
                Store.toggle();
            } else {
                root.today.settle();
                root.today.start_top();
            }
            break;
        case 15: root.focus_page.done(); break;
        case 16:
            if (root.tab === 0)
                root.today.edit();
            else if (root.tab === 3)
                root.plan.edit();
            else
                root.goals.edit();
            break;
        case 17: root.today.complete(); break;
        case 18: case 19: root.move(n === 18 ? -1 : 1); break;
        case 20: case 21: root.plan.reorder(n === 20 ? -1 : 1); break;
        case 22:
            if (root.tab === 0) {
                root.today.settle();
                root.today.remove();
            } else if (root.tab === 3) {
                root.plan.remove();
            } else {
                root.goals.archive();
            }
            break;
        }
    }

    // The text of command n's key cap in the action menu.
    function keys(n: int): string {
        const arrows = ["↑", "↓", "←", "→"];
        if (n === 0) return "N";
        if (n === 1) return Shortcuts.shift + "N";
        if (n === 2) return ",";
        if (n >= 3 && n <= 7) return String(n - 2);
        if (n >= 8 && n <= 11) return arrows[n - 8];
        if (n === 12) return "T";
        if (n === 13) return "C";
        if (n === 14) return qsTr("Space");
        if (n === 15) return Shortcuts.command;
        if (n === 17) return "D";
        if (n >= 18 && n <= 21) return Shortcuts.option + arrows[n - 18];
        if (n === 22) return Shortcuts.delete;
        return "";
    }

    // The command of a key press: 0-22, -2 for the action menu (F10), -1 for none. Modifiers must match
    // exactly; the keypad flag is ignored.
    function shortcut(key: int, modifiers: int): int {
        const mods = modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier);
        const enter = key === Qt.Key_Return || key === Qt.Key_Enter;
        const arrow = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Left, Qt.Key_Right].indexOf(key);
        if (mods === Qt.ShiftModifier)
            return key === Qt.Key_N ? 1 : -1;
        if (mods === Qt.ControlModifier)
            return enter ? 15 : -1;
        if (mods === Qt.AltModifier)
            return arrow >= 0 ? 18 + arrow : -1;
        if (mods !== 0)
            return -1;
        if (key >= Qt.Key_1 && key <= Qt.Key_5)
            return 3 + key - Qt.Key_1;
        if (arrow >= 0)
            return 8 + arrow;
        if (enter)
            return 16;
        switch (key) {
        case Qt.Key_N: return 0;
        case Qt.Key_Comma: return 2;
        case Qt.Key_T: return 12;
        case Qt.Key_C: return 13;
        case Qt.Key_Space: return 14;
        case Qt.Key_D: return 17;
        case Qt.Key_Delete: return 22;
        case Qt.Key_F10: return -2;
        }
        return -1;
    }

    // Runs the command of a key the focused element left unhandled; true when one ran.
    function dispatch(key: int, modifiers: int): bool {
        const n = root.shortcut(key, modifiers);
        if (n === -2) {
            if (!root.idle || !root.frameless)
                return false;
            root.showing_menu = true;
            return true;
        }
        if (n < 0 || !root.available(n))
            return false;
        root.run(n);
        return true;
    }

    function settle() {
        if (root.today && root.today.placing)
            root.today.confirm();
    }

    // The add action of the pages, the header and New Task: quick add, or a first goal.
    function add_task() {
        if (Store.goal_count !== 0)
            root.adding = true;
        else
            root.start_goal();
    }

    // The Goals page, created by the visit if it was not yet, starts a new goal.
    function start_goal() {
        root.tab = 4;
        if (root.goals)
            root.goals.new_goal();
    }

    function open_settings(page: int) {
        root.settings_page = page;
        root.showing_settings = true;
    }

    function edit_draft(draft: var) {
        root.draft = draft;
        root.drafting = true;
    }

    function select(step: int) {
        if (root.tab === 0) {
            root.today.selected = root.clamp(root.today.selected + step, 0, Store.tasks.count - 1);
        } else if (root.tab === 3) {
            root.plan.selected_day = root.clamp(root.plan.selected_day + step, 0, Store.days.count - 1);
            root.plan.selected_routine = -1;
        } else {
            root.goals.selected = root.clamp(root.goals.selected + step, 0, Store.goals.count - 1);
        }
    }

    function turn(step: int) {
        if (root.tab === 0)
            root.today.turn(step);
        else if (root.tab === 2)
            Store.statistics_turn(step);
        else
            root.plan.selected_routine = root.clamp(root.plan.selected_routine + step, -1,
                                                    root.plan.routine_count - 1);
    }

    function move(step: int) {
        if (root.tab === 0) {
            const r = root.today.selected;
            const t = r + step;
            if (r < Store.done_count || t < Store.done_count || t >= Store.task_count)
                return;
            Store.move(r, t);
            root.today.selected = t;
        } else if (root.tab === 3) {
            root.plan.move_to(root.plan.selected_day + step);
        } else {
            const r = root.goals.selected;
            const t = r + step;
            if (t < 0 || t >= Store.goals.count)
                return;
            if (root.goal_row_archived(t) !== root.goal_row_archived(r))
                return;
            Store.goal_move(r, t);
            root.goals.selected = t;
        }
    }

    // The upper bound first, so an empty list gives the lower bound.
    function clamp(value: int, lo: int, hi: int): int {
        return Math.max(Math.min(hi, value), lo);
    }

    // A missing row counts as not archived.
    function goal_row_archived(row: int): bool {
        if (row < 0 || row >= Store.goals.count)
            return false;
        const goal = Store.goals.get(row);
        return goal ? goal.archived === true : false;
    }

    // Closes the layer of a flag and gives the keys back to the page.
    function close_layer(flag: string) {
        switch (flag) {
        case "adding": root.adding = false; break;
        case "drafting": root.drafting = false; break;
        case "completing": root.completing = false; break;
        case "editing_goal": root.editing_goal = false; break;
        case "showing_settings": root.showing_settings = false; break;
        }
        root.focus_tab();
    }

    // A task from quick add: stored on its day, and placed on the Today page unless the clock runs.
    function quick_added(task: var, day: int) {
        root.adding = false;
        if (Store.running) {
            Store.add(task, day, false);
            root.focus_tab();
            return;
        }
        root.tab = 0;
        Store.show_day(day);
        const id = Store.add(task, day, false);
        if (!root.today)
            return;
        root.today.pending = id;
        root.today.pending_top = false;
        root.today.placing = true;
        root.today.forceActiveFocus(Qt.OtherFocusReason);
    }

    // Reads the dialog layers' types in the background; they are made when it is done.
    function read_dialogs() {
        root.dialogs_read = Qt.createComponent("DialogLayers.qml", Component.Asynchronous, root);
        if (root.dialogs_read.status !== Component.Loading)
            root.dialogs_wanted = true;
    }

    // Latched, not bound: whether the update layer is shown must not feed back into its own condition.
    function follow_update() {
        if (Updater.state === 0)
            root.update_shown = false;
        else if (!root.layer_open)
            root.update_shown = true;
    }

    function dismiss_update() {
        Updater.dismiss();
        root.focus_tab();
    }

    // These limits stand in for whatever the pages ask for: a page that needs more room scrolls or is cut
    // off within the content area, and no page sets a maximum.
    width: 1120
    height: 760
    minimumWidth: root.mobile ? 0 : Math.min(860, root.room.width)
    minimumHeight: root.mobile ? 0 : Math.min(600, root.room.height)
    visible: false
    title: "Brindlow"
    color: Theme.background
    flags: root.frameless ? Qt.Window | Qt.FramelessWindowHint : Qt.Window

    // A window not shown yet opens within the room it is given; a shown one keeps the size it has.
    onRoomChanged: {
        if (root.visible)
            return;
        root.width = Math.min(1120, root.room.width);
        root.height = Math.min(760, root.room.height);
    }
    onMobileChanged: root.update_compact()
    onTabChanged: {
        root.visit();
        root.fade_in();
        if (!root.editing_goal)
            root.focus_tab();
    }
    onThemeChanged: root.apply_theme()
    onWidthChanged: root.update_compact()
    onRunningChanged: {
        if (Store.running)
            root.tab = 1;
    }
    onLayer_openChanged: root.follow_update()
    onDialog_askedChanged: {
        if (root.dialog_asked)
            root.dialogs_wanted = true;
    }

    Component.onCompleted: {
        root.apply_theme();
        if (Store.running)
            root.tab = 1;
        root.follow_update();
    }

    Connections {
        target: Updater

        function onState_changed() {
            root.follow_update();
        }
    }

    // The first frame: swapped on the render thread, handled here.
    Connections {
        target: root
        enabled: root.dialogs_read === null && !root.dialogs_wanted

        function onFrameSwapped() {
            root.read_dialogs();
        }
    }

    Connections {
        target: root.dialogs_read

        function onStatusChanged() {
            root.dialogs_wanted = true;
        }
    }

    Timer {
        id: picture_timer

        interval: 0
        onTriggered: root.picture_page()
    }

    // A page, created on its first visit and kept from then on.
    // The first page is created once the event loop runs, after the core's first refresh: a running
    // clock opens the Focus page, and Today is then created only when it is visited.
    Timer {
        interval: 0
        running: true
        onTriggered: root.first_visit()
    }

    component Page: Item {
        id: fade

        required property int number
        property Component component: null
        // A page given by its file instead is read on its first visit.
        property string file: ""
        property bool visited: false
        readonly property Item page: host.item as Item

        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        opacity: root.tab === fade.number ? 1 : 0

        Item {
            anchors.fill: parent
            visible: root.tab === fade.number
            // Not drawn while its picture fades in, but reached by the pointer and the keys as it would be.
            opacity: root.fading === fade.number && !root.picturing ? 0 : 1

            Loader {
                id: host

                anchors.fill: parent
                active: fade.visited
                sourceComponent: fade.component

                Component.onCompleted: {
                    if (fade.file !== "")
                        host.source = Qt.resolvedUrl(fade.file);
                }
            }
        }
    }

    Item {
        id: body

        anchors.fill: parent

        // The numbered commands, after the focused element had its turn.
        Keys.onPressed: event => {
            if (root.dispatch(event.key, event.modifiers))
                event.accepted = true;
        }

        Column {
            id: main_column

            anchors.fill: parent

            WindowHeader {
                id: header

                width: root.width
                height: 52
                tab: root.tab
                titles: root.tab_titles
                mobile: root.mobile
                compact: root.compact
                onTab_chosen: index => root.tab = index
                onSync_clicked: root.open_settings(0)
                onAdd_clicked: root.add_task()
                onMenu_clicked: root.showing_menu = !root.showing_menu
            }

            UnsavedLine {
                id: unsaved_line

                width: root.width
            }

            // Made only while the close waits for the sync server.
            Loader {
                id: sync_wait_line

                width: root.width
                active: Account.close_waits
                sourceComponent: SyncWaitLine {}
            }

            Item {
                id: content

                width: root.width
                height: main_column.height - 52 - unsaved_line.height - sync_wait_line.height - (root.compact ? 60 : 0)

                Page {
                    id: focus_fade

                    number: 1
                    component: FocusView {
                        onAdd_task: root.add_task()
                        onFinished: {
                            Store.show_day(0);
                            root.tab = 0;
                        }
                    }
                }

                Page {
                    id: today_fade

                    number: 0
                    component: TodayView {
                        onAdd_task: root.add_task()
                        onComplete_task: task => {
                            root.task = task;
                            root.completing = true;
                        }
                        onEdit_draft: draft => root.edit_draft(draft)
                        onStart_focus: {
                            Store.toggle();
                            root.tab = 1;
                        }
                    }
                }

                Page {
                    id: statistics_fade

                    number: 2
                    file: "StatisticsView.qml"
                }

                Page {
                    id: plan_fade

                    number: 3
                    file: "PlanView.qml"
                }

                Page {
                    id: goals_fade

                    number: 4
                    file: "GoalsView.qml"
                }

                // The page that fades in, as a picture over the background.
                PageSnapshot {
                    id: snapshot

                    objectName: "page_snapshot"
                    anchors.fill: parent
                    visible: root.fading >= 0
                    shown: root.faded

                    onTaken_changed: root.picture_taken()
                    // The window's size or scale changed, or its frame could not be read: the page is shown at once.
                    onLost: root.end_fade()
                }

                NumberAnimation {
                    id: page_fade

                    objectName: "page_fade"
                    target: root
                    property: "faded"
                    from: 0
                    to: 1
                    duration: Theme.duration(180)
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]

                    onFinished: root.end_fade()
                }

                Connections {
                    target: root.plan

                    function onEdit_draft(draft: var) {
                        root.edit_draft(draft);
                    }

                    function onAdd_goal() {
                        root.start_goal();
                    }
                }

                Connections {
                    target: root.goals

                    function onEdit_goal(goal: var) {
                        root.goal = goal;
                        root.editing_goal = true;
                    }
                }
            }

            Loader {
                active: root.compact
                width: root.width
                height: 60

                sourceComponent: PageTabBar {
                    tab: root.tab
                    covered: root.showing_settings
                    labels: root.tab_titles
                    onSelected: index => {
                        root.showing_settings = false;
                        root.tab = index;
                        root.focus_tab();
                    }
                }
            }
        }

        // The action menu: a click beside it closes it; a chosen command runs after it closed.
        Loader {
            objectName: "menu_layer"
            active: root.showing_menu
            anchors.fill: parent
            opacity: root.picturing ? 0 : 1

            sourceComponent: Item {
                id: menu_layer

                function close_menu() {
                    root.showing_menu = false;
                    root.focus_tab();
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onClicked: menu_layer.close_menu()
                    onWheel: wheel => wheel.accepted = true
                }

                ActionMenu {
                    id: action_menu

                    objectName: "action_menu"
                    x: 12
                    y: 48
                    width: Math.min(menu_layer.width - 24, 360)
                    height: Math.min(action_menu.implicitHeight, menu_layer.height - 48 - 12)
                    sections: root.sections
                    count: 23
                    available: n => root.available_when(n, root.idle_beside_menu)
                    label: n => root.label(n)
                    keys: n => root.keys(n)
                    return_key: n => n === 15 || n === 16
                    onRun: n => {
                        menu_layer.close_menu();
                        root.run(n);
                    }
                    onClose: menu_layer.close_menu()

                    Component.onCompleted: action_menu.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
        }

        // The dialog layers, above the menu's. Reading their types would delay the first frame, so they are read
        // after it; a dialog asked for before they are there makes them at once, with the key that asked for it.
        Loader {
            id: dialog_layers

            objectName: "dialog_layers"
            active: root.dialogs_wanted
            anchors.fill: parent
            opacity: root.picturing ? 0 : 1

            Component.onCompleted: dialog_layers.setSource(Qt.resolvedUrl("DialogLayers.qml"), { window: root })
        }
    }

    ResizeEdges {
        anchors.fill: parent
        border: root.resize_border
        window: root
    }
}
