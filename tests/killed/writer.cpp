// The program as the kill test drives it: the App on the given database, signed in to the server stored in
// it, edits a task after another as fast as it can and names each action on standard output once its
// transaction has committed, until it is killed.
//
//   killed_writer DATABASE GOAL_ID
//
// Lines: "ready", then "added ID TITLE", "edited ID TITLE", "removed ID" and, once the first sync's merge has
// committed, "merged".

#include "app/src/app.h"
#include "app/src/app_window.h"
#include "ui/account.h"
#include "ui/records.h"
#include "ui/store.h"

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(BrindlowPlugin)

namespace {

// One write straight to the pipe: the line is the parent's once it returns, whenever the kill comes.
void report(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            std::_Exit(3);
        done += std::size_t(written);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: killed_writer DATABASE GOAL_ID\n");
        return 2;
    }
    QApplication application(argc, argv);
    QString error;
    auto window = AppWindow::make(&error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    auto app = App::start(*window, argv[1]);
    const QString goal = QString::fromUtf8(argv[2]);
    auto& store = window->store();

    QObject::connect(&window->account(), &ui::Account::sync_state_changed, [&window] {
        static bool merged = false;
        if (window->account().sync_state() == 2 && !merged) {
            merged = true;
            report("merged");
        }
    });

    // Each task is added, renamed and deleted in three actions of their own, so that today's list stays short.
    int step = 0;
    ui::Task task;
    task.goal_id = goal;
    const QString run = QString::number(::getpid());
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&] {
        switch (step++ % 3) {
        case 0:
            task.title = run + "-" + QString::number(step / 3);
            task.id = store.add(task, 0, false);
            report("added " + task.id.toStdString() + " " + task.title.toStdString());
            break;
        case 1:
            task.title += " edited";
            store.edit(task, 0);
            report("edited " + task.id.toStdString() + " " + task.title.toStdString());
            break;
        default:
            store.remove(task.id);
            report("removed " + task.id.toStdString());
        }
    });
    edits.start(0);
    report("ready");
    return window->run_loop();
}
