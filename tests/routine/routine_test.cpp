/*
 * Checks how a models::Routine decides on which dates it occurs and what task it yields there.
 * Routine::on reads the repeat kind, the weekday set and the anchor day, and each kind uses only
 * some of these. The variants are one newline-separated text, which make and set write,
 * variant_lines splits and variant picks from by a running counter; task_title joins the pick to
 * the title. The task_id function derives an id from the routine's id and the day alone. Most
 * tests are tables of cases, with a trace that names the failing row.
 */
#include "app/src/models/routine.h"

#include <climits>
#include <date/date.h>
#include <gtest/gtest.h>

namespace {

using models::Routine;

// Builds the date without checking it, so that tests can also pass days such as 30 February or a
// month 13.
shared::Day ymd(int y, unsigned m, unsigned d) {
    return date::year_month_day { date::year { y }, date::month { m }, date::day { d } };
}

// Sets only what the schedule depends on. Leaving out day gives a routine without an anchor, which
// the weekly and daily kinds don't need.
Routine rule(std::int16_t repeat, std::int16_t weekdays, std::optional<shared::Day> day = std::nullopt) {
    Routine routine;
    routine.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    routine.repeat = repeat;
    routine.weekdays = weekdays;
    routine.day = day;
    return routine;
}

struct OnCase {
    const char* name;
    Routine routine;
    shared::Day date;
    bool expected;
};

void check(const std::vector<OnCase>& cases) {
    for (const OnCase& c : cases) {
        // Many rows share a name, so the date is what tells them apart in a failure.
        SCOPED_TRACE(testing::Message() << c.name << " on " << c.date);
        EXPECT_EQ(c.routine.on(c.date), c.expected);
    }
}

// Bit 0 stands for Monday and bit 6 for Sunday, so Friday is 1 << 4 = 16 and all seven days make
// 127.
constexpr std::int16_t monday = 1, friday = 16, sunday = 64;

TEST(RoutineOn, WeeklyAndDailyFollowTheWeekdaySet) {
    const Routine mon_fri = rule(models::weekly, monday | friday);
    const Routine none = rule(models::weekly, 0);
    const Routine all = rule(models::weekly, 127);
    // Bits above the sixth name no weekday and must be ignored rather than treated as "some day is
    // set".
    const Routine high_bits = rule(models::weekly, static_cast<std::int16_t>(0x7F80)); // bits 7..14 only
    const Routine negative = rule(models::weekly, -1); // every bit, the low seven included
    // An empty set stops a weekly routine altogether, but the daily kind doesn't look at the set.
    const Routine daily = rule(models::daily, 0);
    check({
        { "mon+fri", mon_fri, ymd(2026, 12, 28), true }, // Monday
        { "mon+fri", mon_fri, ymd(2027, 1, 1), true }, // Friday across the year end
        { "mon+fri", mon_fri, ymd(2026, 12, 31), false }, // Thursday
        { "mon+fri", mon_fri, ymd(2027, 1, 3), false }, // Sunday
        { "empty set", none, ymd(2026, 12, 28), false },
        { "empty set", none, ymd(2027, 1, 1), false },
        { "127", all, ymd(2027, 1, 3), true },
        { "127", all, ymd(2028, 2, 29), true },
        { "bits above 6", high_bits, ymd(2027, 1, 3), false },
        { "bits above 6", high_bits, ymd(2026, 12, 28), false },
        { "negative set", negative, ymd(2027, 1, 3), true },
        { "daily", daily, ymd(2028, 2, 29), true },
        { "daily", daily, ymd(2026, 12, 31), true },
        { "daily without set", daily, ymd(2027, 1, 1), true },
    });
}

TEST(RoutineOn, EveryTwoWeeksCountsMondayToSundayWeeksFromTheAnchorWeek) {
    // Anchored on Wednesday 9 December 2026; weeks run Monday to Sunday.
    const Routine r = rule(models::every_two_weeks, monday | friday | sunday, ymd(2026, 12, 9));
    // A date matches when its weekday is in the set and the Monday of its week is an even number
    // of weeks from the anchor's Monday, 7 December. So 21 December is 2 weeks on and matches,
    // while 14 December is 1 week on and does not. The count also runs backwards, where the
    // remainder of an odd number may be -1 rather than 1. The anchor fixes only which weeks count:
    // 9 December itself is a Wednesday, not in the set, and gives false.
    check({
        { "two weeks before", r, ymd(2026, 11, 23), true },
        { "two weeks before", r, ymd(2026, 11, 27), true },
        { "odd week before", r, ymd(2026, 11, 30), false },
        { "anchor week, before the anchor", r, ymd(2026, 12, 7), true },
        { "anchor week", r, ymd(2026, 12, 11), true },
        { "anchor week's Sunday", r, ymd(2026, 12, 13), true },
        { "odd week", r, ymd(2026, 12, 14), false },
        { "odd week", r, ymd(2026, 12, 18), false },
        { "odd week's Sunday", r, ymd(2026, 12, 20), false },
        { "even week", r, ymd(2026, 12, 21), true },
        { "even week", r, ymd(2026, 12, 25), true },
        { "even week's Sunday", r, ymd(2026, 12, 27), true },
        // Week of Monday 28 December 2026 spans the year end and is odd as a whole.
        { "odd week across year end", r, ymd(2026, 12, 28), false },
        { "odd week across year end", r, ymd(2027, 1, 1), false },
        { "odd week across year end", r, ymd(2027, 1, 3), false },
        { "even week after year end", r, ymd(2027, 1, 4), true },
        { "weekday not in set", r, ymd(2026, 12, 9), false },
        { "52 weeks before", r, ymd(2025, 12, 8), true },
        { "51 weeks before", r, ymd(2025, 12, 15), false },
    });
}

TEST(RoutineOn, EveryTwoWeeksAnchoredOnASunday) {
    // The anchor's Sunday belongs to the week of the Monday six days earlier.
    const Routine r = rule(models::every_two_weeks, monday | sunday, ymd(2026, 12, 13));
    // If weeks began on Sunday, 14 December would share the anchor's week and wrongly match. With
    // Monday weeks it opens the odd week that ends on Sunday the 20th.
    check({
        { "Monday of anchor week", r, ymd(2026, 12, 7), true },
        { "next Monday", r, ymd(2026, 12, 14), false },
        { "Monday after", r, ymd(2026, 12, 21), true },
        { "Sunday after", r, ymd(2026, 12, 20), false },
    });
}

TEST(RoutineOn, MonthlyClampsToTheLastDayOfShortMonths) {
    const Routine on31 = rule(models::monthly, 0, ymd(2027, 1, 31));
    const Routine on29 = rule(models::monthly, 0, ymd(2027, 1, 29));
    const Routine on21 = rule(models::monthly, 0, ymd(2027, 1, 21));
    // The day that matches is the smaller of the anchor's day and the month's last day. For the
    // 31st that is 28 February in 2027, 29 February in 2028 and 30 April, but never 30 March, as
    // March has its own 31st. Clamping doesn't spill into the next month, so 1 March stays false.
    // The anchor's month and year play no part, and dates before it match too.
    check({
        { "31st", on31, ymd(2027, 1, 31), true },
        { "31st", on31, ymd(2027, 2, 28), true },
        { "31st", on31, ymd(2027, 3, 1), false },
        { "31st", on31, ymd(2027, 3, 30), false },
        { "31st", on31, ymd(2027, 3, 31), true },
        { "31st", on31, ymd(2027, 4, 30), true },
        { "31st", on31, ymd(2027, 5, 1), false },
        { "31st", on31, ymd(2027, 5, 31), true },
        { "31st", on31, ymd(2027, 6, 30), true },
        { "31st", on31, ymd(2027, 6, 29), false },
        { "31st", on31, ymd(2028, 2, 29), true },
        { "31st", on31, ymd(2028, 2, 28), false },
        { "29th", on29, ymd(2027, 2, 28), true },
        { "29th", on29, ymd(2028, 2, 28), false },
        { "29th", on29, ymd(2028, 2, 29), true },
        { "29th", on29, ymd(2100, 2, 28), true }, // 2100 is a common year
        { "anchor after the date", on21, ymd(2026, 12, 21), true },
        { "anchor after the date", on21, ymd(2026, 12, 22), false },
    });
}

TEST(RoutineOn, YearlyMatchesMonthAndClampedDay) {
    const Routine leap = rule(models::yearly, 0, ymd(2028, 2, 29));
    const Routine new_year = rule(models::yearly, 0, ymd(2026, 1, 1));
    const Routine eve = rule(models::yearly, 0, ymd(2026, 12, 31));
    // The month must equal the anchor's and the day is clamped as for monthly routines, so 29
    // February falls on the 28th in common years only. The anchor's year doesn't limit the dates:
    // an anchor in 2028 already matches in 2026.
    check({
        { "Feb 29", leap, ymd(2026, 2, 28), true },
        { "Feb 29", leap, ymd(2027, 2, 28), true },
        { "Feb 29", leap, ymd(2028, 2, 29), true },
        { "Feb 29", leap, ymd(2028, 2, 28), false },
        { "Feb 29", leap, ymd(2029, 2, 28), true },
        { "Feb 29", leap, ymd(2027, 3, 1), false },
        { "Feb 29", leap, ymd(2028, 3, 1), false },
        { "Feb 29", leap, ymd(2028, 1, 29), false },
        { "Jan 1", new_year, ymd(2027, 1, 1), true },
        { "Jan 1", new_year, ymd(2026, 12, 31), false },
        { "Dec 31", eve, ymd(2026, 12, 31), true },
        { "Dec 31", eve, ymd(2025, 12, 31), true },
        { "Dec 31", eve, ymd(2027, 1, 31), false },
    });
}

TEST(RoutineOn, MissingAnchorOrUnknownKindHasNoOccurrence) {
    // Each of these must answer false instead of failing. The full weekday set in several rows
    // shows that a matching weekday doesn't make up for a missing anchor or an unknown kind. A
    // date that doesn't exist is refused even by the daily kind, which would otherwise accept
    // everything.
    check({
        { "two weeks without day", rule(models::every_two_weeks, 127), ymd(2026, 12, 7), false },
        { "two weeks, empty set, no day", rule(models::every_two_weeks, 0), ymd(2026, 12, 7), false },
        { "monthly without day", rule(models::monthly, 0), ymd(2026, 12, 7), false },
        { "yearly without day", rule(models::yearly, 0), ymd(2026, 12, 7), false },
        { "repeat 5", rule(5, 127, ymd(2026, 12, 7)), ymd(2026, 12, 7), false },
        { "repeat -1", rule(-1, 127, ymd(2026, 12, 7)), ymd(2026, 12, 7), false },
        { "date that does not exist", rule(models::daily, 127), ymd(2027, 2, 30), false },
        { "anchor that does not exist", rule(models::yearly, 0, ymd(2027, 13, 1)), ymd(2027, 1, 1), false },
    });
}

TEST(RoutineWeekdayBit, OutOfRangeWeekdaysHaveNoBit) {
    // Weekdays 0 to 6 give 1 << weekday, and everything else gives 0. The range has to be checked
    // before shifting: a negative shift count is undefined, and bit 15 would be the sign of a
    // 16-bit value.
    const std::vector<std::pair<std::int16_t, std::int16_t>> cases = {
        { 0, 1 },
        { 2, 4 },
        { 3, 8 },
        { 6, 64 },
        { 7, 0 },
        { 15, 0 },
        { 16, 0 },
        { -1, 0 },
        { INT16_MIN, 0 },
    };
    for (const auto& [weekday, bit] : cases) {
        SCOPED_TRACE(weekday);
        EXPECT_EQ(models::weekday_bit(weekday), bit);
    }
}

TEST(RoutineMake, StartsWeeklyOnTheGivenWeekday) {
    const Routine r
        = Routine::make("6ba7b810-9dad-11d1-80b4-00c04fd430c8", 2, "  Read  ", { " a ", "", "   ", "b" }, 7);
    // The lines below dereference the parsed id, so the test has to stop here if it doesn't parse.
    ASSERT_TRUE(shared::parse_uuid(r.id));
    EXPECT_EQ(shared::parse_uuid(r.id)->version(), QUuid::Random);
    EXPECT_EQ(r.id, shared::uuid_text(*shared::parse_uuid(r.id))); // lower case
    EXPECT_EQ(r.goal_id, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(r.title, "Read");
    // Each variant is trimmed first and dropped if nothing is left, so blank input never becomes
    // an empty line in the stored text.
    EXPECT_EQ(r.variants, "a\nb");
    EXPECT_EQ(r.weekday, 2);
    // The same weekday is kept twice, as the index 2 and as its bit, 1 << 2 = 4.
    EXPECT_EQ(r.weekdays, 4);
    EXPECT_EQ(r.repeat, models::weekly);
    EXPECT_FALSE(r.day);
    EXPECT_EQ(r.next_variant, 0);
    EXPECT_EQ(r.position, 7);
    EXPECT_TRUE(r.dirty);
    EXPECT_FALSE(r.deleted);
    EXPECT_NE(r.updated_at, shared::Timestamp {});

    EXPECT_NE(Routine::make("g", 0, "t", {}, 0).id, Routine::make("g", 0, "t", {}, 0).id);

    // A weekday the UI should never send still yields a routine, one that falls on no day.
    const Routine odd = Routine::make("g", 9, "t", {}, 0);
    // The bit for weekday 9 is 0, which leaves the weekly set empty.
    EXPECT_EQ(odd.weekdays, 0);
    EXPECT_FALSE(odd.on(ymd(2026, 12, 7)));
}

TEST(RoutineSet, TrimsUnicodeWhiteSpaceAndKeepsTheRest) {
    Routine r = rule(models::monthly, 5, ymd(2026, 1, 3));
    // The counter is larger than the number of variants set below and must still survive, which
    // does no harm because variants are picked modulo their number.
    r.next_variant = 12;
    r.dirty = false;
    const Routine before = r;

    // The no-break space inside the title stays, since only the ends are trimmed. The last variant
    // is an overlong encoding of a plain space; a lenient decoder would take it for white space
    // and drop the line.
    r.set("\u3000\t Read\u00a0x \u2029\n", { "\u2003a\u2003", "\xe2\x80\x8b", "b\r", "c\xff ", "\xc0\xa0" });
    EXPECT_EQ(r.title, "Read\u00a0x");
    // Zero-width space is not white space; malformed bytes are kept as they are.
    EXPECT_EQ(r.variants, "a\n\xe2\x80\x8b\nb\nc\xff\n\xc0\xa0");

    r.set("", {});
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.variants, "");

    // Taking the earlier copy and replacing just the two texts makes the comparison cover every
    // other field that equality looks at. It includes dirty, which set leaves false.
    Routine expected = before;
    expected.title = r.title;
    expected.variants = r.variants;
    EXPECT_EQ(r, expected); // schedule, counter and bookkeeping untouched
}

TEST(RoutineVariants, SplitsLines) {
    // A newline ends a line rather than separating two, so "a\nb\n" has two lines and a lone "\n"
    // has one empty line, while empty text has none. A carriage return is dropped only directly
    // before a newline; anywhere else it belongs to the line.
    const std::vector<std::pair<std::string, std::vector<std::string_view>>> cases = {
        { "", {} },
        { "a", { "a" } },
        { "a\nb", { "a", "b" } },
        { "a\nb\n", { "a", "b" } },
        { "a\r\nb\r\n", { "a", "b" } },
        { "a\rb", { "a\rb" } },
        { "a\r", { "a\r" } },
        { "a\n\nb", { "a", "", "b" } },
        { "\n", { "" } },
        { "\n\n", { "", "" } },
        { "\r\n", { "" } },
        { "a\n\r", { "a", "\r" } },
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        Routine r;
        r.variants = text;
        EXPECT_EQ(r.variant_lines(), lines);
    }
}

TEST(RoutineVariants, RotateModuloTheirNumber) {
    struct Case {
        std::int32_t next;
        std::int32_t offset;
        const char* expected;
    };
    // The index is counter plus offset, wrapped to 32 bits, with a remainder that is never
    // negative. For 0 and -1 the sum is -1, and -1 mod 3 must be 2, hence "c"; the % operator
    // would give -1. The wrap has to be done explicitly, because signed overflow is undefined in
    // C++.
    const std::vector<Case> cases = {
        { 0, 0, "a" }, { 4, 0, "b" }, { 4, 1, "c" }, { 4, -2, "c" }, { 0, -1, "c" }, { -4, 0, "c" },
        { INT32_MAX, 0, "b" }, // 2147483647 mod 3 = 1
        { INT32_MAX, 1, "b" }, // wraps to INT32_MIN: -2147483648 mod 3 = 1 (non-negative remainder)
        { INT32_MIN, -1, "b" }, // wraps to INT32_MAX; without the wrap it would be "a"
    };
    Routine r;
    r.variants = "a\nb\nc";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.next << " + " << c.offset);
        r.next_variant = c.next;
        EXPECT_EQ(r.variant(c.offset), c.expected);
    }
}

TEST(RoutineTaskTitle, NamesTheNextVariant) {
    Routine r;
    r.title = "Read";
    // Without variants there is none to pick, and the title stands alone with no colon.
    EXPECT_FALSE(r.variant(0));
    EXPECT_EQ(r.task_title(), "Read");

    r.variants = "Chapter 1\nChapter 2";
    r.next_variant = 1;
    EXPECT_EQ(r.task_title(), "Read: Chapter 2");
    // Two variants and a counter of 2 give index 0, so the rotation starts over.
    r.next_variant = 2;
    EXPECT_EQ(r.task_title(), "Read: Chapter 1");

    r.variants = "a\n\nb"; // received rows may hold an empty line
    r.next_variant = 1;
    // An empty line is still a variant, so the separator stays, unlike the case with no variants
    // at all.
    EXPECT_EQ(r.task_title(), "Read: ");
}

TEST(RoutineTaskId, IsTheNameBasedUuidOfIdAndDay) {
    // Expected values from an independent UUID v5 implementation.
    struct Case {
        const char* id;
        shared::Day day;
        const char* expected;
    };
    // The last two rows differ only in the case of the id and must agree, so the id's spelling is
    // evened out before hashing. Changing how the name is built would give existing routines
    // different task ids for the same days.
    const std::vector<Case> cases = {
        { "6ba7b810-9dad-11d1-80b4-00c04fd430c8", ymd(2026, 12, 12), "9e550e13-c75d-5e54-bfdc-aeee810abdf3" },
        { "6ba7b810-9dad-11d1-80b4-00c04fd430c8", ymd(2026, 12, 13), "a5b4c000-9457-5147-a2f0-93d9b6c134e6" },
        { "0f8fad5b-d9cb-469f-a165-70867728950e", ymd(2028, 2, 29), "de097fcc-4a09-5aac-8e7b-d94d7d800a89" },
        { "0F8FAD5B-D9CB-469F-A165-70867728950E", ymd(2028, 2, 29), "de097fcc-4a09-5aac-8e7b-d94d7d800a89" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.day);
        Routine r;
        r.id = c.id;
        EXPECT_EQ(r.task_id(c.day), c.expected);
        EXPECT_EQ(r.task_id(c.day), r.task_id(c.day));
    }
}

TEST(RoutineTaskId, IdThatIsNotAUuidGivesNone) {
    // Only the plain form with dashes is accepted. The last two hold the digits of a valid id, but
    // braces or missing dashes are enough to get an empty result.
    for (const char* id :
        { "", "not a uuid", "{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e" }) {
        SCOPED_TRACE(id);
        Routine r;
        r.id = id;
        EXPECT_FALSE(r.task_id(ymd(2026, 12, 12)));
    }
}

TEST(RoutineClone, SharesNothing) {
    Routine source = rule(models::yearly, 3, ymd(2028, 2, 29));
    source.title = "Read";
    source.variants = "a\nb";
    Routine copy = source.clone();
    EXPECT_EQ(copy, source);
    // Both texts are changed in the copy, one by appending and one by clearing, to show that
    // neither edit reaches the source.
    copy.title += "!";
    copy.variants.clear();
    EXPECT_EQ(source.title, "Read");
    EXPECT_EQ(source.variants, "a\nb");
}

} // namespace
