/*
 * Checks how values from the desktop's settings become a dark flag and an animations flag, whether
 * they arrive bare or nested in D-Bus variants. An unexpected type or number must fall back to
 * light, and to animations on.
 */
#include "ui/appearance.h"

#include <QDBusVariant>
#include <gtest/gtest.h>

namespace {

// Depth 0 returns the value unchanged; depth 2 gives a variant holding a variant holding the
// value.
QVariant wrapped(const QVariant& value, int depth) {
    QVariant result = value;
    for (int i = 0; i < depth; ++i)
        result = QVariant::fromValue(QDBusVariant(result));
    return result;
}

TEST(Appearance, ReadsTheColourScheme) {
    struct Case {
        const char* name;
        QVariant value;
        bool dark;
    };
    const std::vector<Case> cases = {
        { "no preference", QVariant(0u), false },
        { "prefers dark", QVariant(1u), true },
        { "prefers light", QVariant(2u), false },
        { "signed dark", QVariant(1), true },
        { "out of range", QVariant(7u), false },
        { "text", QVariant(QStringLiteral("1")), false },
        { "flag", QVariant(true), false },
        { "nothing", QVariant(), false },
    };
    for (const auto& c : cases) {
        for (int depth = 0; depth < 3; ++depth) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(depth) + " variants");
            EXPECT_EQ(ui::Appearance::dark_from(wrapped(c.value, depth)), c.dark);
        }
    }
}

TEST(Appearance, ReadsTheAnimationSetting) {
    EXPECT_FALSE(ui::Appearance::animations_from(wrapped(QVariant(false), 1)));
    EXPECT_TRUE(ui::Appearance::animations_from(wrapped(QVariant(true), 2)));
    // Only a boolean false turns animations off: an unsigned 0 is not one, so they stay on.
    EXPECT_TRUE(ui::Appearance::animations_from(QVariant(0u)));
    EXPECT_TRUE(ui::Appearance::animations_from(QVariant()));
}

} // namespace
