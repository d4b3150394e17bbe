/*
 * Checks the goal and routine actions against a real database, and the rules that place a routine
 * on the rows of the plan. A test stores rows through the fixture, runs an action in a transaction
 * and compares what it then reads back. Actions that must change nothing are checked by comparing
 * the names or whole rows from before and after. Tables of moves start every case on a fresh
 * database, since one move would change the places the next one counts from.
 */
#include "app/src/actions.h"
#include "fixture.h"

#include <limits>

using namespace actions_test;

namespace {

const shared::Day today_ = day(2024, 3, 13);
constexpr auto beyond = std::numeric_limits<std::size_t>::max(); // a negative index from a view
// One bit for each weekday, counted from Monday as bit 0, so Wednesday is 1 << 2. Rows 0 to 6 of
// the plan use the same numbers.
constexpr std::int16_t monday = 1, tuesday = 2, wednesday = 4, thursday = 8;

class GoalActions : public Database {
protected:
    // Active A..E at 0..4, archived X, Y at 0, 1.
    void put_goals() {
        int i = 0;
        for (const char* name : { "A", "B", "C", "D", "E" })
            put(goal(name, i++));
        // Archived goals count their positions from 0 again but are listed after the active ones,
        // so X and Y are at places 5 and 6 of the whole list.
        put(goal("X", 0, true));
        put(goal("Y", 1, true));
    }
    // The goal must exist, because the optional is dereferenced unchecked.
    models::Goal stored(const std::string& name) { return *ok(database::statements::goal_query(*db, uuid_of(name))); }
};

TEST_F(GoalActions, SaveCreatesLastAmongActiveWithColourText) {
    put_goals();
    // An empty id asks for a new goal. The name is trimmed, and a description of white space alone
    // is stored as empty.
    run([](database::Connection& c) { return actions::goal_save(c, "", "  Health ", " \t\n", 0x8c, 0x9a, 0x7c); });
    const auto goals = ok(database::statements::goals_query(*db));
    // The new goal follows the five active ones, at index 5, and pushes the archived X and Y back
    // by one.
    const auto created = goals[5];
    EXPECT_EQ(created.name, "Health");
    EXPECT_EQ(created.description, "");
    EXPECT_EQ(created.color, "#8c9a7c");
    // One more than E's 4, the highest active position; the archived positions do not count.
    EXPECT_EQ(created.position, 5);
    EXPECT_FALSE(created.archived);

    run([](database::Connection& c) { return actions::goal_save(c, uuid_of("X"), "Renamed", "d", 0x0a, 0, 0xff); });
    const auto edited = stored("X");
    EXPECT_EQ(edited.name, "Renamed");
    // Each part takes two digits, so 0x0a and 0 keep their leading zeros.
    EXPECT_EQ(edited.color, "#0a00ff");
    EXPECT_TRUE(edited.archived);
    EXPECT_EQ(edited.position, 0);
    EXPECT_TRUE(edited.dirty);

    const auto before = goal_names();
    run([](database::Connection& c) { return actions::goal_save(c, uuid_of("gone"), "New", "", 1, 2, 3); });
    EXPECT_EQ(goal_names(), before) << "an unknown id creates nothing";
}

TEST_F(GoalActions, MoveStaysWithinTheGroup) {
    struct Case {
        const char* name;
        std::size_t from;
        std::size_t to;
        std::vector<std::string> names;
    };
    // `from` and `to` are places in the whole list, active goals first. `to` is where the goal
    // ends up after its removal: moving B from 1 to 3 gives A, C, D, B, E. A target in the other
    // group never changes the archived state: an active goal goes last among the active ones, and
    // an archived goal stays put.
    const Case cases[] = {
        { "later place", 1, 3, { "A", "C", "D", "B", "E", "X", "Y" } },
        { "earlier place", 3, 0, { "D", "A", "B", "C", "E", "X", "Y" } },
        { "into the archived rows goes last", 1, 5, { "A", "C", "D", "E", "B", "X", "Y" } },
        { "archived to active rows", 6, 1, { "A", "B", "C", "D", "E", "X", "Y" } },
        { "within archived", 6, 5, { "A", "B", "C", "D", "E", "Y", "X" } },
        { "negative target goes last", 0, beyond, { "B", "C", "D", "E", "A", "X", "Y" } },
        { "from past the end", 7, 0, { "A", "B", "C", "D", "E", "X", "Y" } },
        { "negative source", beyond, 0, { "A", "B", "C", "D", "E", "X", "Y" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already called SetUp once, so each case first tears that down,
        // and the last case is left for the framework's own TearDown.
        TearDown();
        SetUp();
        put_goals();
        run([&](database::Connection& conn) { return actions::goal_move(conn, c.from, c.to); });
        EXPECT_EQ(goal_names(), c.names);
    }
}

TEST_F(GoalActions, ArchiveGoesLastInTheGroupItJoins) {
    put_goals();
    run([](database::Connection& c) { return actions::goal_archive(c, uuid_of("B")); });
    EXPECT_TRUE(stored("B").archived);
    // Archived X and Y hold 0 and 1, so B gets 2. It is a separate count from that of the active
    // goals, where C also has 2.
    EXPECT_EQ(stored("B").position, 2);
    EXPECT_EQ(stored("C").position, 2) << "the group it left keeps its gap";

    // The same action on an archived goal brings it back. It goes after E at 4, so it gets 5 and
    // not its old place 1.
    run([](database::Connection& c) { return actions::goal_archive(c, uuid_of("B")); });
    EXPECT_FALSE(stored("B").archived);
    EXPECT_EQ(stored("B").position, 5);

    const auto before = goal_names();
    run([](database::Connection& c) { return actions::goal_archive(c, uuid_of("gone")); });
    EXPECT_EQ(goal_names(), before);
}

TEST(RoutineRules, WeekdayAndRows) {
    struct Case {
        std::int16_t repeat;
        std::int16_t weekdays;
        std::int16_t weekday;
        std::vector<int> rows;
    };
    // Weekly kinds stand on one row for each set bit, and the weekday is the lowest set bit:
    // 0b0100100 has bits 2 and 5, so weekday 2 and rows 2 and 5. Without a bit for Monday to
    // Sunday the weekday is 6, though a weekly routine then stands on no row. Monthly and yearly
    // routines stand on rows 7 and 8 whatever their weekdays.
    const Case cases[] = {
        { models::weekly, 0b0100100, 2, { 2, 5 } }, { models::weekly, 0, 6, {} },
        { models::weekly, 0b1000000, 6, { 6 } }, { models::every_two_weeks, 0b0000011, 0, { 0, 1 } },
        { models::weekly, static_cast<std::int16_t>(0xff80), 6, {} }, // bits beyond Sunday stand on no row
        { models::daily, 0, 6, { 0, 1, 2, 3, 4, 5, 6 } }, { models::monthly, 0b0000100, 2, { 7 } },
        { models::yearly, 0, 6, { 8 } }, { 9, 0b0000001, 0, { 0 } }, // an unknown repeat from a peer counts as weekly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " weekdays " << c.weekdays);
        models::Routine routine { .repeat = c.repeat, .weekdays = c.weekdays };
        EXPECT_EQ(actions::weekday_of(c.weekdays), c.weekday);
        EXPECT_EQ(actions::rows(routine), c.rows);
        // The valid rows are 0 to 8, so these two are the nearest on either side.
        EXPECT_FALSE(actions::stands_on(routine, -1));
        EXPECT_FALSE(actions::stands_on(routine, 9));
    }
}

class RoutineActions : public Database {
protected:
    // Every save passes the same three variants, of which "a\nb" should remain: trimmed, and
    // without the empty one. The anchor is passed for weekly routines too, so that a test can see
    // it dropped.
    void save(std::string id, std::string title, std::int16_t repeat, std::int16_t weekdays,
        shared::Day anchor = day(2024, 3, 20)) {
        run([&](database::Connection& c) {
            return actions::routine_save(c, id, title, repeat, weekdays, anchor, uuid_of("g"), { " a ", "", "b" });
        });
    }
    models::Routine titled(const std::string& title) {
        for (const auto& routine : ok(database::statements::routines_query(*db))) {
            if (routine.title == title)
                return routine;
        }
        // The empty routine lets the test go on to its other checks after the failure is recorded.
        ADD_FAILURE() << "no routine " << title;
        return {};
    }
    void move(int from_row, std::size_t from, int to_row, std::size_t to) {
        run([&](database::Connection& c) { return actions::routine_move(c, from_row, from, to_row, to, today_); });
    }
    // Routines named A..E on Monday at positions 0..4.
    void put_row() {
        int i = 0;
        for (const char* name : { "A", "B", "C", "D", "E" }) {
            auto r = routine(uuid(i + 1), models::weekly, monday, i);
            // The builder uses the id text as the title, so the short name has to be set
            // afterwards.
            r.title = name;
            put(r);
            ++i;
        }
    }
};

// The editor shows stored texts through UTF-16 (a broken UTF-8 sequence as U+FFFD): a text it hands back as shown
// keeps its stored bytes, untrimmed white space and all, and each variant is matched in order, so the variants
// around an edited, added or removed one keep theirs, with the line break that ended them. An edited text is
// trimmed.
TEST_F(RoutineActions, SaveKeepsTheStoredBytesOfTextsGivenBackAsShown) {
    // The byte 0xff never occurs in valid UTF-8, so the shown title differs from the stored one.
    // In the variants below, the escape ends before "max" because "m" is not a hexadecimal digit.
    const std::string title = " Intervals \xff";
    const std::string variants = "LT2\r\nVO\xffmax\n\nZ";
    const std::string shown_title = " Intervals \uFFFD";
    const std::string shown_vo = "VO\uFFFDmax";
    const std::string edged = "  A  \r\nB\n\tC ";
    const struct {
        const char* name;
        std::string stored;
        std::string title;
        std::vector<std::string> variants;
        std::string stored_title;
        std::string stored_variants;
    } cases[] = {
        { "all as shown", variants, shown_title, { "LT2", shown_vo, "", "Z" }, title, variants },
        { "first variant removed, one added", variants, shown_title, { shown_vo, "", "Z", " new " }, title,
            "VO\xffmax\nZ\nnew" },
        { "title and a variant edited", variants, " Intervals! ", { "LT2", shown_vo + "x", "", "Z" }, "Intervals!",
            "LT2\r\nVO\uFFFDmaxx\nZ" },
        { "the last variants removed", variants, shown_title, { "LT2", shown_vo }, title, "LT2\r\nVO\xffmax" },
        { "the middle one edited among blank-edged ones", edged, shown_title, { "  A  ", "B2 ", "\tC " }, title,
            "  A  \r\nB2\n\tC " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = routine("r", models::weekly, monday);
        stored.title = title;
        stored.variants = c.stored;
        // Every case writes the same id, so this resets the routine without a new database.
        put(stored);
        run([&](database::Connection& connection) {
            return actions::routine_save(
                connection, uuid_of("r"), c.title, models::weekly, monday, today_, uuid_of("g"), c.variants);
        });
        const auto saved = get_routine("r");
        EXPECT_EQ(saved.title, c.stored_title);
        EXPECT_EQ(saved.variants, c.stored_variants);
        EXPECT_TRUE(saved.dirty);
    }
}

TEST_F(RoutineActions, SavePositionsAfterTheRowsItJoins) {
    // Each row has a different highest position, 4 on Monday, 7 on Tuesday and 9 on the monthly
    // row, so the position given shows which row was counted. The monthly routine also has the
    // Monday bit, which must not make it count for Monday.
    put(routine(uuid(1), models::weekly, monday, 0));
    put(routine(uuid(2), models::weekly, monday, 4));
    put(routine(uuid(3), models::weekly, tuesday, 7));
    put(routine(uuid(4), models::monthly, monday, 9));

    save("", "  New ", models::weekly, monday);
    auto created = titled("New");
    EXPECT_EQ(created.position, 5);
    EXPECT_EQ(created.variants, "a\nb");
    EXPECT_EQ(created.day, std::nullopt) << "weekly keeps no anchor";
    EXPECT_EQ(created.next_variant, 0);

    save(created.id, "Renamed", models::weekly, monday);
    EXPECT_EQ(titled("Renamed").position, 5) << "same rows keep the position";

    // A change of weekday puts the routine after the 7 on Tuesday, hence 8.
    save(created.id, "Renamed", models::weekly, tuesday);
    EXPECT_EQ(titled("Renamed").position, 8);
    EXPECT_EQ(titled("Renamed").weekday, 1);

    save("", "Monthly", models::monthly, 0, day(2024, 4, 30));
    const auto monthly = titled("Monthly");
    // With no weekday bits the weekday is 6, although the anchor 2024-04-30 is a Tuesday: it is
    // not taken from the date.
    EXPECT_EQ(monthly.weekday, 6);
    EXPECT_EQ(monthly.day, day(2024, 4, 30));
    EXPECT_EQ(monthly.position, 10);

    const auto before = ok(database::statements::routines_query(*db));
    save(uuid(99), "Gone", models::weekly, monday);
    EXPECT_EQ(ok(database::statements::routines_query(*db)), before) << "an unknown id creates nothing";
}

TEST_F(RoutineActions, MoveWithinARowCountsPlacesBeforeTheRemoval) {
    struct Case {
        const char* name;
        std::size_t from;
        std::size_t to;
        std::vector<std::string> row;
    };
    // Here `to` is a gap in the row as it was before the removal, unlike in goal_move. Moving B
    // from 1 to 3 puts it before D, which gives A, C, B, D, E. Targets past the end mean last, and
    // a source outside the row moves nothing.
    const Case cases[] = {
        { "later place", 1, 3, { "A", "C", "B", "D", "E" } },
        { "earlier place", 3, 1, { "A", "D", "B", "C", "E" } },
        { "past the end", 0, 99, { "B", "C", "D", "E", "A" } },
        { "negative target", 0, beyond, { "B", "C", "D", "E", "A" } },
        { "from past the end", 5, 0, { "A", "B", "C", "D", "E" } },
        { "negative source", beyond, 0, { "A", "B", "C", "D", "E" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        put_row();
        move(0, c.from, 0, c.to);
        EXPECT_EQ(plan_row(0), c.row);
    }
}

TEST_F(RoutineActions, MoveAcrossRowsOnlyForWeeklyKinds) {
    put_row();
    auto both = routine(uuid(10), models::weekly, monday | thursday, 9);
    both.title = "MoTh";
    put(both);
    auto wed = routine(uuid(11), models::weekly, wednesday, 0);
    wed.title = "W";
    put(wed);
    auto two_weekly = routine(uuid(12), models::every_two_weeks, tuesday, 0);
    two_weekly.title = "Two";
    put(two_weekly);
    const auto untouched = ok(database::statements::routines_query(*db));

    // Monday's row lists A..E, then MoTh.
    move(0, 5, 3, 0); // already on Thursday
    move(0, 5, 7, 0); // not onto the monthly row
    move(0, 5, -1, 0);
    move(-1, 0, 2, 0);
    EXPECT_EQ(ok(database::statements::routines_query(*db)), untouched);

    // Monday's bit is exchanged for Wednesday's, so 1 | 8 becomes 4 | 8 and the lowest bit makes
    // the weekday 2. Place 0 was held by W at position 0, so this also checks that the moved
    // routine comes before it.
    move(0, 5, 2, 0);
    const auto moved = titled("MoTh");
    EXPECT_EQ(moved.weekdays, wednesday | thursday) << "it keeps its other weekday";
    EXPECT_EQ(moved.weekday, 2);
    EXPECT_EQ(moved.day, std::nullopt);
    EXPECT_EQ(plan_row(2), (std::vector<std::string> { "MoTh", "W" }));
    EXPECT_EQ(plan_row(0), (std::vector<std::string> { "A", "B", "C", "D", "E" }));

    // From Tuesday's row to Friday's, row 4, so the only bit left is 1 << 4.
    move(1, 0, 4, 0);
    const auto friday = titled("Two");
    EXPECT_EQ(friday.weekdays, 1 << 4);
    EXPECT_EQ(friday.day, today_) << "a two-weekly routine without anchor gets today";
}

TEST_F(RoutineActions, DailyMovesOnlyWithinItsRow) {
    auto a = routine(uuid(1), models::weekly, monday, 0);
    a.title = "A";
    put(a);
    auto daily = routine(uuid(2), models::daily, 0, 1);
    daily.title = "Daily";
    put(daily);
    // A daily routine already stands on Wednesday's row as on every weekday, so this move must
    // leave the stored row untouched. The next one only changes its order on Monday.
    move(0, 1, 2, 0);
    EXPECT_EQ(titled("Daily"), daily);
    move(0, 1, 0, 0);
    EXPECT_EQ(plan_row(0), (std::vector<std::string> { "Daily", "A" }));
}

TEST_F(RoutineActions, RemoveMarksDeletedAndLeavesItsTask) {
    put(routine(uuid(1), models::daily, 0));
    auto t = task("its task", today_);
    t.routine_id = uuid(1);
    put(t);
    // The routine is only marked, so its row can still be read afterwards, and its task stays
    // listed.
    run([](database::Connection& c) { return actions::routine_remove(c, uuid(1)); });
    EXPECT_TRUE(get_routine(uuid(1)).deleted);
    EXPECT_EQ(listed(today_), (std::vector<std::string> { "its task" }));
    // No routine has this id. `run` fails the test on an error, so this checks that the action
    // accepts an unknown id.
    run([](database::Connection& c) { return actions::routine_remove(c, uuid(2)); });
}

} // namespace
