#pragma once

#include "app/src/database/file.h"
#include "app/src/database/location.h"
#include "shared/values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widget {

// One of today's tasks as the home-screen widget shows it.
struct Task {
    std::string title;
    std::optional<std::string> color; // the goal's colour text as stored; none when the goal is gone
    bool done = false;
};

// The widget file beside the database: the database path with its last component replaced by "widget.json",
// or with "widget.json" appended when the path has no last component (root, "." or "..").
std::string path_for(std::string_view db_path);

// The exact bytes of the widget file: compact JSON {"day":"YYYY-MM-DD","tasks":[{"title","color","done"}…]}.
std::string bytes(shared::Day today, const std::vector<Task>& tasks);

// Writer of "widget.json"; rewrites it and asks the widget to reload only when the bytes change.
class Widget {
public:
    explicit Widget(std::string path);

    // Writes today's tasks when they differ from the bytes last written. A failed write is logged and retried
    // at the next call: the file is an optional side product and must not end the planner.
    void show(shared::Day today, const std::vector<Task>& tasks);

    // Forgets the bytes last written, so that the next call writes the file again.
    void forget() { last_.clear(); }
    // Removes the file last written where it still stands in `folder`, the folder of the path held (never one another
    // hand put there), and forgets it.
    void remove(const database::Folder& folder);

    const std::string& path() const { return path_; }
    const std::string& last() const { return last_; }

private:
    std::string path_;
    std::string last_;
    std::string failure_; // the error last logged, so a lasting failure is reported once
    std::optional<database::Identity> written_; // the file last put at the path
};

} // namespace widget
