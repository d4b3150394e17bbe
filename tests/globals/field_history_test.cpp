#include "ui/field_history.h"

#include <gtest/gtest.h>

namespace {

using ui::FieldHistory;
using ui::FieldText;

// A field's states as the user's edits made them, in stored form; the field shows each line break as a space.
class FieldHistoryTest : public testing::Test {
protected:
    void SetUp() override {
        history.set_form(FieldText::OneLine);
        history.clear(ui::field_shown(stored, FieldText::OneLine));
    }

    void edit(const QString& after) {
        history.add(ui::field_shown(after, FieldText::OneLine), stored, after);
        stored = after;
    }

    // The stored text the field's undo or redo to `shown` gives; "undefined" where there is none.
    std::string step(const QString& shown, bool forward) {
        const QVariant back = history.step(stored, shown, forward);
        if (!back.isValid())
            return "undefined";
        stored = back.toString();
        return stored.toStdString();
    }

    FieldHistory history;
    QString stored = QStringLiteral("a\r\nb");
};

// Undo walks back over runs of typing the field undoes at once and gives each state's stored bytes; redo walks
// forward again.
TEST_F(FieldHistoryTest, StepsToTheStoredTextOfEachState) {
    edit("ab");
    edit("abx");
    edit("abxy");
    edit("a\r\nbxy");
    EXPECT_EQ(step("abxy", false), "abxy");
    EXPECT_EQ(step("ab", false), "ab") << "the typed run undone at once";
    EXPECT_EQ(step("a b", false), "a\r\nb");
    EXPECT_EQ(step("ab", true), "ab");
    EXPECT_EQ(step("abxy", true), "abxy");
    EXPECT_EQ(step("a bxy", true), "a\r\nbxy");
}

// A new edit drops what could have been redone, and a state the history does not know gives nothing and starts
// it again there.
TEST_F(FieldHistoryTest, UnknownStatesGiveNothing) {
    edit("ab");
    EXPECT_EQ(step("a b", false), "a\r\nb");
    edit("a\r\nbz");
    EXPECT_EQ(step("ab", true), "undefined") << "nothing to redo after an edit";
    EXPECT_EQ(step("q", false), "undefined");
    stored = "q";
    edit("qr");
    EXPECT_EQ(step("q", false), "q");
}

// A stored text that is not the one the history left, shorter than its changes even, is not given for a state.
TEST_F(FieldHistoryTest, AnotherStoredTextGivesNothing) {
    for (const char* other : { "zz", "" }) {
        SCOPED_TRACE(other);
        stored = QStringLiteral("a\r\nb");
        SetUp();
        edit("abcd");
        stored = other;
        EXPECT_EQ(step("a b", false), "undefined");
    }
}

} // namespace
