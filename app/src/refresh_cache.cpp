#include "app/src/refresh_cache.h"

#include "app/src/database/statements.h"
#include "app/src/statistics.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace refresh {

namespace {

using database::Query;
using database::Result;
using database::Row;
using database::value_of;

// Converting long texts is spread over threads from this much text on, the start's thread among them: a start
// on dozens of long descriptions otherwise spends most of its time converting them one after another.
constexpr std::size_t spread_bytes = 1 << 20;
constexpr unsigned spread_threads = 4;

// Runs `work` for each of 0 … count − 1 on up to `threads` threads, this one among them. A thread that cannot be
// made leaves its share to the others.
void spread(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next = 0;
    const auto run = [&] {
        for (auto i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    // No more threads than cores, nor than items to work on.
    const std::size_t cores = std::max(std::thread::hardware_concurrency(), 1u);
    threads = static_cast<unsigned>(std::min({ std::size_t { threads }, cores, count }));
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    run();
}

// The entry columns in record order, decoded as every reader of entries decodes them.
constexpr const char* entry_select = "SELECT entries.id, entries.task_id, entries.started_at, entries.ended_at,"
                                     " entries.updated_at, entries.deleted, entries.dirty FROM entries";

// Tasks are read without their text: the window needs a task's goal and whether its row decodes as the views
// decode it.
using database::statements::task_select_without_text;

// An entry row as the window keeps it.
struct Read {
    std::string id;
    std::string task_id;
    Window::Entry entry;
    bool deleted = false;
};

// None when the row does not decode: such a row is named once and left out, as the views leave it out.
std::optional<Read> read_entry(database::Connection& db, Row& row, const date::time_zone* tz) {
    auto entry = database::readable<models::Entry>(db, row);
    if (!entry)
        return std::nullopt;
    const Window::Entry kept { 0, entry->started_at, entry->ended_at, statistics::local_day(entry->started_at, tz) };
    return Read { std::move(entry->id), std::move(entry->task_id), kept, entry->deleted };
}

// The values of the queries of entries not deleted that started in [from, to).
std::vector<database::Value> started(shared::Timestamp from, std::optional<shared::Timestamp> to) {
    std::vector<database::Value> values { value_of(false), value_of(from) };
    if (to)
        values.push_back(value_of(*to));
    return values;
}

// A task row's id and goal; no goal when the row does not decode, as the views then know no such task.
std::pair<std::string, std::optional<std::string>> read_goal(database::Connection& db, Row& row) {
    if (auto task = database::readable<models::Task>(db, row))
        return { std::move(task->id), std::move(task->goal_id) };
    return { row.raw_text(0), std::nullopt };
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

void Window::Entries::insert_or_assign(std::string id, const Entry& entry) {
    const auto [found, added] = m_places.try_emplace(id, static_cast<std::uint32_t>(m_values.size()));
    if (!added) {
        m_values[found->second] = entry;
        return;
    }
    m_values.push_back(entry);
    m_ids.push_back(std::move(id));
}

void Window::Entries::erase(const std::string& id) {
    if (const auto found = m_places.find(id); found != m_places.end())
        erase_at(found->second);
}

void Window::Entries::erase_before(shared::Timestamp start) {
    for (std::size_t at = m_values.size(); at-- > 0;)
        if (m_values[at].started_at < start)
            erase_at(at);
}

// The last entry takes the place of the erased one.
void Window::Entries::erase_at(std::size_t at) {
    m_places.erase(m_ids[at]);
    if (at + 1 != m_values.size()) {
        m_values[at] = m_values.back();
        m_ids[at] = std::move(m_ids.back());
        m_places[m_ids[at]] = static_cast<std::uint32_t>(at);
    }
    m_values.pop_back();
    m_ids.pop_back();
}

void Window::compact() {
    std::vector<std::optional<std::uint32_t>> moved(tasks.size());
    std::vector<Task> kept;
    for (auto& entry : entries) {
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

Window Window::of(shared::Timestamp start, std::span<const models::Entry> entries, std::span<const models::Task> tasks,
    const date::time_zone* tz) {
    Window window;
    window.start = start;
    window.goals = true;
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

Result<std::shared_ptr<const Window>> Cache::update(database::Connection& db, shared::Timestamp start,
    const date::time_zone* tz, const database::Written& written, bool goals) {
    const auto full = [&](const std::string& table) {
        const auto* rows = written.table(table);
        return rows && rows->full;
    };
    if (!m_window || tz != m_tz || written.deleted || written.elsewhere || full("entries") || full("tasks")) {
        m_absent.clear();
        for (auto& [id, text] : m_texts)
            text.rowid.reset();
        m_window = std::make_shared<Window>();
        m_window->start = start;
        m_tz = tz;
        if (auto done = read(db, start, std::nullopt); !done)
            return done.error();
    } else {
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
            window.entries.erase_before(start);
            window.compact();
        }
        if (const auto* rows = written.table("tasks"))
            for (const auto rowid : rows->rows) {
                for (auto& [id, text] : m_texts)
                    if (text.rowid == rowid)
                        text.rowid.reset();
                if (auto done = patch_task(db, rowid); !done)
                    return done.error();
            }
        if (const auto* rows = written.table("entries"))
            for (const auto rowid : rows->rows)
                if (auto done = patch_entry(db, rowid); !done)
                    return done.error();
    }
    if (goals && !m_window->goals) {
        for (auto& task : m_window->tasks)
            task.goal_id.reset();
        if (auto done = read_goals(db, m_window->start, std::nullopt); !done)
            return done.error();
        m_window->goals = true;
    }
    return std::shared_ptr<const Window>(m_window);
}

std::vector<std::int64_t> Cache::kept_rows() const {
    std::vector<std::int64_t> rows;
    for (const auto& [id, text] : m_texts)
        if (text.rowid)
            rows.push_back(*text.rowid);
    return rows;
}

const QString* Cache::kept_text(std::int64_t rowid) {
    // A handful of long texts: a search beats an index kept beside them.
    for (auto& [id, text] : m_texts)
        if (text.rowid == rowid) {
            text.asked = true;
            return &text.converted;
        }
    return nullptr;
}

std::vector<QString> Cache::take_texts(std::vector<ReadText>& read) {
    // Looked up first: the threads below then only read the kept texts and write their own result.
    std::vector<Text*> kept;
    kept.reserve(read.size());
    std::size_t bytes = 0;
    for (auto& one : read) {
        kept.push_back(&m_texts[one.task_id]);
        bytes += one.text.size();
    }
    std::vector<QString> taken(read.size());
    spread(read.size(), bytes >= spread_bytes ? spread_threads : 1, [&](std::size_t i) {
        // Compared with the conversion itself rather than with a copy of the bytes kept beside it, which would
        // hold another megabyte for a 1 MB text; bytes that are not UTF-8 are converted again, as their conversion
        // is not theirs alone.
        const QByteArrayView bytes(read[i].text.data(), static_cast<qsizetype>(read[i].text.size()));
        const auto& converted = kept[i]->converted;
        if (converted.isNull() || !bytes.isValidUtf8()
            || QtPrivate::compareStrings(QUtf8StringView(bytes), QStringView(converted)) != 0)
            taken[i] = QString::fromUtf8(bytes);
        else
            taken[i] = converted;
        // Each text goes as soon as it is converted, so the start never holds a long text twice over.
        std::string().swap(read[i].text);
    });
    for (std::size_t i = 0; i < read.size(); ++i) {
        kept[i]->converted = taken[i];
        kept[i]->rowid = read[i].rowid;
        kept[i]->asked = true;
    }
    return taken;
}

void Cache::sweep_texts() {
    std::erase_if(m_texts, [](const auto& item) { return !item.second.asked; });
    for (auto& [id, text] : m_texts)
        text.asked = false;
}

void Cache::seed(const std::string& task_id, QString converted) {
    m_texts.insert_or_assign(task_id, Text { std::nullopt, std::move(converted) });
}

void Cache::note_absent(std::string task_id) {
    // A few days of previews; the ids of days gone by would otherwise pile up in a long run.
    if (m_absent.size() >= 8192)
        m_absent.clear();
    m_absent.insert(std::move(task_id));
}

Result<void> Cache::read(database::Connection& db, shared::Timestamp from, std::optional<shared::Timestamp> to) {
    static const Query since { "window_entries_since_query",
        std::string(entry_select) + " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?))" };
    static const Query between { "window_entries_between_query",
        std::string(entry_select)
            + " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?) AND (entries.started_at < ?))" };
    const auto values = started(from, to);
    auto& window = *m_window;
    bool unknown = false;
    auto loaded = db.load(to ? between : since, values, [&](Row& row) -> Result<void> {
        auto read = read_entry(db, row, m_tz);
        if (!read)
            return {};
        const auto known = window.tasks.size();
        read->entry.task = window.place(read->task_id);
        unknown = unknown || read->entry.task >= known;
        window.entries.insert_or_assign(std::move(read->id), read->entry);
        return {};
    });
    if (!loaded)
        return loaded.error();
    if (!unknown || !window.goals)
        return {};
    return read_goals(db, from, to);
}

// The goals of the tasks that the entries in [from, to) name, in one pass over the entries' tasks.
Result<void> Cache::read_goals(database::Connection& db, shared::Timestamp from, std::optional<shared::Timestamp> to) {
    static const Query goals_since { "window_task_goals_since_query",
        task_select_without_text(" WHERE (tasks.id IN (SELECT entries.task_id FROM entries"
                                 " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?))))") };
    static const Query goals_between { "window_task_goals_between_query",
        task_select_without_text(
            " WHERE (tasks.id IN (SELECT entries.task_id FROM entries"
            " WHERE ((entries.deleted = ?) AND (entries.started_at >= ?) AND (entries.started_at < ?))))") };
    const auto values = started(from, to);
    auto& window = *m_window;
    return db.load(to ? goals_between : goals_since, values, [&](Row& row) -> Result<void> {
        auto [id, goal] = read_goal(db, row);
        if (const auto found = window.places.find(id); found != window.places.end())
            window.tasks[found->second].goal_id = std::move(goal);
        return {};
    });
}

Result<void> Cache::add(database::Connection& db, std::string id, const std::string& task_id, Window::Entry entry) {
    auto& window = *m_window;
    const auto known = window.tasks.size();
    entry.task = window.place(task_id);
    if (window.goals && entry.task >= known) {
        static const Query query { "window_task_goal_query", task_select_without_text(" WHERE (tasks.id = ?)") };
        std::optional<std::string> goal;
        auto loaded = db.load(query, { value_of(task_id) }, [&](Row& row) -> Result<void> {
            goal = read_goal(db, row).second;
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
    static const Query query { "window_entry_query", std::string(entry_select) + " WHERE (entries.rowid = ?)" };
    std::optional<Read> found;
    std::optional<std::string> unreadable;
    auto loaded = db.load(query, { value_of(rowid) }, [&](Row& row) -> Result<void> {
        found = read_entry(db, row, m_tz);
        if (!found)
            unreadable = row.raw_text(0);
        return {};
    });
    if (!loaded)
        return loaded.error();
    if (unreadable) {
        m_window->entries.erase(*unreadable);
        return {};
    }
    // A rowid written and gone again (a replaced row) was reported again under its new rowid.
    if (!found)
        return {};
    if (found->deleted || found->entry.started_at < m_window->start) {
        m_window->entries.erase(found->id);
        return {};
    }
    return add(db, std::move(found->id), found->task_id, found->entry);
}

Result<void> Cache::patch_task(database::Connection& db, std::int64_t rowid) {
    static const Query query { "window_task_query", task_select_without_text(" WHERE (tasks.rowid = ?)") };
    return db.load(query, { value_of(rowid) }, [&](Row& row) -> Result<void> {
        auto [id, goal] = read_goal(db, row);
        m_absent.erase(id);
        if (const auto found = m_window->places.find(id); found != m_window->places.end())
            m_window->tasks[found->second].goal_id = std::move(goal);
        return {};
    });
}

} // namespace refresh
