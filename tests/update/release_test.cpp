/*
 * Checks how an update is found: a version is compared as three numbers, a release feed is read as
 * JSON, and both steps then run together over HTTP. The parsing tests call the update functions
 * directly with tables of text. The `Check` tests give a local server its reply for the feed's
 * path and then call `update::newer`, so the reply has to be set first. That result has two
 * layers: the outer one says whether the check worked, the inner one holds a version only when it
 * is newer than the running one.
 */
#include "app/src/update/release.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

using support::Reply;
using support::Server;

TEST(Version, OfferedOnlyWhenNewerThanTheRunningOne) {
    struct Case {
        const char* offered;
        bool newer;
    };
    // Text that does not parse gives false here, not an error. Leading zeros and one plus sign
    // before a number are accepted; spaces, a leading v, empty parts and a count of parts other
    // than three are not. The last two rows sit on the 64-bit edge: 18446744073709551615 still
    // fits, one more does not.
    const Case cases[] = {
        { "0.18.2", true },
        { "0.19.0", true },
        { "1.0.0", true },
        { "0.18.10", true }, // numbers, not text
        { "00.019.0", true },
        { "+0.+19.+0", true },
        { "0.18.1", false },
        { "0.18.0", false },
        { "0.9.99", false },
        { "0.19", false },
        { "0.19.0.1", false },
        { "v0.19.0", false },
        { "0.19.0 ", false },
        { " 0.19.0", false },
        { "0..19", false },
        { "0.19.", false },
        { "++0.19.0", false },
        { "-0.19.0", false },
        { "+", false },
        { "", false },
        { "0.19.18446744073709551616", false }, // past 64 bits
        { "18446744073709551615.0.0", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(update::is_newer(c.offered, "0.18.1"), c.newer);
    }
}

TEST(Version, ParsesThreeUnsignedNumbers) {
    EXPECT_EQ(update::parse("00.019.+7"), (std::array<std::uint64_t, 3> { 0, 19, 7 }));
    EXPECT_EQ(update::parse("18446744073709551615.1.2"), (std::array<std::uint64_t, 3> { UINT64_MAX, 1, 2 }));
    EXPECT_FALSE(update::parse("1.2.3.4"));
    EXPECT_FALSE(update::parse("1.2.a"));
}

TEST(Feed, ReadsTheVersionMemberOnly) {
    struct Case {
        const char* json;
        const char* version; // null: unreadable
        const char* error_part;
    };
    // "not a version" is read without complaint, because this step only takes the string out;
    // `is_newer` is what turns malformed text down.
    const Case cases[] = {
        { R"({"version":"0.19.0"})", "0.19.0", "" },
        { R"({"version":"0.19.0","notes":"x","size":12})", "0.19.0", "" },
        { R"({"version":"not a version"})", "not a version", "" },
        { R"({"notes":"x"})", nullptr, "missing member \"version\"" },
        { R"({"version":19})", nullptr, "member \"version\" is not a string" },
        { R"(["0.19.0"])", nullptr, "not a JSON object" },
        { "<html>", nullptr, "parse error" },
        { "", nullptr, "parse error" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = update::read_release(c.json);
        if (c.version) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, c.version);
        } else {
            ASSERT_FALSE(read);
            EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
        }
    }
}

class Check : public testing::Test {
protected:
    // Half a second of idle time keeps the stalled case short, yet leaves room for the 100 ms gaps
    // of the paced feed.
    update::Settings settings() {
        update::Settings s;
        s.site = server.site();
        s.version = "0.18.1";
        s.timeouts.connect = std::chrono::milliseconds(2000);
        s.timeouts.idle = std::chrono::milliseconds(500);
        return s;
    }
    Server server;
};

TEST_F(Check, GivesTheFeedsVersionTextUnchangedWhenNewer) {
    server.set("/releases/release.json", Reply { 200, R"({"version":"00.019.0"})" });
    const auto found = update::newer(settings());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, std::optional<std::string>("00.019.0"));

    // Setting the same path again replaces the first reply. An equal version is a successful check
    // with an empty inner value, so the two assertions below look at different layers.
    server.set("/releases/release.json", Reply { 200, R"({"version":"0.18.1"})" });
    const auto same = update::newer(settings());
    ASSERT_TRUE(same);
    EXPECT_FALSE(*same);
}

TEST_F(Check, FailuresNameTheSiteAndTheReason) {
    struct Case {
        const char* name;
        Reply reply;
        const char* reason;
    };
    const Case cases[] = {
        { "status", Reply { 503, "busy" }, "status code 503" },
        { "missing version", Reply { 200, "{}" }, "missing member \"version\"" },
        { "not UTF-8", Reply { 200, "{\"version\":\"\xff\"}" }, "not UTF-8" },
        // A server that sends headers and then nothing must not hold the check for ever.
        { "stalled", Reply { 200, "", false, true }, "timed out" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set("/releases/release.json", c.reply);
        const auto found = update::newer(settings());
        ASSERT_FALSE(found);
        const std::string prefix = "get the newest version from " + server.site() + ": ";
        // A backward search from position 0 can match only at the very start, so this tests for a
        // prefix.
        EXPECT_EQ(found.error().rfind(prefix, 0), 0u) << found.error();
        EXPECT_NE(found.error().find(c.reason), std::string::npos) << found.error();
    }
}

// Only a request on which nothing moves is cut off: a feed that still comes after many times the idle bound is read
// whole.
TEST_F(Check, AFeedThatStillComesIsReadWhole) {
    // The JSON around the 98304 letters adds 31 bytes, which makes 24 full pieces of 4096 bytes
    // and a last one of 31.
    const std::string feed = R"({"version":"0.19.0","notes":")" + std::string(24 * 4096, 'n') + "\"}";
    // 25 pieces a tenth of a second apart: five times the idle bound.
    server.set(
        "/releases/release.json", Reply { .body = feed, .chunked = true, .pace = std::chrono::milliseconds(100) });
    const auto found = update::newer(settings());
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, std::optional<std::string>("0.19.0"));
}

TEST(CheckWithoutServer, ReportsTheConnectionFailure) {
    update::Settings settings;
    settings.site = "http://127.0.0.1:9"; // discard port: nothing listens
    settings.version = "0.18.1";
    const auto found = update::newer(settings);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().rfind("get the newest version from http://127.0.0.1:9: ", 0), 0u) << found.error();
}

} // namespace
