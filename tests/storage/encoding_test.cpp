/*
 * Pins down how values are written to and read from SQLite, and what happens to those that do not
 * read. The first tests call the text functions for timestamps and dates directly; the later ones
 * put odd values into a `Database` with raw SQL and read them back. A value that does not read
 * becomes an `Error` with a message: `from_row` hands it to its caller, while the list queries
 * skip the row and name it on standard error. The last tests cover parameter counts and
 * transactions.
 */
#include "app/src/database/statements.h"
#include "storage.h"

#include <chrono>

using namespace storage_test;
using namespace std::chrono_literals;

namespace {

TEST(Encoding, TimestampIsWrittenWithTheFewestFractionDigits) {
    const auto base = shared::Timestamp(date::sys_days(day(2026, 11, 23)).time_since_epoch()) + 15h;
    struct Case {
        std::chrono::nanoseconds fraction;
        const char* text;
    };
    // The fraction takes 0, 3, 6 or 9 digits, the fewest that lose nothing: 250 ms is written
    // .250, not .25, and 1 ns needs all nine. Each text must also read back to the same time.
    const Case cases[] = {
        { 0ns, "2026-11-23 15:00:00" },
        { 250ms, "2026-11-23 15:00:00.250" },
        { 250001us, "2026-11-23 15:00:00.250001" },
        { 250000001ns, "2026-11-23 15:00:00.250000001" },
        { 1ns, "2026-11-23 15:00:00.000000001" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(database::timestamp_text(base + c.fraction), c.text);
        EXPECT_EQ(ok(database::parse_timestamp(c.text)), base + c.fraction);
    }
    EXPECT_EQ(database::timestamp_text(shared::Timestamp {}), "1970-01-01 00:00:00");
    // Before 1970 the seconds round down, not towards zero: half a second before the epoch is
    // second 59 of the day before plus .500.
    EXPECT_EQ(database::timestamp_text(shared::Timestamp {} - 500ms), "1969-12-31 23:59:59.500");
}

TEST(Encoding, TimestampReadingIsLenient) {
    const auto at_15 = at("2026-11-23 15:00:00");
    struct Case {
        const char* text;
        shared::Timestamp expected;
    };
    // The separator may be a T or a space, seconds may be missing, and a tenth fraction digit is
    // accepted without effect. A bare number is a Julian day, which begins at noon, so 2440588 is
    // twelve hours after the midnight at 2440587.5.
    const Case cases[] = {
        { "2026-11-23T15:00:00Z", at_15 },
        { "2026-11-23 15:00", at_15 },
        { "2026-11-23T15:00", at_15 },
        { "2026-11-23 15:00Z", at_15 },
        { "2026-11-23 15:00:00+02:00", at_15 }, // the offset is ignored, not applied
        { "2026-11-23T15:00:00.5-05:30", at_15 + 500ms },
        { "2026-11-23 15:00:00.1234567891", at_15 + 123456789ns },
        { "2440587.5", shared::Timestamp {} }, // Julian day of the Unix epoch
        { "2440588", shared::Timestamp {} + 12h },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ok(database::parse_timestamp(c.text)), c.expected);
    }
}

TEST(Encoding, UnreadableTimestampIsAnError) {
    // Where the leniency ends: a time needs at least hours and minutes, a point needs digits after
    // it, and the day must exist in the calendar. 1e300 and nan are numbers to a floating-point
    // parser, but no Julian day in range, so they must fail as well.
    for (const char* text :
        { "", "2026-11-23", "2026-11-23 15", "2026-11-23 25:00:00", "2026-02-30 10:00:00", "2026-11-23 15:00:00 ",
            "2026-11-23 15:00:00.", "2026-11-23 15:00:00Q", "yesterday", "10000-01-01 00:00:00", "1e300", "nan" }) {
        SCOPED_TRACE(text);
        auto time = database::parse_timestamp(text);
        ASSERT_FALSE(time);
        EXPECT_EQ(time.error().message, std::string("Invalid datetime ") + text);
    }
}

// The same years as the wire reader's, every four-digit one: what one accepts the other stores and reads back.
TEST(Encoding, ReadsOnlyRepresentableDaysAndTimes) {
    const auto first = shared::Timestamp(date::sys_days(day(0, 1, 1)));
    // The last time that is still accepted, one nanosecond before year 10000.
    const auto last = shared::Timestamp(date::sys_days(day(10000, 1, 1))) - 1ns;
    struct Case {
        const char* text;
        std::optional<shared::Timestamp> time;
    };
    // The Julian bounds match the text ones: 1721059.4999 is 0.0001 day, or 8.64 seconds, before
    // year 0 begins, and 5373484.5 is exactly the midnight that begins year 10000. The time in
    // 1677 is one nanosecond earlier than a signed 64-bit nanosecond count can hold, so it fails
    // if the count is ever narrowed to that.
    const Case cases[] = {
        { "0000-01-01 00:00:00", first },
        { "9999-12-31 23:59:59.999999999", last },
        { "9999-12-31T23:59:59.999999999+14:00", last }, // the offset is ignored
        { "1677-09-21 00:12:43.145224191",
            shared::Timestamp(date::sys_days(day(1677, 9, 21))) + 12min + 43s
                + 145'224'191ns }, // beyond nanoseconds since 1970 in 64 bits
        { "10000-01-01 00:00:00", std::nullopt },
        { "1721059.5", first }, // Julian days
        { "1721059.4999", std::nullopt },
        { "5373484.5", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto time = database::parse_timestamp(c.text);
        // An error is turned into none, so that accepted and refused texts compare in the same
        // way.
        EXPECT_EQ(time ? std::optional(*time) : std::nullopt, c.time);
    }
    EXPECT_EQ(database::timestamp_text(first), "0000-01-01 00:00:00");
    EXPECT_EQ(database::timestamp_text(last), "9999-12-31 23:59:59.999999999");
    EXPECT_TRUE(database::parse_date("0000-01-01"));
    EXPECT_TRUE(database::parse_date("9999-12-31"));
    EXPECT_FALSE(database::parse_date("10000-01-01"));
}

TEST(Encoding, DateReadsOnlyItsOneForm) {
    EXPECT_EQ(ok(database::parse_date("2026-12-12")), day(2026, 12, 12));
    // Unlike timestamps, dates get no leniency: a time after the day or a month without its
    // leading zero is refused.
    for (const char* text : { "2026-12-12 00:00:00", "2026-2-1", "2026-02-30", "" }) {
        SCOPED_TRACE(text);
        auto read = database::parse_date(text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message, std::string("Invalid date ") + text);
    }
}

// Stored values that a careful writer never produces still read without harm.
TEST(Encoding, ColumnsDecodeByDeclaredType) {
    Database d;
    // SQLite keeps integers of up to 64 bits whatever size the column declares, so numbers too
    // large for the fields get into the row and the decoder has to narrow them.
    d.run("INSERT INTO routines (id, goal_id, title, weekday, variants, next_variant, position, updated_at, deleted,"
          " dirty, repeat, weekdays, day) VALUES ('"
        + uuid_of("r") + "', '" + uuid_of("g")
        + "', 't', 65539, '',"
          " 4294967297, 0, '2026-11-23T15:00:00Z', 2, 0, -1, 70000, NULL)");
    auto routine = ok(database::required(database::statements::routine_query(d.db, uuid_of("r"))));
    // Only the low bits remain and nothing is refused: 65539 is 65536 + 3, and 4294967297 is 2^32
    // + 1.
    EXPECT_EQ(routine.weekday, 3); // SMALLINT cut to 16 bits
    EXPECT_EQ(routine.next_variant, 1); // INTEGER read as 32 bits
    EXPECT_TRUE(routine.deleted); // BOOLEAN 2 is true
    EXPECT_FALSE(routine.dirty);
    EXPECT_EQ(routine.repeat, -1);
    // 70000 - 65536 = 4464, which fits 16 bits.
    EXPECT_EQ(routine.weekdays, static_cast<std::int16_t>(70000));
    EXPECT_EQ(routine.updated_at, at("2026-11-23 15:00:00"));
    EXPECT_FALSE(routine.day);
}

// A row that does not decode is left out of what a statement gives, and named once on standard error.
TEST(Encoding, UnreadableRowsAreLeftOutAndNamedOnce) {
    Database d;
    const auto a = uuid_of("a"), b = uuid_of("b"), c = uuid_of("c"), t = uuid_of("t");
    // Only the first row decodes. The second has an unreadable start, the third an unreadable task
    // id and a later start than the first.
    d.run("INSERT INTO entries VALUES ('" + a + "', '" + t
        + "', '2026-11-23 10:00:00', NULL, '2026-11-23 10:00:00', 0, 1)");
    d.run("INSERT INTO entries VALUES ('" + b + "', '" + t + "', 'soon', NULL, '2026-11-23 10:00:00', 0, 1)");
    d.run("INSERT INTO entries VALUES ('" + c
        + "', 'no task', '2026-11-23 11:00:00', NULL, '2026-11-23 10:00:00', 0, 1)");
    testing::internal::CaptureStderr();
    // The second pass meets the same bad rows again, so the captured text shows that each is named
    // once and not once for every read.
    for (int i = 0; i < 2; ++i) {
        auto entries = ok(database::statements::dirty_entries_query(d.db));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].id, a);
        // The latest running entry does not decode: the one before it runs.
        EXPECT_EQ(ok(database::manager::entries::running(d.db))->id, a);
        // The third row has another task id, so only the first two match here, and the second is
        // skipped.
        EXPECT_EQ(ok(database::statements::task_entries_query(d.db, t)).size(), 1u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Skipped unreadable entries row " + b
            + ": Invalid datetime soon\n"
              "Skipped unreadable entries row "
            + c + ": Invalid UUID no task\n");

    // Hostile bytes are named safely and cut short.
    d.run("INSERT INTO goals VALUES (x'1b5b326a0aff', 'n', '#000000', 0, 0, '2026-11-23 10:00:00', 0, 1, '')");
    // Longer than the limit of 200 characters, so that both the id and the message are cut.
    d.run("INSERT INTO goals VALUES ('" + std::string(300, 'x')
        + "', 'n', '#000000', 0, 0, '2026-11-23 10:00:00', 0, 1, '')");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ok(database::statements::goals_query(d.db)).empty());
    // Bytes that do not print are written as \x and two digits, so an escape cannot act on the
    // terminal and a line feed cannot break the line. Id and message are cut separately, each to
    // 200 characters: "Invalid UUID " takes 13, which leaves 187 of the id.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Skipped unreadable goals row \\x1b[2j\\x0a\\xff: Invalid UUID \\x1b[2j\\x0a\\xff\n"
        "Skipped unreadable goals row "
            + std::string(200, 'x') + "...: Invalid UUID " + std::string(187, 'x') + "...\n");
}

// The decoder itself reports the first column that does not read.
TEST(Encoding, DecodingNamesTheFirstProblem) {
    Database d;
    struct Case {
        const char* columns;
        const char* error;
    };
    const std::string id = "'" + uuid_of("g") + "'";
    // Each text takes the place of `deleted`, the eighth column. The NULL case needs the alias
    // because its message names the column, while the others quote the value. 1.5 is refused, not
    // cut to 1.
    const Case cases[] = {
        { "NULL AS deleted", "Unexpected NULL in column deleted" },
        { "'yes'", "Invalid integer yes" },
        { "1.5", "Invalid integer 1.5" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const database::Query query { "goal_row",
            "SELECT " + id + ", 'n', '', '#000000', 0, 0, '2026-11-23 10:00:00', " + c.columns + ", 0",
            database::Cache::none };
        std::optional<database::Error> error;
        // The callback keeps the decoding error outside and returns success, so the load itself
        // does not fail. If no row came, `error` would stay empty and the assertion below would
        // catch it.
        ok(d.db.load(query, {}, [&](database::Row& row) -> database::Result<void> {
            auto decoded = database::from_row<models::Goal>(row);
            if (!decoded)
                error = decoded.error();
            return {};
        }));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, c.error);
    }
}

TEST(Encoding, ParameterCountMustMatch) {
    Database d;
    const database::Query query { "two", "SELECT ?, ?", database::Cache::none };
    // SQLite treats a parameter that was never bound as NULL, so without this check the statement
    // would run with a value nobody gave.
    auto run = d.db.execute(query, { database::value_of(true) });
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().message, "Wrong number of parameters: the statement has 2, 1 given");
}

TEST(Encoding, TransactionRollsBackOnError) {
    Database d;
    auto failed = database::transaction(d.db, [](database::Connection& db) -> database::Result<void> {
        // A failed write returns its own error, so getting "stop" below proves that the write had
        // succeeded and there was something to roll back.
        if (auto written = database::statements::preference_replace(db, "theme", "2"); !written)
            return written.error();
        return database::Error { "stop" };
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "stop");
    EXPECT_EQ(ok(database::statements::preference_query(d.db, "theme")), std::nullopt);

    // The same write without an error is committed, and the callback's result type passes through
    // `transaction`.
    auto kept = database::transaction(d.db, [](database::Connection& db) -> database::Result<std::int64_t> {
        return database::statements::preference_replace(db, "theme", "2");
    });
    ASSERT_TRUE(kept);
    EXPECT_EQ(ok(database::statements::preference_query(d.db, "theme")), "2");
}

} // namespace
