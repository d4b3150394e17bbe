/*
 * Checks how preferences are stored as text and turned back into values. The first test goes
 * through a database to replace, read and delete a key; the others hand strings straight to the
 * parsers and need no database. Error messages are compared in full, so a change of wording shows
 * here.
 */
#include "app/src/database/statements.h"
#include "storage.h"

#include <chrono>

using namespace storage_test;
namespace preferences = database::manager::preferences;
namespace statements = database::statements;

namespace {

// A second replace overwrites the key's row, hence the count of 1. Delete returns the number of
// rows removed, so a key already gone gives 0 and no error.
TEST(Preferences, ReplaceGetAndDelete) {
    Database d;
    EXPECT_EQ(ok(preferences::get(d.db, "theme")), std::nullopt);
    ok(statements::preference_replace(d.db, "theme", "1"));
    ok(statements::preference_replace(d.db, "theme", "2"));
    EXPECT_EQ(ok(preferences::get(d.db, "theme")), "2");
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM preferences"), "1");
    EXPECT_EQ(ok(statements::preference_delete(d.db, "theme")), 1);
    EXPECT_EQ(ok(statements::preference_delete(d.db, "theme")), 0);
    EXPECT_EQ(ok(preferences::get(d.db, "theme")), std::nullopt);
}

TEST(Preferences, NumbersAreStrictDecimals) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
        // What follows the fixed start of the message; empty where the text is accepted.
        const char* reason;
    };
    // Both int32 limits are accepted, and one step beyond either is refused with a reason of its
    // own.
    const Case cases[] = {
        { "7", 7, "" },
        { "+7", 7, "" },
        { "-2147483648", -2147483648, "" },
        { "2147483647", 2147483647, "" },
        { " 7", std::nullopt, "invalid digit found in string" },
        { "7.0", std::nullopt, "invalid digit found in string" },
        { "+", std::nullopt, "invalid digit found in string" },
        { "", std::nullopt, "cannot parse integer from empty string" },
        { "2147483648", std::nullopt, "number too large to fit in target type" },
        { "-2147483649", std::nullopt, "number too small to fit in target type" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = preferences::number(c.text);
        if (c.value) {
            ASSERT_TRUE(value) << value.error().message;
            EXPECT_EQ(*value, *c.value);
        } else {
            ASSERT_FALSE(value);
            EXPECT_EQ(value.error().message, std::string("Stored preference is a number: ") + c.reason);
        }
    }
}

TEST(Preferences, OtherValueFormats) {
    EXPECT_TRUE(preferences::flag("true"));
    // flag has no error case: such texts are simply false.
    for (const char* text : { "yes", "TRUE", "", "1" })
        EXPECT_FALSE(preferences::flag(text)) << text;

    // The largest 64-bit value, far beyond what number() accepts.
    EXPECT_EQ(ok(preferences::cursor("9223372036854775807")), 9223372036854775807);
    auto cursor = preferences::cursor("12a");
    ASSERT_FALSE(cursor);
    EXPECT_EQ(cursor.error().message, "Stored cursor is a number: invalid digit found in string");

    using namespace std::chrono_literals;
    const auto time = at("2026-11-23 15:00:00") + 250ms;
    EXPECT_EQ(preferences::synced_at_text(time), "2026-11-23T15:00:00.250+00:00");
    // The text must give back the same time, quarter second included.
    EXPECT_EQ(ok(preferences::synced_at(preferences::synced_at_text(time))), time);
    auto bad = preferences::synced_at("2026-11-23 15:00");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "Stored sync time is RFC 3339");
}

} // namespace
