#pragma once

// The time entries a refresh counts, kept between refreshes: reading a year of entries on every change cost more
// than a frame, while a change touches a handful of rows that the connection reports.

#include "app/src/database/result.h"
#include "app/src/database/sqlite.h"
#include "app/src/models/entry.h"
#include "app/src/models/task.h"
#include "shared/values.h"

#include <QString>

#include <cstdint>
#include <date/tz.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace refresh {

// The entries not deleted that started at or after `start`, reduced to what the statistics and the minutes of the
// tasks count, and the goal of each of their tasks once `goals` is set. An entry names its task by its place in
// `tasks`, so that a refresh counts the year's entries without looking up a task id for each.
struct Window {
    struct Entry {
        std::uint32_t task = 0; // index into `tasks`
        shared::Timestamp started_at {};
        std::optional<shared::Timestamp> ended_at;
        std::int32_t day = 0; // the local date of the start, days since 1970-01-01
    };
    struct Task {
        std::string id;
        std::optional<std::string> goal_id; // none when no such task is stored, or while `goals` is unset
    };

    // The entries side by side, for the passes of every refresh over all of them, and their places by id.
    class Entries {
    public:
        auto begin() const { return m_values.begin(); }
        auto end() const { return m_values.end(); }
        auto begin() { return m_values.begin(); }
        auto end() { return m_values.end(); }
        std::size_t size() const { return m_values.size(); }
        void insert_or_assign(std::string id, const Entry& entry);
        void erase(const std::string& id);
        // Drops the entries that started before `start`.
        void erase_before(shared::Timestamp start);

    private:
        void erase_at(std::size_t at);

        std::vector<Entry> m_values;
        std::vector<std::string> m_ids; // beside m_values
        std::unordered_map<std::string, std::uint32_t> m_places;
    };

    shared::Timestamp start {};
    // The tasks' goals are read and kept up to date.
    bool goals = false;
    Entries entries;
    // Every task an entry names (and perhaps some that no entry names any more), and their places by id.
    std::vector<Task> tasks;
    std::unordered_map<std::string, std::uint32_t> places;

    // The place of a task id, added (without a goal) when it is new.
    std::uint32_t place(const std::string& task_id);
    // The place of a task id; none when no entry of the window names it.
    std::optional<std::uint32_t> find(const std::string& task_id) const;
    // Drops the tasks that no entry names.
    void compact();

    // From the loaded rows: `entries` started at or after `start`, `tasks` every stored task.
    static Window of(shared::Timestamp start, std::span<const models::Entry> entries,
        std::span<const models::Task> tasks, const date::time_zone* tz);
};

// A Window kept from one refresh to the next. Read whole at first, after a change of zone, a deleted row, a
// commit of another connection or a write too large to follow row by row; otherwise moved to the new start and
// patched from the rows the connection wrote since the last refresh. The tasks' goals are looked up only from
// the first update that wants them on (one lookup by id per task, scattered over the table).
class Cache {
public:
    database::Result<std::shared_ptr<const Window>> update(database::Connection& db, shared::Timestamp start,
        const date::time_zone* tz, const database::Written& written, bool goals);

    // Long descriptions as the views take them, kept by task id with the rowid they were read from. While no
    // write touches that row, a load does not read the text again (`kept_rows` lists the rows to skip); a text
    // read again that equals the kept one (a row written for its position) is not converted again. `update`
    // forgets the rowids of the rows written (all of them when it cannot tell which rows were written).
    std::vector<std::int64_t> kept_rows() const;
    // The kept text of a row whose text a load left out; none when no text is kept for it.
    const QString* kept_text(std::int64_t rowid);
    // A task's long description as a load read it from `rowid`.
    struct ReadText {
        std::string task_id;
        std::int64_t rowid = 0;
        std::string text;
    };
    // The views' texts of tasks' long descriptions, in the order read, kept for the next load; each read text is
    // emptied once taken. Much to convert (a start on many long descriptions) is converted on several threads.
    std::vector<QString> take_texts(std::vector<ReadText>& read);
    // After a load: the texts it did not ask for are dropped.
    void sweep_texts();
    // A task's new text, converted where a ticked box was shown: the next load that reads this very text takes
    // the conversion instead of making it again.
    void seed(const std::string& task_id, QString converted);

    // Task ids that no stored row had when they were looked up, such as those of the routine tasks of coming days,
    // until a task row is written under one (`update` forgets them then).
    bool absent(const std::string& task_id) const { return m_absent.contains(task_id); }
    void note_absent(std::string task_id);

private:
    database::Result<void> read(database::Connection& db, shared::Timestamp from, std::optional<shared::Timestamp> to);
    database::Result<void> read_goals(
        database::Connection& db, shared::Timestamp from, std::optional<shared::Timestamp> to);
    database::Result<void> patch_entry(database::Connection& db, std::int64_t rowid);
    database::Result<void> patch_task(database::Connection& db, std::int64_t rowid);
    database::Result<void> add(
        database::Connection& db, std::string id, const std::string& task_id, Window::Entry entry);

    std::shared_ptr<Window> m_window;
    const date::time_zone* m_tz = nullptr;
    std::unordered_set<std::string> m_absent;
    struct Text {
        std::optional<std::int64_t> rowid; // the row holds the text while set
        QString converted;
        bool asked = false;
    };
    std::unordered_map<std::string, Text> m_texts;
};

} // namespace refresh
