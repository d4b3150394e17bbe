/*
 * Pins the text forms of uuids, days and timestamps: which texts are read, what is written, and
 * that reading undoes writing. A refused text gives an empty optional, so one comparison covers
 * both outcomes. Many tables sit at the edges, where years need a fifth digit or a sign and where
 * 64-bit nanoseconds run out. The last test covers the whole seconds between two instants.
 */
#include "shared/values.h"
#include "support.h"

#include <gtest/gtest.h>

namespace shared {
namespace {

using test::at;
using test::on;
using namespace std::chrono_literals;

TEST(Uuid, ReadsEitherCaseAndWritesLowerCase) {
    for (auto text : { "3f2504e0-4f89-11d3-9a0c-0305e82c3301", "3F2504E0-4F89-11D3-9A0C-0305E82C3301",
             "3f2504E0-4f89-11D3-9a0c-0305E82c3301" }) {
        SCOPED_TRACE(text);
        auto id = parse_uuid(text);
        ASSERT_TRUE(id);
        EXPECT_EQ(uuid_text(*id), "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
        // Compares with Qt's own reading of the same id. Without this, a mistake made alike in
        // parsing and writing would cancel out in the line above.
        EXPECT_EQ(*id, QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}")));
    }
}

TEST(Uuid, RefusesOtherForms) {
    // Several texts have the correct 36 characters, so length alone cannot refuse them: an
    // underscore in place of a hyphen, a hyphen one place too early, the non-hex letter g, and a
    // leading space with the last digit cut off.
    for (auto text : { "", "3f2504e0-4f89-11d3-9a0c-0305e82c330", "3f2504e0-4f89-11d3-9a0c-0305e82c33011",
             "{3f2504e0-4f89-11d3-9a0c-0305e82c3301}", "3f2504e04f8911d39a0c0305e82c3301",
             "3f2504e0-4f89-11d3-9a0c_0305e82c3301", "3f2504e0-4f8-911d3-9a0c-0305e82c3301",
             "3f2504g0-4f89-11d3-9a0c-0305e82c3301", " 3f2504e0-4f89-11d3-9a0c-0305e82c330" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_uuid(text));
    }
}

TEST(Uuid, RoundTripsRandomIds) {
    for (int i = 0; i < 20; ++i) {
        auto id = QUuid::createUuid();
        // Qt's text without braces is the reference, for ids that differ on each run.
        EXPECT_EQ(uuid_text(id), id.toString(QUuid::WithoutBraces).toStdString());
        EXPECT_EQ(parse_uuid(uuid_text(id)), id);
    }
}

TEST(Day, ReadsOnlyTheWrittenFormOfValidDates) {
    struct Case {
        const char* text;
        std::optional<Day> day;
    };
    // A year is exactly four digits. -001-01-01 and +026-01-05 have the right length of ten but a
    // sign where a digit belongs. February 29 exists in 2024 and in year 0, which is divisible by
    // 400, but not in 2026.
    const Case cases[] = {
        { "2026-11-23", on(2026, 11, 23) },
        { "2024-02-29", on(2024, 2, 29) },
        { "0000-01-01", on(0, 1, 1) }, // the representable years' edges: every four-digit year
        { "9999-12-31", on(9999, 12, 31) },
        { "0000-02-29", on(0, 2, 29) },
        { "1677-12-31", on(1677, 12, 31) }, // beyond what nanoseconds since 1970 hold in 64 bits
        { "2262-01-01", on(2262, 1, 1) },
        { "-001-01-01", std::nullopt },
        { "10000-01-01", std::nullopt },
        { "2026-02-29", std::nullopt },
        { "2026-13-01", std::nullopt },
        { "2026-00-10", std::nullopt },
        { "2026-1-05", std::nullopt },
        { "2026-01-05 ", std::nullopt },
        { "2026-01-05T00:00", std::nullopt },
        { "+026-01-05", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_day(c.text), c.day);
        // Only accepted texts have a day to write, and writing it must give back the very text
        // that was read.
        if (c.day) {
            EXPECT_EQ(day_text(*c.day), c.text);
        }
    }
}

TEST(Timestamp, WritesTheFewestFractionDigits) {
    struct Case {
        Timestamp time;
        const char* fraction;
        const char* text;
    };
    // Digits come in groups of three, so the fraction has none, three, six or nine: 250,000,000 ns
    // is .250 and 120,500,000 ns is .120500. One nanosecond before 1970 must round down to the
    // second before and carry .999999999; rounding toward zero would land in 1970.
    const Case cases[] = {
        { at(2026, 11, 23, 15, 0, 0), "", "2026-11-23T15:00:00Z" },
        { at(2026, 11, 23, 15, 0, 0, 250'000'000), ".250", "2026-11-23T15:00:00.250Z" },
        { at(2026, 11, 23, 15, 0, 0, 1'000), ".000001", "2026-11-23T15:00:00.000001Z" },
        { at(2026, 11, 23, 15, 0, 0, 120'500'000), ".120500", "2026-11-23T15:00:00.120500Z" },
        { at(2026, 11, 23, 15, 0, 0, 1), ".000000001", "2026-11-23T15:00:00.000000001Z" },
        { at(2026, 1, 2, 3, 4, 5, 123'456'789), ".123456789", "2026-01-02T03:04:05.123456789Z" },
        { Timestamp {} - std::chrono::nanoseconds { 1 }, ".999999999", "1969-12-31T23:59:59.999999999Z" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fraction_text(c.time), c.fraction);
        EXPECT_EQ(rfc3339(c.time), c.text);
        EXPECT_EQ(parse_rfc3339(c.text), c.time);
    }
}

TEST(Timestamp, ReadsOffsetsAndConvertsToUtc) {
    const auto eight = at(2026, 11, 23, 8, 0, 0);
    struct Case {
        const char* text;
        Timestamp time;
    };
    // The offset is subtracted from the local time: 05:30 at -02:30 is 08:00, and 01:00 at +17:00
    // is 08:00 on the day before. Fraction digits after the ninth are cut off, not rounded. Second
    // 60 is accepted and becomes the first second of the next minute, here of the next year. White
    // space may follow the time.
    const Case cases[] = {
        { "2026-11-23T10:00:00+02:00", eight },
        { "2026-11-23T10:00:00+0200", eight },
        { "2026-11-23T10:00:00+02 00", eight },
        { "2026-11-23T10:00:00 +02:00", eight },
        { "2026-11-23T05:30:00-02:30", eight },
        { "2026-11-23T08:00:00Z", eight },
        { "2026-11-23t08:00:00z", eight },
        { "2026-11-23 08:00:00 UTC", eight },
        { "2026-11-23T08:00:00utc", eight },
        { "2026-11-23T08:00:00-00:00", eight },
        { "2026-11-23T08:00:00Z \n", eight },
        { "2026-11-24T01:00:00+17:00", eight },
        { "2026-11-23T08:00:00.5Z", eight + std::chrono::milliseconds { 500 } },
        { "2026-11-23T08:00:00.1234567891234Z", eight + std::chrono::nanoseconds { 123'456'789 } },
        { "2026-12-31T23:59:60Z", at(2027, 1, 1, 0, 0, 0) },
        { "2026-01-01T00:30:00+01:00", at(2025, 12, 31, 23, 30, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_rfc3339(c.text), c.time);
    }
}

TEST(Timestamp, RefusesMalformedTimes) {
    // An offset needs two digits each for hours and minutes, with hours up to 23 and minutes up to
    // 59. Second 60 passes elsewhere, but 61 does not. A point must be followed by a digit, and
    // white space in front is refused although it is allowed at the end.
    for (auto text : { "2026-11-23T10:00:00", // no offset
             "2026-11-23T10:00:00+24:00", "2026-11-23T10:00:00-24:00", "2026-11-23T10:00:00+02:60",
             "2026-11-23T10:00:00+2:00", "2026-11-23T10:00:00+02", "2026-11-23T10:00:00+02:00x",
             "2026-11-23T10:00:00Zjunk", "2026-11-23T10:00:00.Z", "2026-11-23T10:00Z", "2026-11-23_10:00:00Z",
             "2026-11-23T24:00:00Z", "2026-11-23T10:60:00Z", "2026-11-23T10:00:61Z", "2026-02-30T10:00:00Z",
             "10000-01-01T00:00:00Z", "-001-01-01T00:00:00Z", " 2026-11-23T10:00:00Z", "2026-11-23T10:00:00UT", "" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_rfc3339(text));
    }
}

TEST(Timestamp, ReadingKeepsToTheRepresentableYearsAfterTheOffset) {
    struct Case {
        const char* text;
        std::optional<Timestamp> time;
    };
    // The range is checked on the UTC instant, not on the written year. 01:00 at +01:00 is the
    // very start of year 0 and passes; 00:59:59 at the same offset falls one second before it and
    // fails. The rows for 1677 and 2262 lie one nanosecond outside what 64 bits can count.
    const Case cases[] = {
        { "0000-01-01T00:00:00Z", at(0, 1, 1, 0, 0, 0) },
        { "9999-12-31T23:59:59.999999999Z", at(9999, 12, 31, 23, 59, 59, 999'999'999) },
        { "0000-01-01T01:00:00+01:00", at(0, 1, 1, 0, 0, 0) },
        { "9999-12-31T22:59:59-01:00", at(9999, 12, 31, 23, 59, 59) },
        { "1677-09-21T00:12:43.145224191Z", at(1677, 9, 21, 0, 12, 43, 145'224'191) },
        { "2262-04-11T23:47:16.854775808Z", at(2262, 4, 11, 23, 47, 16, 854'775'808) },
        { "0000-01-01T00:59:59+01:00", std::nullopt },
        { "9999-12-31T23:00:00-01:00", std::nullopt },
        { "9999-12-31T23:59:60Z", std::nullopt }, // a leap second rolls over into the next year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = parse_rfc3339(c.text);
        EXPECT_EQ(time, c.time);
        if (time) {
            EXPECT_TRUE(representable(*time));
        }
    }
}

// Whatever instant a caller holds, writing it takes no step that overflows.
TEST(Timestamp, EveryInstantIsWrittenWholeSecondsFirst) {
    struct Case {
        Timestamp time;
        const char* text;
        bool representable;
    };
    // Years outside 0 to 9999 are written too, with a sign or a fifth digit. The steps of 1ns are
    // taken after the conversion to Timestamp, because in 64-bit nanoseconds they would overflow.
    const Case cases[] = {
        { at(0, 1, 1, 0, 0, 0), "0000-01-01T00:00:00Z", true },
        { at(0, 1, 1, 0, 0, 0) - 1ns, "-0001-12-31T23:59:59.999999999Z", false },
        { at(9999, 12, 31, 23, 59, 59, 999'999'999), "9999-12-31T23:59:59.999999999Z", true },
        { at(10000, 1, 1, 0, 0, 0), "10000-01-01T00:00:00Z", false },
        // The ends of nanoseconds in 64 bits, and one step beyond each.
        { Timestamp { std::chrono::nanoseconds::min() }, "1677-09-21T00:12:43.145224192Z", true },
        { Timestamp { std::chrono::nanoseconds::min() } - 1ns, "1677-09-21T00:12:43.145224191Z", true },
        { Timestamp { std::chrono::nanoseconds::max() } + 1ns, "2262-04-11T23:47:16.854775808Z", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rfc3339(c.time), c.text);
        EXPECT_EQ(representable(c.time), c.representable);
        // Text from outside the range is written but not read back, so the same flag answers both
        // questions.
        EXPECT_EQ(parse_rfc3339(c.text).has_value(), c.representable);
    }
    // One nanosecond before year 0 belongs to the second before it, so flooring goes to the
    // earlier second, not toward zero.
    EXPECT_EQ(floor_seconds(at(0, 1, 1, 0, 0, 0) - 1ns), date::sys_days { date::year { 0 } / 1 / 1 } - 1s);
    // The same rule within a day: just before midnight is second 86,399, the last of 86,400.
    EXPECT_EQ(parts(Timestamp {} - 1ns).second, 86'399);
}

TEST(Timestamp, WholeSecondsBetweenTruncateTowardZeroOverTheWholeRange) {
    using T = Timestamp;
    struct Case {
        const char* name;
        T start;
        T end;
        std::int64_t seconds;
    };
    const T zero {};
    // Subtracting floored seconds would be wrong here: from 0.8 s to 2.1 s it gives 2, but only
    // 1.3 s pass, so 1 is expected. From 0.4 s to -0.5 s it would give -1 instead of 0. The full
    // range is 10,000 years or 3,652,425 days, thus 315,569,520,000 s, less the final nanosecond,
    // which truncates to 315,569,519,999. In nanoseconds that span does not fit in 64 bits.
    const Case cases[] = {
        { "1.5 s", zero, zero + 1500ms, 1 },
        { "-1.5 s", zero + 1500ms, zero, -1 },
        { "0.9 s back over 0", zero + 400ms, zero - 500ms, 0 },
        { "fraction wraps", zero + 800ms, zero + 2s + 100ms, 1 },
        { "before 1970", zero - 10s - 200ms, zero - 100ms, 10 },
        { "earliest to latest", at(0, 1, 1, 0, 0, 0), at(9999, 12, 31, 23, 59, 59, 999'999'999), 315'569'519'999 },
        { "latest to earliest", at(9999, 12, 31, 23, 59, 59, 999'999'999), at(0, 1, 1, 0, 0, 0), -315'569'519'999 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seconds_between(c.start, c.end), c.seconds);
    }
}

} // namespace
} // namespace shared
