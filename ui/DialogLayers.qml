import QtQuick
import Brindlow

// qmllint disable unqualified
// Qt 6.4: a Loader cannot build a bound inline component, so the layers built here reach the outer id.

// The six dialog layers over the main window's body, bottom to top, each built while the window's flag holds. The
// window loads them after its first frame.
Item {
    id: layers

    required property AppWindow window

    Loader {
        objectName: "adding_layer"
        active: layers.window.adding
        anchors.fill: parent

        sourceComponent: DialogLayer {
            id: adding_layer

            sheet: (adding_layer.dialog as QuickAdd)?.sheet ?? null
            // Follows the shown day until the quick add chooses its own.
            component: QuickAdd {
                day: Math.max(0, Store.shown_day.offset)
                onClose: layers.window.close_layer("adding")
                onAdded: (task, day) => layers.window.quick_added(task, day)
            }
            dim: false
            dialog_width: Math.min(adding_layer.width - layers.window.margin, 600)
            dialog_height: adding_layer.height
            shown_y: 96
            hidden_y: 88
            onBackdrop_clicked: layers.window.close_layer("adding")
        }
    }

    Loader {
        objectName: "drafting_layer"
        active: layers.window.drafting
        anchors.fill: parent

        sourceComponent: DialogLayer {
            id: drafting_layer

            readonly property bool wide: (drafting_layer.dialog as TaskEditor)?.wide === true

            sheet: (drafting_layer.dialog as TaskEditor)?.sheet ?? null
            component: TaskEditor {
                draft: layers.window.draft
                onClose: layers.window.close_layer("drafting")
            }
            dialog_width: Math.min(drafting_layer.width - layers.window.margin, drafting_layer.wide ? 880 : 560)
            dialog_height: Math.min(drafting_layer.preferred, drafting_layer.height - layers.window.margin)
            shown_y: (drafting_layer.height - drafting_layer.dialog_height) / 2
            hidden_y: drafting_layer.shown_y + 8
            onBackdrop_clicked: layers.window.close_layer("drafting")
        }
    }

    Loader {
        objectName: "completing_layer"
        active: layers.window.completing
        anchors.fill: parent

        sourceComponent: DialogLayer {
            id: completing_layer

            sheet: (completing_layer.dialog as CompleteDialog)?.sheet ?? null
            component: CompleteDialog {
                task: layers.window.task
                onClose: layers.window.close_layer("completing")
            }
            dialog_width: Math.min(completing_layer.width - layers.window.margin, 480)
            dialog_height: completing_layer.preferred
            shown_y: (completing_layer.height - completing_layer.dialog_height) / 2
            hidden_y: completing_layer.shown_y + 8
            onBackdrop_clicked: layers.window.close_layer("completing")
        }
    }

    Loader {
        objectName: "goal_layer"
        active: layers.window.editing_goal
        anchors.fill: parent

        sourceComponent: DialogLayer {
            id: goal_layer

            sheet: (goal_layer.dialog as GoalEditor)?.sheet ?? null
            component: GoalEditor {
                goal: layers.window.goal
                onClose: layers.window.close_layer("editing_goal")
                // A new goal is selected: it is the last active one.
                onSaved: {
                    if (layers.window.goal && layers.window.goal.id === "" && layers.window.goals)
                        layers.window.goals.selected = Store.goal_count - 1;
                }
            }
            dialog_width: Math.min(goal_layer.width - layers.window.margin, 560)
            dialog_height: goal_layer.preferred
            shown_y: (goal_layer.height - goal_layer.dialog_height) / 2
            hidden_y: goal_layer.shown_y + 8
            onBackdrop_clicked: layers.window.close_layer("editing_goal")
        }
    }

    Loader {
        objectName: "settings_layer"
        active: layers.window.showing_settings

        width: layers.width
        height: layers.height - (layers.window.compact ? 60 : 0)

        sourceComponent: DialogLayer {
            id: settings_layer

            sheet: (settings_layer.dialog as SettingsPopup)?.sheet ?? null
            component: SettingsPopup {
                id: popup

                page: layers.window.settings_page
                onClose: layers.window.close_layer("showing_settings")
                onPageChanged: layers.window.settings_page = popup.page
            }
            dialog_width: layers.window.compact ? settings_layer.width : Math.min(settings_layer.width - 64, 820)
            dialog_height: layers.window.compact ? settings_layer.height : Math.min(settings_layer.height - 64, 760)
            shown_y: (settings_layer.height - settings_layer.dialog_height) / 2
            hidden_y: settings_layer.shown_y + 8
            onBackdrop_clicked: layers.window.close_layer("showing_settings")

            // The popup turns its own page too, which ends the binding above: the link holds both ways.
            Binding {
                target: settings_layer.dialog
                property: "page"
                value: layers.window.settings_page
                when: settings_layer.dialog !== null
            }
        }
    }

    Loader {
        objectName: "update_layer"
        active: layers.window.update_shown
        anchors.fill: parent

        sourceComponent: DialogLayer {
            id: update_layer

            sheet: (update_layer.dialog as UpdateDialog)?.sheet ?? null
            component: UpdateDialog {
                onClose: layers.window.dismiss_update()
            }
            dialog_width: Math.min(update_layer.width - layers.window.margin, 480)
            dialog_height: update_layer.preferred
            shown_y: (update_layer.height - update_layer.dialog_height) / 2
            hidden_y: update_layer.shown_y + 8
            onBackdrop_clicked: {
                if (Updater.state === 1 || Updater.state === 4)
                    layers.window.dismiss_update();
            }
        }
    }
}
