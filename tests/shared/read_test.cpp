/*
 * Checks which JSON texts from_json accepts, what values it yields and when it must fail, for sync
 * records, sync responses and account replies. A baseline list holds keys with values already
 * encoded as JSON; with and without derive a changed copy, and object joins the list into text for
 * the reader. The outcome is then compared with a record built in C++ or with a plain accept flag.
 * The helpers take their lists by value, so the shared const baselines stay the same for every
 * test. The round trip at the end starts from records instead and feeds the writer's output back
 * in.
 */
#include "shared/json.h"
#include "support.h"

#include <gtest/gtest.h>

namespace shared {
namespace {

using test::at;
using test::on;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Writes the pairs in list order, with no check for repeated keys. Values go in as raw JSON, so a
// text value must bring its own quotes: {"a", "1"} and {"b", "\"x\""} give {"a":1,"b":"x"}. Keys
// are quoted but not escaped. An empty list gives {}.
std::string object(const Fields& fields) {
    std::string text = "{";
    for (const auto& [key, value] : fields) {
        // More than the opening brace means a pair is already there, so commas land only between
        // pairs.
        if (text.size() > 1)
            text += ',';
        text += '"' + key + "\":" + value;
    }
    return text + "}";
}

// Replaces the value of `key`, or appends the pair when the key is not there.
Fields with(Fields fields, const std::string& key, const std::string& value) {
    for (auto& field : fields) {
        // A replaced value keeps its place in the list, so the key order of the text does not
        // change. Since a present key is replaced, this helper cannot produce a duplicate key; a
        // test that wants one has to edit the finished text.
        if (field.first == key) {
            field.second = value;
            return fields;
        }
    }
    fields.emplace_back(key, value);
    return fields;
}

// Works on its own copy and leaves the list as it was when the key is not there.
Fields without(Fields fields, const std::string& key) {
    std::erase_if(fields, [&](const auto& field) { return field.first == key; });
    return fields;
}

// The smallest task that reads: routine_id, description, due, due_early, due_moved and
// completed_at are left out so that reading has to fill them in. A change here needs the same
// change in minimal_task.
const Fields task_fields = {
    { "id", R"("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")" },
    { "goal_id", R"("11111111-2222-4333-8444-555555555555")" },
    { "title", R"("Write")" },
    { "day", R"("2026-11-23")" },
    { "position", "1" },
    { "updated_at", R"("2026-11-23T10:00:00+02:00")" },
    { "deleted", "false" },
};

// The record that task_fields must read as. Members not set here keep the values of a
// default-constructed Task, which are also what absent keys must turn into.
sync::Task minimal_task() {
    sync::Task task;
    // The result is dereferenced unchecked, so the literal has to be a well-formed uuid.
    task.id = *parse_uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
    task.goal_id = *parse_uuid("11111111-2222-4333-8444-555555555555");
    task.title = "Write";
    task.day = on(2026, 11, 23);
    task.position = 1;
    // The text says 10:00 at +02:00, which is 08:00 in UTC.
    task.updated_at = at(2026, 11, 23, 8, 0, 0);
    return task;
}

// The smallest routine that reads. It leaves out repeat, weekdays and day, whose defaults
// RoutineDefaultsAndRanges checks.
const Fields routine_fields = {
    { "id", R"("0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d")" },
    { "goal_id", R"("11111111-2222-4333-8444-555555555555")" },
    { "title", R"("Run")" },
    { "weekday", "2" },
    { "variants", R"(["a","b"])" },
    { "next_variant", "0" },
    { "position", "0" },
    { "updated_at", R"("2026-11-23T08:00:00Z")" },
    { "deleted", "false" },
};

TEST(Read, TaskTakesDefaultsAndNones) {
    std::string error;
    auto task = from_json<sync::Task>(object(task_fields), &error);
    // Stops the test when nothing was read, because the next line dereferences the result.
    ASSERT_TRUE(task) << error;
    EXPECT_EQ(*task, minimal_task());
}

// Each row changes the baseline and names the complete record it must give, so a change that leaks
// into another member fails as well.
TEST(Read, TaskFormsThatAreAccepted) {
    struct Case {
        const char* name;
        std::string json;
        sync::Task expected;
    };
    // Applies a row's change to a fresh minimal task, so the row states only the members that
    // differ. The parameter is generic because each lambda has its own type.
    auto expect = [](auto change) {
        auto task = minimal_task();
        change(task);
        return task;
    };
    // Null is fine for the optional members and equals leaving the key out. Unknown keys may hold
    // any valid JSON, even numbers such as 1e30 that position would refuse. Duplicates count per
    // object: [{"k":1},{"k":1}] holds two objects with one k each, so it passes.
    const Case cases[] = {
        { "optionals null",
            object(with(with(with(task_fields, "routine_id", "null"), "due", "null"), "completed_at", "null")),
            minimal_task() },
        { "optionals present",
            object(with(with(with(task_fields, "routine_id", R"("0A0B0C0D-0E0F-4A1B-9C2D-3E4F5A6B7C8D")"), "due",
                            R"("2026-12-01")"),
                "completed_at", R"("2026-11-23 09:30:00.5z")")),
            expect([](sync::Task& t) {
                // The text has this id in upper case; ids are compared by value, so the case is
                // lost in reading.
                t.routine_id = parse_uuid("0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d");
                t.due = on(2026, 12, 1);
                // The fraction .5 is half a second, thus 500,000,000 ns. The same text also shows
                // that a space may replace the T and that a lower-case z means UTC.
                t.completed_at = at(2026, 11, 23, 9, 30, 0, 500'000'000);
            }) },
        { "flags and description",
            object(with(with(with(task_fields, "description", R"("- [ ] a\nb \u00fc")"), "due_early", "true"),
                "due_moved", "true")),
            expect([](sync::Task& t) {
                t.description = "- [ ] a\nb ü";
                t.due_early = true;
                t.due_moved = true;
            }) },
        { "upper-case id", object(with(task_fields, "id", R"("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")")),
            minimal_task() },
        { "extra keys of every kind",
            object(with(with(with(with(task_fields, "extra", R"({"a":[1,{"b":null}],"a2":{}})"), "list",
                                 "[[],[1e30,-0.5,true]]"),
                            "n", "-1.5e3"),
                "s", R"("x")")),
            minimal_task() },
        { "unknown key given twice at its own level is its own business",
            object(with(task_fields, "extra", R"([{"k":1},{"k":1}])")), minimal_task() },
        { "reverse key order",
            [] {
                // Mirrors the list through its reverse iterators, which shows that members are
                // found by key and not by position.
                Fields reversed(task_fields.rbegin(), task_fields.rend());
                return object(reversed);
            }(),
            minimal_task() },
        { "position limits", object(with(task_fields, "position", "-2147483648")),
            expect([](sync::Task& t) { t.position = std::numeric_limits<std::int32_t>::min(); }) },
        { "minus zero", object(with(task_fields, "position", "-0")), expect([](sync::Task& t) { t.position = 0; }) },
        { "white space around", " \n\t\r" + object(task_fields) + " \r\n\t ", minimal_task() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto task = from_json<sync::Task>(c.json, &error);
        // A failed row ends the whole test, so the rows after it do not run. The trace above tells
        // which row it was.
        ASSERT_TRUE(task) << error << "\n" << c.json;
        EXPECT_EQ(*task, c.expected);
    }
}

// Each row must give no value and also leave a message in the error string.
TEST(Read, TaskFormsThatFail) {
    struct Case {
        const char* name;
        std::string json;
    };
    // Null is refused wherever a member is not optional, even if an absent key would take a
    // default. position takes only integers written without fraction or exponent, so 1.0 and 1e3
    // fail, and 2147483648 is one more than int32 holds. The duplicate is inserted at index 1,
    // right behind the opening brace, with the same value as the original, so equal values are no
    // excuse. The truncated text ends after 40 characters, inside the id: 7 characters come before
    // the uuid, which needs 36 more.
    const Case cases[] = {
        { "null for a defaulted description", object(with(task_fields, "description", "null")) },
        { "null for a defaulted flag", object(with(task_fields, "due_early", "null")) },
        { "null for a required field", object(with(task_fields, "updated_at", "null")) },
        { "renamed key", object(with(without(task_fields, "title"), "Title", R"("Write")")) },
        { "missing required key", object(without(task_fields, "goal_id")) },
        { "duplicate key with the same value", object(task_fields).insert(1, R"("position":1,)") },
        { "duplicate key in a nested unknown object", object(with(task_fields, "x", R"({"a":1,"a":1})")) },
        { "fraction", object(with(task_fields, "position", "2.5")) },
        { "exponent", object(with(task_fields, "position", "1e3")) },
        { "whole number with fraction", object(with(task_fields, "position", "1.0")) },
        { "above int32", object(with(task_fields, "position", "2147483648")) },
        { "below int32", object(with(task_fields, "position", "-2147483649")) },
        { "number as text", object(with(task_fields, "position", R"("1")")) },
        { "bool as number", object(with(task_fields, "deleted", "0")) },
        { "text as number", object(with(task_fields, "title", "5")) },
        { "empty routine_id", object(with(task_fields, "routine_id", R"("")")) },
        { "braced uuid", object(with(task_fields, "id", R"("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}")")) },
        { "invalid day", object(with(task_fields, "day", R"("2026-02-30")")) },
        { "day with time", object(with(task_fields, "due", R"("2026-02-03T00:00:00Z")")) },
        { "timestamp without offset", object(with(task_fields, "updated_at", R"("2026-11-23T10:00:00")")) },
        { "offset of 24 hours", object(with(task_fields, "updated_at", R"("2026-11-23T10:00:00+24:00")")) },
        { "array instead of object", R"(["aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"])" },
        { "trailing junk", object(task_fields) + " x" },
        { "two values", object(task_fields) + object(task_fields) },
        { "trailing comma", object(task_fields).insert(object(task_fields).size() - 1, ",") },
        { "comment", object(task_fields) + " // note" },
        { "invalid UTF-8 in text", object(with(task_fields, "title", "\"\xff\"")) },
        { "lone surrogate escape", object(with(task_fields, "title", R"("\ud800")")) },
        { "truncated", object(task_fields).substr(0, 40) },
        { "empty", "" },
        { "null", "null" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each row, so a message from an earlier row cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(from_json<sync::Task>(c.json, &error)) << c.json;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Read, RoutineDefaultsAndRanges) {
    // The error pointer may be left out when the caller needs only the outcome.
    auto routine = from_json<sync::Routine>(object(routine_fields));
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->repeat, 0);
    EXPECT_EQ(routine->weekdays, 0);
    EXPECT_EQ(routine->day, std::nullopt);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(routine->variants, (std::vector<std::string> { "a", "b" }));

    struct Case {
        const char* name;
        Fields fields;
        bool accepted;
    };
    // The limits are those of 16-bit integers: weekday 32768 is one above the largest int16, and
    // weekdays 65536 is 2 to the power of 16. Values within the type but without a meaning are
    // still read. variants may be empty but must be present, and one element of the wrong type
    // refuses the routine.
    const Case cases[] = {
        { "Sunday", with(routine_fields, "weekday", "6"), true },
        // Any int16 weekday is read: one outside 0..6 is a value that stands for no day.
        { "weekday 7", with(routine_fields, "weekday", "7"), true },
        { "weekday 9", with(routine_fields, "weekday", "9"), true },
        { "weekday -1", with(routine_fields, "weekday", "-1"), true },
        { "smallest weekday", with(routine_fields, "weekday", "-32768"), true },
        { "weekday beyond 16 bits", with(routine_fields, "weekday", "32768"), false },
        // Unknown rules arrive as they are; the rules give them no occurrence.
        { "repeat 9", with(routine_fields, "repeat", "9"), true },
        { "weekdays beyond 16 bits", with(routine_fields, "weekdays", "65536"), false },
        { "weekdays null", with(routine_fields, "weekdays", "null"), false },
        { "no variants", with(routine_fields, "variants", "[]"), true },
        { "variants missing", without(routine_fields, "variants"), false },
        { "variant not text", with(routine_fields, "variants", R"(["a",1])"), false },
        { "variants as text", with(routine_fields, "variants", R"("a")"), false },
        { "anchor day", with(routine_fields, "day", R"("2026-01-31")"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares only whether the routine was read; the values of the accepted rows are not
        // looked at.
        EXPECT_EQ(from_json<sync::Routine>(object(c.fields)).has_value(), c.accepted);
    }
}

// Builds a whole response with one valid goal, task and entry. cursor and routines are raw JSON,
// so a caller can pass numbers that are too large, null or broken records. The goal has no
// description and the entry no ended_at, which lets the caller check those defaults inside a
// nested record.
std::string response(const std::string& cursor, const std::string& routines) {
    Fields goal = { { "id", R"("11111111-2222-4333-8444-555555555555")" }, { "name", R"("G")" },
        { "color", R"("#112233")" }, { "position", "0" }, { "archived", "false" },
        { "updated_at", R"("2026-11-23T08:00:00Z")" }, { "deleted", "false" } };
    Fields entry = { { "id", R"("0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d")" },
        { "task_id", R"("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")" }, { "started_at", R"("2026-11-23T08:00:00Z")" },
        { "updated_at", R"("2026-11-23T08:00:00Z")" }, { "deleted", "false" } };
    Fields changes = { { "goals", "[" + object(goal) + "]" }, { "tasks", "[" + object(task_fields) + "]" },
        { "entries", "[" + object(entry) + "]" }, { "routines", routines } };
    // The text object returns is itself a JSON value, which is why it can serve as the value of
    // another pair.
    return object({ { "cursor", cursor }, { "changes", object(changes) } });
}

TEST(Read, SyncResponse) {
    // The same routine twice, id included: both must arrive, as reading does not merge records.
    const std::string good = "[" + object(routine_fields) + "," + object(routine_fields) + "]";
    auto read = from_json<sync::SyncResponse>(response("-5", good));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cursor, -5);
    EXPECT_EQ(read->changes.goals.size(), 1u);
    EXPECT_EQ(read->changes.goals[0].description, "");
    EXPECT_EQ(read->changes.tasks.size(), 1u);
    EXPECT_EQ(read->changes.entries.size(), 1u);
    EXPECT_EQ(read->changes.entries[0].ended_at, std::nullopt);
    EXPECT_EQ(read->changes.routines.size(), 2u);

    struct Case {
        const char* name;
        std::string json;
        bool accepted;
    };
    // The cursor covers exactly int64. 18446744073709551616 is 2 to the power of 64 and would wrap
    // to 0 in 64-bit arithmetic, so it catches a range check done too late. One unreadable record
    // refuses the whole response instead of being dropped, and each of the four tables must be
    // present, though it may be empty.
    const Case cases[] = {
        { "largest cursor", response("9223372036854775807", good), true },
        { "smallest cursor", response("-9223372036854775808", good), true },
        { "cursor above int64", response("9223372036854775808", good), false },
        { "cursor below int64", response("-9223372036854775809", good), false },
        { "cursor far above", response("18446744073709551616", good), false },
        { "broken last routine",
            response("1", "[" + object(routine_fields) + "," + object(with(routine_fields, "weekday", "2.5")) + "]"),
            false },
        { "routine with weekday 9",
            response("1", "[" + object(routine_fields) + "," + object(with(routine_fields, "weekday", "9")) + "]"),
            true },
        { "routines null", response("1", "null"), false },
        { "table missing", object({ { "cursor", "1" }, { "changes", R"({"goals":[],"tasks":[],"entries":[]})" } }),
            false },
        { "changes missing", object({ { "cursor", "1" } }), false },
        { "empty tables",
            object({ { "cursor", "1" }, { "changes", R"({"goals":[],"tasks":[],"entries":[],"routines":[]})" } }),
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(from_json<sync::SyncResponse>(c.json).has_value(), c.accepted);
    }
}

TEST(Read, Sessions) {
    using Sessions = std::vector<auth::Session>;
    // An empty list is a successful read and must stay distinct from a failed one, which the lines
    // below expect for null, empty text and an object.
    auto empty = from_json<Sessions>("[]");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(from_json<Sessions>("null"));
    EXPECT_FALSE(from_json<Sessions>(""));
    EXPECT_FALSE(from_json<Sessions>("{}"));

    // The first session has a null operating_system and the second leaves out both optional keys;
    // either way the member ends up without a value. The unknown ip key is skipped and the line
    // break after the array is allowed.
    auto two = from_json<Sessions>(
        R"([{"id":"11111111-2222-4333-8444-555555555555","device":"Mac","operating_system":null,)"
        R"("last_used_at":"2026-11-23T10:00:00+02:00","current":true},)"
        R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","last_used_at":"2026-11-23T08:00:00Z","current":false,"ip":"::1"}])"
        "\n");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].device, "Mac");
    EXPECT_EQ((*two)[0].operating_system, std::nullopt);
    // 10:00 at +02:00 equals 08:00 UTC.
    EXPECT_EQ((*two)[0].last_used_at, at(2026, 11, 23, 8, 0, 0));
    EXPECT_TRUE((*two)[0].current);
    EXPECT_EQ((*two)[1].device, std::nullopt);
    EXPECT_FALSE((*two)[1].current);

    // last_used_at is missing, and unlike device it has no fallback, so the list is refused.
    EXPECT_FALSE(from_json<Sessions>(R"([{"id":"11111111-2222-4333-8444-555555555555","current":true}])"));
}

TEST(Read, AccountReplies) {
    // The text has refresh_token first while the aggregate starts with the access token, so mixing
    // up key and position would swap the two.
    EXPECT_EQ(from_json<auth::Tokens>(R"({"refresh_token":"r","access_token":"a"})"), (auth::Tokens { "a", "r" }));
    EXPECT_FALSE(from_json<auth::Tokens>(R"({"access_token":"a"})"));
    EXPECT_FALSE(from_json<auth::Tokens>(R"({"access_token":"a","refresh_token":null})"));
    EXPECT_EQ(from_json<auth::TotpSetup>(R"({"secret":"S","url":"otpauth://totp/x?secret=S"})"),
        (auth::TotpSetup { "S", "otpauth://totp/x?secret=S" }));
    EXPECT_EQ(from_json<auth::User>(R"({"email":"a@b.de","totp_enabled":true})"), (auth::User { "a@b.de", true }));
    EXPECT_FALSE(from_json<auth::User>(R"({"email":"a@b.de","totp_enabled":"true"})"));
}

// A reader that calls itself once per level would need 200,000 frames here and could crash. The
// skipped value must cost no stack per level, and the known keys behind it must still be found.
TEST(Read, DeeplyNestedUnknownValueDoesNotExhaustTheStack) {
    const std::size_t depth = 200'000;
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    auto tokens = from_json<auth::Tokens>(R"({"x":)" + nested + R"(,"access_token":"a","refresh_token":"r"})");
    EXPECT_EQ(tokens, (auth::Tokens { "a", "r" }));
    // The same depth without closing brackets has to end as an ordinary failed read.
    EXPECT_FALSE(from_json<auth::Tokens>(std::string(depth, '[')));
}

// Fills the records with awkward values: quotes, control bytes, negative numbers, single
// nanoseconds, an empty variant and a time before 1970.
TEST(RoundTrip, SyncRecordsSurviveWritingAndReading) {
    sync::SyncRequest request;
    request.cursor = 123456789012345;
    // These braces fill the members by position, so a reordering of the struct's members must be
    // followed here; two swapped strings would still compile.
    request.changes.goals.push_back({ *parse_uuid("11111111-2222-4333-8444-555555555555"), "Gesundheit \"fit\"",
        "Zeile 1\nZeile 2\t\x01", "#aabbcc", -1, false, at(2026, 3, 29, 1, 30, 0, 1), true });
    request.changes.tasks.push_back(minimal_task());
    // The first task has no optional set, while this one sets all three, so both forms pass
    // through the same table.
    auto task = minimal_task();
    task.routine_id = QUuid::createUuid();
    task.due = on(2026, 12, 24);
    task.completed_at = at(1970, 1, 1, 0, 0, 0, 999'999'999);
    task.due_early = true;
    request.changes.tasks.push_back(task);
    // The ids are random, so no fixed text can be expected; the written text is compared only with
    // itself further down.
    request.changes.entries.push_back({ QUuid::createUuid(), QUuid::createUuid(), at(2026, 1, 1, 0, 0, 0),
        at(2026, 1, 1, 1, 0, 0, 5'000), at(2026, 1, 1, 1, 0, 0), false });
    request.changes.routines.push_back({ QUuid::createUuid(), QUuid::createUuid(), "Läufe", 0, 4, 127, on(2024, 2, 29),
        { "ä", "/", "" }, 3, 9, at(1969, 7, 20, 20, 17, 40), false });

    const std::string text = to_json(request);
    auto back = from_json<sync::SyncRequest>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, request);
    // Writing the result again must give the same bytes, which also catches a loss that the
    // comparison of records might overlook.
    EXPECT_EQ(to_json(*back), text);

    // The reply shape is the same; it reads the text written for the request.
    auto reply = from_json<sync::SyncResponse>(text);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->changes, request.changes);
}

} // namespace
} // namespace shared
