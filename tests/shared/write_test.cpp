/*
 * Pins the exact text to_json produces for sync records, sync requests and account requests, and
 * how it escapes strings. Most checks compare whole strings, so key order, missing spaces and
 * nulls are all part of what is fixed. The last test uses write_json directly, which adds to a
 * buffer the caller owns.
 */
#include "shared/json.h"
#include "support.h"

#include <gtest/gtest.h>

namespace shared {
namespace {

using test::at;
using test::on;

// These are dereferenced while the program starts, before a test could report anything, so the
// literals must be well-formed.
const QUuid goal_id = *parse_uuid("11111111-2222-4333-8444-555555555555");
const QUuid task_id = *parse_uuid("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee");
const QUuid routine_id = *parse_uuid("0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d");

// An optional without a value is written as null, and a default such as the empty description is
// written out; no key is dropped.
TEST(Write, TaskWithoutOptionalsWritesNulls) {
    sync::Task task;
    task.id = task_id;
    task.goal_id = goal_id;
    task.title = "Write report";
    task.day = on(2026, 11, 23);
    task.position = 3;
    task.updated_at = at(2026, 11, 23, 15, 0, 0);
    EXPECT_EQ(to_json(task),
        R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","goal_id":"11111111-2222-4333-8444-555555555555",)"
        R"("routine_id":null,"title":"Write report","description":"","day":"2026-11-23","due":null,)"
        R"("due_early":false,"due_moved":false,"position":3,"completed_at":null,)"
        R"("updated_at":"2026-11-23T15:00:00Z","deleted":false})");
}

TEST(Write, CompleteRowsInTableOrder) {
    // Values are given by position, in the order of the struct's members. due_early and due_moved
    // differ, so swapping them would show in the text.
    sync::Task task { task_id, goal_id, routine_id, "T", "D", on(2026, 1, 2), on(2026, 1, 9), true, false, -4,
        at(2026, 1, 2, 10, 0, 0, 250'000'000), at(2026, 1, 2, 10, 0, 1, 1'000), true };
    EXPECT_EQ(to_json(task),
        R"({"id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","goal_id":"11111111-2222-4333-8444-555555555555",)"
        R"("routine_id":"0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d","title":"T","description":"D","day":"2026-01-02",)"
        R"("due":"2026-01-09","due_early":true,"due_moved":false,"position":-4,)"
        R"("completed_at":"2026-01-02T10:00:00.250Z","updated_at":"2026-01-02T10:00:01.000001Z","deleted":true})");

    // Seven nanoseconds need all nine fraction digits, .000000007.
    sync::Goal goal { goal_id, "Health", "", "#ff8800", 0, true, at(2026, 1, 2, 10, 0, 0, 7), false };
    EXPECT_EQ(to_json(goal),
        R"({"id":"11111111-2222-4333-8444-555555555555","name":"Health","description":"","color":"#ff8800",)"
        R"("position":0,"archived":true,"updated_at":"2026-01-02T10:00:00.000000007Z","deleted":false})");

    // The routine's id only serves as some distinct id for the entry here.
    sync::Entry entry { routine_id, task_id, at(2026, 1, 2, 9, 0, 0), std::nullopt, at(2026, 1, 2, 9, 0, 0), false };
    EXPECT_EQ(to_json(entry),
        R"({"id":"0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d","task_id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
        R"("started_at":"2026-01-02T09:00:00Z","ended_at":null,"updated_at":"2026-01-02T09:00:00Z","deleted":false})");

    // 0x41 is 64 + 1 and is written as the decimal number 65. next_variant is 7 although there are
    // three variants: the writer passes values on without judging them, and it keeps the empty
    // variant.
    sync::Routine routine { routine_id, goal_id, "Run", 6, 3, 0x41, on(2026, 1, 31), { "5 km", "", "10 km" }, 7, 2,
        at(2026, 1, 2, 9, 0, 0), false };
    EXPECT_EQ(to_json(routine),
        R"({"id":"0a0b0c0d-0e0f-4a1b-9c2d-3e4f5a6b7c8d","goal_id":"11111111-2222-4333-8444-555555555555",)"
        R"("title":"Run","weekday":6,"repeat":3,"weekdays":65,"day":"2026-01-31","variants":["5 km","","10 km"],)"
        R"("next_variant":7,"position":2,"updated_at":"2026-01-02T09:00:00Z","deleted":false})");
}

TEST(Write, SyncRequestAlwaysHasAllFourTables) {
    EXPECT_EQ(
        to_json(sync::SyncRequest {}), R"({"cursor":0,"changes":{"goals":[],"tasks":[],"entries":[],"routines":[]}})");

    sync::SyncRequest request;
    request.cursor = std::numeric_limits<std::int64_t>::min();
    // Adds two default goals, whose ids are all zeros, to test the separator between records.
    request.changes.goals.resize(2);
    std::string text = to_json(request);
    // The smallest int64 has no positive counterpart in its type, so writing it by negating first
    // would overflow.
    EXPECT_TRUE(text.starts_with(R"({"cursor":-9223372036854775808,"changes":{"goals":[{"id":"00000000-)")) << text;
    EXPECT_NE(text.find(R"("deleted":false},{"id")"), std::string::npos) << text;
}

TEST(Write, AccountRequests) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // The request types differ from row to row, so each is turned into text while the table is
    // built. A login without a code still writes the key, with null.
    const Case cases[] = {
        { to_json(auth::LoginRequest { "a@b.de", "pw", std::nullopt }),
            R"({"email":"a@b.de","password":"pw","code":null})" },
        { to_json(auth::LoginRequest { "a@b.de", "pw", "123456" }),
            R"({"email":"a@b.de","password":"pw","code":"123456"})" },
        { to_json(auth::RegisterRequest { "a@b.de", "pw" }), R"({"email":"a@b.de","password":"pw"})" },
        { to_json(auth::RegisterConfirmation { "a@b.de", "42" }), R"({"email":"a@b.de","code":"42"})" },
        { to_json(auth::RefreshRequest { "r.t" }), R"({"refresh_token":"r.t"})" },
        { to_json(auth::PasswordResetRequest { "a@b.de" }), R"({"email":"a@b.de"})" },
        { to_json(auth::PasswordResetConfirmation { "a@b.de", "42", "new" }),
            R"({"email":"a@b.de","code":"42","password":"new"})" },
        { to_json(auth::PasswordChange { "old", "new" }), R"({"current":"old","password":"new"})" },
        { to_json(auth::PasswordConfirmation { "pw" }), R"({"password":"pw"})" },
        { to_json(auth::TotpCode { "000000" }), R"({"code":"000000"})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(Write, StringEscapes) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        { "plain", R"("plain")" },
        { "say \"hi\" \\ back", R"("say \"hi\" \\ back")" },
        { "\b\t\n\f\r", R"("\b\t\n\f\r")" },
        { std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"" },
        { "a/b</script>", R"("a/b</script>")" },
        { "Grüße, Äpfel — 日本 😀", "\"Grüße, Äpfel — 日本 😀\"" },
        // Bytes that are not UTF-8 become U+FFFD so the body stays valid JSON.
        { "a\xff"
          "b",
            "\"a\xEF\xBF\xBD"
            "b\"" },
        { "\xc3", "\"\xEF\xBF\xBD\"" },
        { "\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // TotpCode has a single text member, which makes it a handy carrier for the string under
        // test.
        EXPECT_EQ(to_json(auth::TotpCode { c.text }), R"({"code":)" + c.json + "}");
    }
}

// What is already in the buffer stays in front, so a caller that reuses one has to clear it first.
TEST(Write, AppendsToTheBuffer) {
    std::string out = "x";
    write_json(out, auth::TotpCode { "1" });
    EXPECT_EQ(out, R"(x{"code":"1"})");
}

} // namespace
} // namespace shared
