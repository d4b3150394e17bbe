/*
 * Checks the texts the interface shows for days, due dates, durations, hours and repeats, in
 * English and in German, from one table of cases. A fixture puts the process-wide locale and
 * translator in place and has the names made anew, so each test starts in English and may switch
 * to German once. A further test watches the lists and signals during that switch. Number
 * formatting is tested on its own, without the fixture.
 */
#include "ui/names.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTranslator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Offset is in days from today; weekday counts from 0 for Monday and month from 0 for January,
// while day is the plain day of the month. So (2, 4, 5, 11) reads "Fri, 5 Dec". Nothing is checked
// here, which lets cases pass values out of range.
ui::Date date(int offset, int weekday, int day, int month) {
    ui::Date value;
    value.offset = offset;
    value.weekday = weekday;
    value.day = day;
    value.month = month;
    return value;
}

// Repeat is 0 for weekly, 1 daily, 2 every two weeks, 3 monthly and 4 yearly; the case with 9
// expects the weekly text. The date's offset is 0, yet a yearly routine must name its day and
// month and not say "Today".
ui::Routine routine(int repeat, int day = 1, int month = 0) {
    ui::Routine value;
    value.repeat = repeat;
    value.day = date(0, 0, day, month);
    return value;
}

// Names in English, or in German with the translation the program ships.
class NamesTest : public testing::Test {
protected:
    // The names object exists before this runs and may have been made under the machine's own
    // locale, so the default is set first and the texts are made anew after it.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English));
        names->retranslate();
    }

    // Translator and default locale belong to the process, not to the fixture; left in place they
    // would carry German into later tests. The pointer is null in tests that stayed in English.
    void TearDown() override {
        if (german)
            QCoreApplication::removeTranslator(german.get());
        QLocale::setDefault(QLocale(QLocale::English));
    }

    // The translator and the locale both have to be in place before the names are made anew. A
    // failed load returns from this helper alone: the calling test goes on, still in English, and
    // its comparisons fail too.
    void use_german() {
        german = std::make_unique<QTranslator>();
        ASSERT_TRUE(german->load(QStringLiteral(":/i18n/brindlow_de.qm")));
        QCoreApplication::installTranslator(german.get());
        QLocale::setDefault(QLocale(QLocale::German));
        names->retranslate();
    }

    // Declared before the names because members are initialised in this order and the names take
    // it as their parent. As a QObject parent it also deletes them, which is why they are held by
    // a plain pointer.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    ui::Names* names = new ui::Names(owner.get());
    std::unique_ptr<QTranslator> german;
};

// The call is stored as a function, so the same case can run against the names in either language.
struct Case {
    const char* name;
    std::function<QString(const ui::Names&)> call;
    const char* english;
    const char* german;
};

// Hours are rounded to one decimal with halves away from zero: 2.25 gives 2.3 and -0.25 gives
// -0.3, while -0.04 gives 0 without a sign. Durations split at 60, so 135 is 2 hours and 15
// minutes. A weekday or month out of range gives an empty name and leaves the rest of the text
// standing, as in ", 7 Jan". Rows 0 to 6 are weekdays, 7 and 8 the month and the year.
const std::vector<Case> cases = {
    { "day today ignores the other fields", [](auto& n) { return n.day(date(0, 9, 40, 20)); }, "Today", "Heute" },
    { "day tomorrow", [](auto& n) { return n.day(date(1, 0, 1, 0)); }, "Tomorrow", "Morgen" },
    { "day yesterday", [](auto& n) { return n.day(date(-1, 0, 1, 0)); }, "Yesterday", "Gestern" },
    { "day later", [](auto& n) { return n.day(date(2, 4, 5, 11)); }, "Fri, 5 Dec", "Fr, 5. Dez" },
    { "day weekday out of range", [](auto& n) { return n.day(date(5, 9, 7, 0)); }, ", 7 Jan", ", 7. Jan" },
    { "day month out of range", [](auto& n) { return n.day(date(5, 0, 7, 12)); }, "Mon, 7 ", "Mo, 7. " },
    { "due today", [](auto& n) { return n.due(date(0, 0, 1, 0)); }, "Due today", "Heute fällig" },
    { "due tomorrow", [](auto& n) { return n.due(date(1, 0, 1, 0)); }, "Due tomorrow", "Morgen fällig" },
    { "due yesterday", [](auto& n) { return n.due(date(-1, 0, 1, 0)); }, "Due yesterday", "Gestern fällig" },
    { "due earlier", [](auto& n) { return n.due(date(-3, 0, 1, 2)); }, "Due Mon, 1 Mar", "Fällig Mo, 1. Mär" },
    { "duration 0", [](auto& n) { return n.duration(0); }, "0m", "0 min" },
    { "duration 45", [](auto& n) { return n.duration(45); }, "45m", "45 min" },
    { "duration 59", [](auto& n) { return n.duration(59); }, "59m", "59 min" },
    { "duration 60 keeps the minutes", [](auto& n) { return n.duration(60); }, "1h 0m", "1 h 0 min" },
    { "duration 135", [](auto& n) { return n.duration(135); }, "2h 15m", "2 h 15 min" },
    { "duration 1439", [](auto& n) { return n.duration(1439); }, "23h 59m", "23 h 59 min" },
    { "duration negative", [](auto& n) { return n.duration(-5); }, "-5m", "-5 min" },
    { "hours half rounds up", [](auto& n) { return n.hours(2.25f); }, "2.3h", "2,3 h" },
    { "hours integral", [](auto& n) { return n.hours(3.0f); }, "3h", "3 h" },
    { "hours small", [](auto& n) { return n.hours(0.04f); }, "0h", "0 h" },
    { "hours quarter", [](auto& n) { return n.hours(0.25f); }, "0.3h", "0,3 h" },
    { "hours to a whole", [](auto& n) { return n.hours(7.96f); }, "8h", "8 h" },
    { "hours negative half away from zero", [](auto& n) { return n.hours(-0.25f); }, "-0.3h", "-0,3 h" },
    { "hours negative rounding to zero", [](auto& n) { return n.hours(-0.04f); }, "0h", "0 h" },
    { "hours large", [](auto& n) { return n.hours(1234.5f); }, "1234.5h", "1234,5 h" },
    { "repeats weekly", [](auto& n) { return n.repeats(routine(0)); }, "Weekly", "Wöchentlich" },
    { "repeats daily", [](auto& n) { return n.repeats(routine(1)); }, "Daily", "Täglich" },
    { "repeats two weeks", [](auto& n) { return n.repeats(routine(2)); }, "Every two weeks", "Alle zwei Wochen" },
    { "repeats monthly", [](auto& n) { return n.repeats(routine(3, 31)); }, "Monthly on day 31",
        "Monatlich am 31." },
    { "repeats yearly", [](auto& n) { return n.repeats(routine(4, 5, 2)); }, "Yearly on 5 Mar",
        "Jährlich am 5. Mär" },
    { "repeats yearly in May", [](auto& n) { return n.repeats(routine(4, 1, 4)); }, "Yearly on 1 May",
        "Jährlich am 1. Mai" },
    // The yearly summary names the short month, as the day labels do.
    { "repeats yearly in October", [](auto& n) { return n.repeats(routine(4, 3, 9)); }, "Yearly on 3 Oct",
        "Jährlich am 3. Okt" },
    { "repeats yearly in December", [](auto& n) { return n.repeats(routine(4, 24, 11)); }, "Yearly on 24 Dec",
        "Jährlich am 24. Dez" },
    { "repeats yearly month out of range", [](auto& n) { return n.repeats(routine(4, 5, 12)); }, "Yearly on 5 ",
        "Jährlich am 5. " },
    { "repeats monthly ignores the month", [](auto& n) { return n.repeats(routine(3, 1, 11)); }, "Monthly on day 1",
        "Monatlich am 1." },
    { "repeats unknown kind", [](auto& n) { return n.repeats(routine(9)); }, "Weekly", "Wöchentlich" },
    { "row month", [](auto& n) { return n.row(7); }, "Month", "Monat" },
    { "row year", [](auto& n) { return n.row(8); }, "Year", "Jahr" },
    { "row sunday", [](auto& n) { return n.row(6); }, "Sun", "So" },
    { "row out of range", [](auto& n) { return n.row(-1); }, "", "" },
    { "row nine", [](auto& n) { return n.row(9); }, "", "" },
};

TEST_F(NamesTest, FormatsInEnglish) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*names).toStdString(), c.english);
    }
}

// Runs on the object that was English a moment before, so it also shows that no text from the
// first language stays behind.
TEST_F(NamesTest, FormatsInGerman) {
    use_german();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*names).toStdString(), c.german);
    }
}

// The lists start at January and Monday, so index 2 is March and index 6 is Sunday, matching the
// numbers used in the dates above.
TEST_F(NamesTest, ListsFollowTheLanguage) {
    EXPECT_EQ(names->months().size(), 12);
    EXPECT_EQ(names->months()[2], QStringLiteral("March"));
    EXPECT_EQ(names->months_short()[4], QStringLiteral("May"));
    EXPECT_EQ(names->weekdays()[6], QStringLiteral("Sunday"));
    EXPECT_EQ(names->weekdays_short()[0], QStringLiteral("Mon"));

    // The spies start after the fixture's setup, so its own renewal is not counted. One switch of
    // language has to give one signal each.
    QSignalSpy months(names, &ui::Names::months_short_changed);
    QSignalSpy revision(names, &ui::Names::revision_changed);
    // Taken as a starting value because the setup has already renewed the names; just the step of
    // one is fixed.
    const int before = names->revision();
    use_german();
    EXPECT_EQ(months.count(), 1);
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(names->revision(), before + 1);
    EXPECT_EQ(names->months()[2], QStringLiteral("März"));
    EXPECT_EQ(names->months_short()[2], QStringLiteral("Mär"));
    EXPECT_EQ(names->months_short()[9], QStringLiteral("Okt"));
    EXPECT_EQ(names->weekdays()[2], QStringLiteral("Mittwoch"));
    EXPECT_EQ(names->weekdays_short()[6], QStringLiteral("So"));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(names->menu_titles(), (QList<QString> { "Pause", "Erledigt", "Brindlow anzeigen" }));
}

TEST(NumberText, WritesTheShortestForm) {
    struct Number {
        double value;
        const char* text;
    };
    // The double made from 0.1f is about 0.10000000149, yet "0.1" is expected, so digits that come
    // from widening a float must not show. 16777217 is one more than 2 to the power of 24 and does
    // not fit a float, so it has to keep its last digit. Large and small values are written
    // without an exponent, and negative zero without its sign.
    const std::vector<Number> numbers = {
        { 3, "3" },
        { 0.1f, "0.1" },
        { 2.3f, "2.3" },
        { -0.0, "0" },
        { -12.5, "-12.5" },
        { 16777215, "16777215" },
        { 16777217, "16777217" },
        { 123456789.25, "123456789.25" },
        { 1e20, "100000000000000000000" },
        { 1e-7, "0.0000001" },
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(ui::number_text(n.value, u'.').toStdString(), n.text);
    }
    // The decimal separator is the one the caller passes, here a comma.
    EXPECT_EQ(ui::number_text(0.5, u',').toStdString(), "0,5");
}

} // namespace
