/*
 * Checks, mostly through tables of cases, how typed times, colours, days and language settings
 * become plain values, and what comes back for input that does not fit.
 */
#include "app/src/answers.h"
#include "app/src/language.h"

#include <gtest/gtest.h>

TEST(Answers, ClockReadsHoursAndMinutes)
{
    struct Case {
        const char* text;
        int minutes;
    };
    // The result is minutes since midnight, 9 * 60 + 5 = 545. Blanks may surround the text or
    // follow the colon, but not precede it; whatever does not fit gives -1.
    const Case cases[] = {
        { "9:05", 545 }, { "09:05", 545 }, { "  9:05 ", 545 }, { " 09:05\t", 545 }, { "9: 05", 545 },
        { "00:00", 0 }, { "23:59", 1439 }, { "0:0", 0 },
        { "24:00", -1 }, { "9:60", -1 }, { "905", -1 }, { "9 :05", -1 }, { "123:45", -1 }, { "", -1 },
        { "9:05 am", -1 }, { "9:005", -1 }, { "-1:05", -1 }, { "9:", -1 }, { ":05", -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(answers::clock(c.text), c.minutes);
    }
}

TEST(Answers, PaletteIndexIgnoresAlpha)
{
    EXPECT_EQ(answers::palette_index(QColor(0xb8, 0x87, 0x6c)), 2);
    EXPECT_EQ(answers::palette_index(QColor(0xb8, 0x87, 0x6c, 10)), 2);
    EXPECT_EQ(answers::palette_index(QColor(0x8c, 0x9a, 0x7c)), 0);
    // One step off in a single channel is no match: the nearest colour is not taken.
    EXPECT_EQ(answers::palette_index(QColor(0xb8, 0x87, 0x6d)), -1);
    EXPECT_EQ(answers::palette_index(QColor(0xb9, 0x87, 0x6c)), -1);
}

TEST(Answers, MonthOffsetCountsCalendarMonths)
{
    using namespace date;
    // Days of the month do not count: 25 December to 3 February is 40 days but 2 months.
    const shared::Day today { year(2026), month(12), day(25) };
    EXPECT_EQ(answers::month_offset(today, shared::Day { year(2027), month(2), day(3) }), 2);
    EXPECT_EQ(answers::month_offset(today, today), 0);
    EXPECT_EQ(answers::month_offset(today, shared::Day { year(2025), month(12), day(31) }), -12);
}

TEST(Language, PreferenceThenSystemTag)
{
    struct Case {
        int language;
        const char* tag;
        const char* code;
    };
    // 1 and 2 force a language; 0, and the unknown 7, follow the tag, whose "de" must be lower
    // case.
    const Case cases[] = {
        { 1, "de-DE", "en" }, { 2, "en-US", "de" }, { 0, "de-AT", "de" }, { 0, "de", "de" }, { 0, "d", "en" },
        { 0, "DE-de", "en" }, { 0, "en-DE", "en" }, { 0, "", "en" }, { 7, "de-CH", "de" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.language));
        EXPECT_EQ(app::language_code(c.language, c.tag).toStdString(), c.code);
    }
}
