#include "app/src/refresh_cache.h"

#include "app/src/statistics.h"

#include <utility>
#include <vector>

namespace refresh {

namespace {

using database::Query;
using database::Result;
using database::Row;
using database::value_of;

// Only the columns the window keeps; a row whose values cannot be read is left out, as the views leave it out.
struct Read {
    std::string id;
    std::string task_id;
    Window::Entry entry;
    bool deleted = false;
    bool readable = false; // the id was read, the other columns were not
};

std::optional<Read> read_entry(Row& row, const date::time_zone* tz, bool with_deleted) {
    auto id = row.text();
    if (!id)
        return std::nullopt;
    Read read { std::move(*id) };
    auto task_id = row.text();
    auto started = row.timestamp();
    auto ended = row.optional_timestamp();
    auto deleted = with_deleted ? row.boolean() : database::Result<bool>(false);
    if (!task_id || !started || !ended || !deleted)
        return read;
    read.task_id = std::move(*task_id);
    read.entry = Window::Entry { 0, *started, *ended, statistics::local_day(*started, tz) };
    read.deleted = *deleted;
    read.readable = true;
    return read;
}

} // namespace

std::uint32_t Window::place(const std::string& task_id) {
    const auto [found, added] = places.try_emplace(task_id, static_cast<std::uint32_t>(tasks.size()));
    if (added)
        tasks.push_back(Task { task_id, std::nullopt });
    return found->second;
}

std::optional<std::uint32_t> Window::find(const std::string& task_id) const {
    const auto found = places.find(task_id);
    if (found == places.end())
        return std::nullopt;
    return found->second;
}

void Window::compact() {
    std::vector<std::optional<std::uint32_t>> moved(tasks.size());
    std::vector<Task> kept;
    for (auto& [id, entry] : entries) {
        auto& to = moved[entry.task];
        if (!to) {
            to = static_cast<std::uint32_t>(kept.size());
            kept.push_back(std::move(tasks[entry.task]));
        }
        entry.task = *to;
    }
    tasks = std::move(kept);
    places.clear();
    for (std::uint32_t i = 0; i < tasks.size(); ++i)
        places.emplace(tasks[i].id, i);
}

Window Window::of(shared::Timestamp start, std::span<const models::Entry> entries,
    std::span<const models::Task> tasks, const date::time_zone* tz) {
    Window window;
    window.start = start;
    for (const auto& entry : entries) {
        if (entry.deleted || entry.started_at < start)
            continue;
        const auto task = window.place(entry.task_id);
        window.entries.insert_or_assign(
            entry.id, Entry { task, entry.started_at, entry.ended_at, statistics::local_day(entry.started_at, tz) });
    }
    for (const auto& task : tasks)
        if (const auto found = window.places.find(task.id); found != window.places.end()) {
            auto& goal = window.tasks[found->second].goal_id;
            if (!goal)
                goal = task.goal_id;
        }
    return window;
}

Result<std::shared_ptr<const Window>> Cache::update(
    database::Connection& db, shared::Timestamp start, const date::time_zone* tz, const database::Written& written) {
    const auto full = [&](const std::string& table) {
        const auto* rows = written.table(table);
        return rows && rows->full;
    };
    if (!m_window || tz != m_tz || written.deleted || written.elsewhere || full("entries") || full("tasks")) {
        m_window = std::make_shared<Window>();
        m_window->start = start;
        m_tz = tz;
        if (auto done = read(db, start, std::nullopt); !done)
            return done.error();
        return std::shared_ptr<const Window>(m_window);
    }
    // A window still held by an earlier load is left to it.
    if (m_window.use_count() > 1)
        m_window = std::make_shared<Window>(*m_window);

    auto& window = *m_window;
    if (start < window.start) {
        const auto before = window.start;
        window.start = start;
        if (auto done = read(db, start, before); !done)
            return done.error();
    } else if (start > window.start) {
        window.start = start;
        std::erase_if(window.entries, [&](const auto& item) { return item.second.started_at < start; });
        window.compact();
    }
    if (const auto* rows = written.table("tasks"))
        for (const auto rowid : rows->rows)
            if (auto done = patch_task(db, rowid); !done)
                return done.error();
    if (const auto* rows = written.table("entries"))
        for (const auto rowid : rows->rows)
            if (auto done = patch_entry(db, rowid); !done)
                return done.error();
    return std::shared_ptr<const Window>(m_window);
}

Result<void> Cache::read(database::Connection& db, shared::Timestamp from, std::optional<shared::Timestamp> to) {
    static const Query since { "window_entries_since_query",
        "SELECT entries.id, entries.task_id, entries.started_at, entries.ended_at FROM entries"
        " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?))" };
    static const Query between { "window_entries_between_query",
        "SELECT entries.id, entries.task_id, entries.started_at, entries.ended_at FROM entries"
        " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?) AND (entries.started_at < ?))" };
    std::vector<database::Value> values { value_of(false), value_of(from) };
    if (to)
        values.push_back(value_of(*to));
    auto& window = *m_window;
    std::vector<std::string> unknown;
    auto loaded = db.load(to ? between : since, values, [&](Row& row) -> Result<void> {
        auto read = read_entry(row, m_tz, false);
        if (!read || !read->readable)
            return {};
        const auto known = window.tasks.size();
        read->entry.task = window.place(read->task_id);
        if (read->entry.task >= known)
            unknown.push_back(std::move(read->task_id));
        window.entries.insert_or_assign(std::move(read->id), read->entry);
        return {};
    });
    if (!loaded)
        return loaded.error();

    // The goals of the tasks just named, in one pass over the entries' tasks.
    static const Query goals_since { "window_task_goals_since_query",
        "SELECT tasks.id, tasks.goal_id FROM tasks WHERE (tasks.id IN (SELECT entries.task_id FROM entries"
        " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?))))" };
    static const Query goals_between { "window_task_goals_between_query",
        "SELECT tasks.id, tasks.goal_id FROM tasks WHERE (tasks.id IN (SELECT entries.task_id FROM entries"
        " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?) AND (entries.started_at < ?))))" };
    if (unknown.empty())
        return {};
    return db.load(to ? goals_between : goals_since, values, [&](Row& row) -> Result<void> {
        auto id = row.text();
        auto goal = row.text();
        if (!id || !goal)
            return {};
        if (const auto found = window.places.find(*id); found != window.places.end())
            window.tasks[found->second].goal_id = std::move(*goal);
        return {};
    });
}

Result<void> Cache::add(database::Connection& db, std::string id, const std::string& task_id, Window::Entry entry) {
    auto& window = *m_window;
    const auto known = window.tasks.size();
    entry.task = window.place(task_id);
    if (entry.task >= known) {
        static const Query query { "window_task_goal_query", "SELECT tasks.goal_id FROM tasks WHERE (tasks.id = ?)" };
        std::optional<std::string> goal;
        auto loaded = db.load(query, { value_of(task_id) }, [&](Row& row) -> Result<void> {
            if (auto text = row.text())
                goal = std::move(*text);
            return {};
        });
        if (!loaded)
            return loaded.error();
        window.tasks[entry.task].goal_id = std::move(goal);
    }
    window.entries.insert_or_assign(std::move(id), entry);
    return {};
}

Result<void> Cache::patch_entry(database::Connection& db, std::int64_t rowid) {
    static const Query query { "window_entry_query",
        "SELECT entries.id, entries.task_id, entries.started_at, entries.ended_at, entries.deleted FROM entries"
        " WHERE (entries.rowid = ?)" };
    std::optional<Read> found;
    auto loaded = db.load(query, { value_of(rowid) }, [&](Row& row) -> Result<void> {
        found = read_entry(row, m_tz, true);
        return {};
    });
    if (!loaded)
        return loaded.error();
    // A rowid written and gone again (a replaced row) was reported again under its new rowid.
    if (!found)
        return {};
    if (!found->readable || found->deleted || found->entry.started_at < m_window->start) {
        m_window->entries.erase(found->id);
        return {};
    }
    return add(db, std::move(found->id), found->task_id, found->entry);
}

Result<void> Cache::patch_task(database::Connection& db, std::int64_t rowid) {
    static const Query query { "window_task_query",
        "SELECT tasks.id, tasks.goal_id FROM tasks WHERE (tasks.rowid = ?)" };
    return db.load(query, { value_of(rowid) }, [&](Row& row) -> Result<void> {
        auto id = row.text();
        auto goal = row.text();
        if (!id || !goal)
            return {};
        if (const auto found = m_window->places.find(*id); found != m_window->places.end())
            m_window->tasks[found->second].goal_id = std::move(*goal);
        return {};
    });
}

} // namespace refresh
