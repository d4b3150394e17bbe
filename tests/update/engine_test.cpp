/*
 * Runs update::Engine against a local release server and a throwaway bundle, from the check
 * through the offer, download, signature and unpacking to the restart. A test puts replies on the
 * server, calls offer() to reach state 1, then installs and waits for the Updater to change.
 * Failures end in state 4 with a message, while a good install ends the Qt event loop, so those
 * tests run the loop under a guard timer. The engine is built at the first engine() call, so
 * changes to the settings come before it. The last test registers a process-wide handler and has
 * to stay last.
 */
#include "app/src/database_keeper.h"
#include "app/src/update/download.h"
#include "app/src/update/engine.h"
#include "support.h"
#include "ui/updater.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace support;

constexpr const char* feed = "/releases/release.json";
// Both paths carry 0.19.0, the version that offer() announces, in the form that
// update::archive_name gives it.
constexpr const char* archive_path = "/releases/Brindlow-0.19.0.zip";
constexpr const char* signature_path = "/releases/Brindlow-0.19.0.zip.minisig";

// The engine with a real Updater global and a stand-in release site; the bundle lies in a temporary folder.
class Updating : public testing::Test {
protected:
    // The running version is 0.18.1, so that 0.19.0 in the feed counts as newer. The short
    // timeouts let a stalled answer fail within seconds.
    Updating() {
        bundle = make_bundle(folder.path(), "old program");
        running_from = bundle;
        settings.site = server.site();
        settings.public_key = key.public_text();
        settings.version = "0.18.1";
        settings.timeouts.connect = std::chrono::milliseconds(2000);
        settings.timeouts.idle = std::chrono::milliseconds(2000);
        // Connected before any test acts, so the list also holds values that a test sets by hand.
        QObject::connect(&updater, &ui::Updater::progress_changed, [this] { progress.push_back(updater.progress()); });
    }

    // Built on first use, so that a test can still change the settings. Both lambdas read the
    // members when they are called: running_from may change later, and m_engine is still null
    // while the engine is being constructed.
    update::Engine& engine() {
        if (!m_engine)
            m_engine = std::make_unique<update::Engine>(
                settings, [this] { return running_from; },
                [this] {
                    return update::Engine::Target { nullptr, m_engine.get(), &updater };
                });
        return *m_engine;
    }

    // With chunked set, the archive is sent without a stated length, which leaves the engine
    // nothing to reckon progress from. The signature goes out the same way in either case.
    void publish(const std::string& archive, const std::string& signature, bool chunked = false) {
        server.set(archive_path, Reply { 200, archive, chunked });
        server.set(signature_path, Reply { 200, signature });
    }

    // Offers 0.19.0 through a real check.
    void offer() {
        server.set(feed, Reply { 200, R"({"version":"0.19.0"})" });
        engine().check(updater);
        // Waits for the offer and for the engine to be idle, so that what a test does next does
        // not meet a check that is still running.
        ASSERT_TRUE(wait_for([&] { return updater.state() == 1 && !engine().busy(); }));
    }

    // Accepts the offer and waits for the failed state.
    void install_and_fail() {
        engine().install(updater);
        ASSERT_TRUE(wait_for([&] { return updater.state() == 4; }));
        // Checked without further waiting: once the failure shows, the engine must already be free
        // for another attempt.
        EXPECT_FALSE(engine().busy());
    }

    // The program inside is the real helper at UPDATE_MARKER, not a line of text, so that the
    // installed bundle can be started and leave its marker file.
    static std::string good_archive() {
        return zip({
            file("Brindlow.app/Contents/MacOS/brindlow", read(UPDATE_MARKER), 0755),
            symlink_to("Brindlow.app/Contents/current", "MacOS/brindlow"),
        });
    }

    Folder folder;
    Server server;
    Key key;
    fs::path bundle;
    std::optional<fs::path> running_from;
    update::Settings settings;
    ui::Updater updater { nullptr };
    std::vector<float> progress;

private:
    // Declared last and therefore destroyed first, while the updater, the server and the members
    // that its lambdas read still exist.
    std::unique_ptr<update::Engine> m_engine;
};

TEST_F(Updating, ANewerVersionIsOfferedWithProgressZeroAndNoError) {
    // Leftovers of an earlier attempt, set so that the checks below can see the offer clear them.
    updater.set_error("old");
    updater.set_progress(0.5f);
    offer();
    EXPECT_EQ(updater.version(), "0.19.0");
    EXPECT_EQ(updater.progress(), 0.0f);
    EXPECT_EQ(updater.error(), "");
    EXPECT_EQ(server.hits(feed), 1);
}

TEST_F(Updating, NothingIsRequestedOutsideABundle) {
    // The feed would offer a newer version, so only the lack of a bundle can hold the request
    // back. State 1 is set by hand below, as no offer can come about here, and the install has to
    // take it back to 0.
    running_from = std::nullopt;
    server.set(feed, Reply { 200, R"({"version":"0.19.0"})" });
    engine().check(updater);
    EXPECT_FALSE(engine().busy());
    updater.set_state(1);
    engine().install(updater);
    EXPECT_EQ(updater.state(), 0);
    // The condition is never true, so this simply lets the event loop run for 0.2 seconds, time
    // for a stray request to reach the server.
    wait_for([] { return false; }, 0.2);
    EXPECT_EQ(server.total_hits(), 0);
}

TEST_F(Updating, ADismissedVersionStaysSilentAndANewerOneIsOfferedAgain) {
    offer();
    engine().dismiss(updater);
    EXPECT_EQ(updater.state(), 0);

    // The feed still names 0.19.0, the version just dismissed, so this check has to end without an
    // offer. Only the higher number published below brings state 1 back.
    engine().check(updater);
    ASSERT_TRUE(wait_for([&] { return !engine().busy(); }));
    EXPECT_EQ(updater.state(), 0);

    server.set(feed, Reply { 200, R"({"version":"0.19.1"})" });
    engine().check(updater);
    ASSERT_TRUE(wait_for([&] { return updater.state() == 1; }));
    EXPECT_EQ(updater.version(), "0.19.1");
}

TEST_F(Updating, ChecksWaitWhileSomethingIsShownAndOneRunsAtATime) {
    server.set(feed, Reply { 200, R"({"version":"0.19.0"})" });
    engine().check(updater);
    engine().check(updater); // busy: no second request
    ASSERT_TRUE(wait_for([&] { return updater.state() == 1 && !engine().busy(); }));
    EXPECT_EQ(server.hits(feed), 1);

    engine().check(updater); // state 1: no request
    EXPECT_FALSE(engine().busy());
    EXPECT_EQ(server.hits(feed), 1);
}

TEST_F(Updating, AFailedInstallIsNotRememberedAsDismissed) {
    offer();
    publish("archive", "not a signature");
    install_and_fail();
    // Dismissing from state 4 closes the failure message. Unlike dismissing an offer, it must not
    // silence the version, so the same 0.19.0 is offered again.
    engine().dismiss(updater);
    EXPECT_EQ(updater.state(), 0);
    engine().check(updater);
    ASSERT_TRUE(wait_for([&] { return updater.state() == 1; }));
}

TEST_F(Updating, EveryBadSignatureEndsFailedWithNothingWritten) {
    const auto archive = good_archive();
    const Key other;
    struct Case {
        const char* name;
        std::string archive;
        std::optional<std::string> signature; // none: answered 404
        std::string message;
    };
    std::string tampered = archive;
    // Flips a single bit in the middle, while the signature is still made over the untouched
    // archive.
    tampered[tampered.size() / 2] ^= 0x20;
    // The first four cases each change one thing about an otherwise good pair: the bytes, the key,
    // the signature's kind or its trusted comment. That comment has to name the offered version,
    // which keeps a genuine signature of 0.18.9 from passing for 0.19.0. The garbled text has one
    // line where four are needed.
    const std::vector<Case> cases = {
        { "tampered byte", tampered, key.sign(archive, "Brindlow 0.19.0"),
            "verify version 0.19.0: the signature does not match the file" },
        { "another key", archive, other.sign(archive, "Brindlow 0.19.0"),
            "verify version 0.19.0: the signature was made with another key" },
        { "legacy", archive, key.sign(archive, "Brindlow 0.19.0", true),
            "verify version 0.19.0: legacy signatures are not accepted, only pre-hashed ones" },
        { "wrong trusted comment", archive, key.sign(archive, "Brindlow 0.18.9"),
            "verify version 0.19.0: signed as \"Brindlow 0.18.9\", not \"Brindlow 0.19.0\"" },
        { "missing signature", archive, std::nullopt,
            "get the signature of version 0.19.0: " + server.site() + signature_path + ": status code 404" },
        { "garbled signature", archive, "untrusted comment: x\n",
            "decode the signature of version 0.19.0: a signature has four lines, not 1" },
    };
    // One snapshot serves the whole table, because no case may write anything, not even a staging
    // folder.
    const auto before = tree(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended in state 4; this starts each one with nothing shown, so that a
        // check runs.
        updater.set_state(0);
        offer();
        server.set(archive_path, Reply { 200, c.archive });
        server.set(signature_path, c.signature ? Reply { 200, *c.signature } : Reply { 404, "" });
        // The server counts over the whole test, so the number before the install is what a
        // missing signature is measured against. The signature is fetched first, and without it
        // the archive is not worth a request.
        const int archive_hits = server.hits(archive_path);
        install_and_fail();
        EXPECT_EQ(updater.error().toStdString(), c.message);
        EXPECT_EQ(tree(folder.path()), before);
        if (!c.signature) {
            EXPECT_EQ(server.hits(archive_path), archive_hits); // the archive is not requested
        }
    }
}

TEST_F(Updating, AStalledDownloadFails) {
    offer();
    // A signature over "x" is enough, since the download stalls before there is an archive to
    // verify. It only has to be there for the archive to be requested.
    server.set(signature_path, Reply { 200, key.sign("x", "Brindlow 0.19.0") });
    server.set(archive_path, Reply { 200, "", false, true });
    install_and_fail();
    // Only the start is compared; what follows the address is the reason that the transfer gives.
    EXPECT_EQ(updater.error().toStdString().rfind("download version 0.19.0: " + server.site() + archive_path, 0), 0u)
        << updater.error().toStdString();
}

// The signature here is good, so the refusal comes from the unpacking: being signed does not
// exempt an archive from the rules on names.
TEST_F(Updating, ASignedArchiveThatEscapesIsRefusedAndTheBundleStays) {
    const auto archive = zip({
        file("Brindlow.app/Contents/MacOS/brindlow", "new program", 0755),
        file("Brindlow.app/../escaped", "x"),
    });
    offer();
    publish(archive, key.sign(archive, "Brindlow 0.19.0"));
    install_and_fail();
    const auto staging = folder.path() / ".Brindlow-0.19.0";
    EXPECT_EQ(updater.error().toStdString().rfind("unpack " + (staging / "Brindlow.zip").string() + ": ", 0), 0u)
        << updater.error().toStdString();
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), "old program");
    EXPECT_FALSE(fs::exists(folder.path() / "escaped"));
    // The staging folder may remain after a failure, as the next attempt at this version removes
    // it. Anything else beside the bundle would be something that got out.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_TRUE(entry.path() == bundle || entry.path() == staging) << entry.path();
}

// A good update: progress to 1, the bundle replaced with its bits and links, the staging folder gone, the
// event loop ended, and the new bundle started once the loop has returned.
TEST_F(Updating, AGoodUpdateReplacesTheBundleEndsTheLoopAndStartsTheNewBundle) {
    const auto archive = good_archive();
    offer();
    publish(archive, key.sign(archive, "Brindlow 0.19.0"));
    std::vector<int> states;
    // Connected after the offer, so state 1 is not in the list and the install alone accounts for
    // 2 and 3.
    QObject::connect(&updater, &ui::Updater::state_changed, [&] { states.push_back(updater.state()); });

    QTimer guard;
    guard.setSingleShot(true);
    // If the install fails or hangs, nothing else ends the loop. After 20 seconds this exit code 1
    // turns an endless wait into a failed assertion.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20'000);
    engine().install(updater);
    engine().install(updater); // a second click while it runs changes nothing
    ASSERT_EQ(QCoreApplication::exec(), 0) << updater.error().toStdString();
    guard.stop();

    EXPECT_EQ(states, (std::vector<int> { 2, 3 }));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    // Progress must never step back, and together with the last value of 1 this shows one steady
    // run.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(engine().busy());
    EXPECT_EQ(engine().installed(), std::optional<fs::path>(bundle));
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), read(UPDATE_MARKER));
    EXPECT_EQ(fs::status(bundle / "Contents/MacOS/brindlow").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/current"), "MacOS/brindlow");
    EXPECT_FALSE(fs::exists(folder.path() / ".Brindlow-0.19.0"));

    // Called once the loop has returned, as the program does it. It uses up what installed()
    // holds, so a second call would have nothing to start.
    engine().relaunch();
    EXPECT_EQ(engine().installed(), std::nullopt);
    ASSERT_TRUE(wait_for([&] { return fs::exists(folder.path() / "marker"); }));
    // The marker names the executable by the old bundle's path, which shows that the new program
    // was started from the place of the old one and in a session of its own.
    EXPECT_EQ(read(folder.path() / "marker"), (bundle / "Contents/MacOS/brindlow").string() + "\nown session\n");
}

TEST_F(Updating, WithoutAStatedLengthProgressStaysZeroAndTheInstallSucceeds) {
    const auto archive = good_archive();
    offer();
    publish(archive, key.sign(archive, "Brindlow 0.19.0"), true);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20'000);
    engine().install(updater);
    ASSERT_EQ(QCoreApplication::exec(), 0) << updater.error().toStdString();
    // An empty list means that no change was ever signalled: progress was 0 at the start and
    // stayed there.
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(updater.progress(), 0.0f);
}

// What scripts/release publishes, signed by the minisign tool, installs through the whole road.
TEST_F(Updating, AReleaseMadeByTheReleaseScriptInstalls) {
    // A nonzero status means that the shell finds no minisign, and the test is skipped rather than
    // failed.
    if (std::system("command -v minisign >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "minisign is not installed";
    const Folder work;
    // The name differs from Brindlow.app and has spaces in it, so the release script has to give
    // the bundle its proper name and cope with quoted paths.
    const auto app = work.path() / "Built Under Another Name.app";
    fs::rename(make_bundle(work.path(), ""), app);
    fs::copy_file(UPDATE_MARKER, app / "Contents/MacOS/brindlow", fs::copy_options::overwrite_existing);
    fs::create_symlink("MacOS/brindlow", app / "Contents/current");
    // Single quotes keep the shell from splitting or expanding a path; this holds as long as the
    // path has no single quote itself.
    const auto quote = [](const fs::path& path) { return "'" + path.string() + "'"; };
    // -W makes a key without a password, and the empty standard input keeps the tool from waiting
    // for an answer.
    const std::string keys
        = "cd " + quote(work.path()) + " && minisign -G -W -p key.pub -s key.sec </dev/null >/dev/null";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    const std::string release = std::string(RELEASE_SCRIPT) + " 0.19.0 " + quote(app) + " "
        + quote(work.path() / "key.sec") + " " + quote(work.path() / "site") + " >/dev/null";
    ASSERT_EQ(std::system(release.c_str()), 0);

    const auto releases = work.path() / "site" / "releases";
    // The script's output is served under the very paths that the engine asks for, so a file that
    // it names differently is missed here.
    for (const char* path : { feed, archive_path, signature_path })
        server.set(path, Reply { 200, read(releases / fs::path(path).filename()) });
    // Replaces the fixture's key with the one just made. It has to come before offer(), which
    // builds the engine.
    settings.public_key = read(work.path() / "key.pub");
    offer();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20'000);
    engine().install(updater);
    ASSERT_EQ(QCoreApplication::exec(), 0) << updater.error().toStdString();
    EXPECT_EQ(read(bundle / "Contents/MacOS/brindlow"), read(UPDATE_MARKER));
    EXPECT_EQ(fs::status(bundle / "Contents/MacOS/brindlow").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/current"), "MacOS/brindlow");
}

// The end of the engine is the end of its threads: a check or a download inside an answer that does not come is
// cut off and waited for, and nothing is posted afterwards, so the end of the process never meets a thread inside
// libcurl. A download cut this way shows no failure and leaves the bundle as it was.
TEST_F(Updating, TheEndOfTheEngineEndsARunningCheckOrDownload) {
    struct Case {
        const char* name;
        bool download;
        int state; // what the dialog still shows
    };
    const std::vector<Case> cases = { { "check", false, 0 }, { "download", true, 2 } };
    // Only the cut may end a request here.
    settings.timeouts.idle = std::chrono::seconds(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server, so hits are counted from zero and no held answer carries
        // over.
        Server site;
        settings.site = site.site();
        updater.set_state(0);
        // Moving the pointer into the lambda leaves the engine's side as its only owner. Once the
        // weak pointer has expired, no copy of the lambda is left, neither in the engine nor in a
        // thread.
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = held;
        int found = 0;
        // The lambda is made before the engine exists, so it refers to this pointer, which is
        // filled in right after the construction.
        update::Engine* current = nullptr;
        auto engine = std::make_unique<update::Engine>(
            settings, [this] { return running_from; },
            [held = std::move(held), &found, &current, this] {
                ++found;
                return update::Engine::Target { nullptr, current, &updater };
            });
        current = engine.get();
        const char* waited = feed;
        if (c.download) {
            site.set(feed, Reply { 200, R"({"version":"0.19.0"})" });
            engine->check(updater);
            ASSERT_TRUE(wait_for([&] { return updater.state() == 1 && !engine->busy(); }));
            // As in the stalled download, the signature only has to arrive for the archive to be
            // asked for.
            site.set(signature_path, Reply { 200, key.sign("x", "Brindlow 0.19.0") });
            site.set(archive_path, Reply { 200, "", false, true });
            engine->install(updater);
            waited = archive_path;
        } else {
            site.set(feed, Reply { 200, "", false, true });
            engine->check(updater);
        }
        // The request has to be at the server before the engine goes, or nothing would be cut off.
        // The pause after it lets calls already on their way arrive before they are counted.
        ASSERT_TRUE(wait_for([&] { return site.hits(waited) == 1; }));
        wait_for([] { return false; }, 0.2);
        const int found_before = found;
        const auto before = tree(folder.path());

        const auto start = std::chrono::steady_clock::now();
        engine.reset();
        // With an idle timeout of 60 seconds, an end this quick can only come from the cut itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, update::Engine::stop_wait);
        EXPECT_TRUE(watched.expired()); // the thread and what it held are gone

        // Runs the loop again, so that a call posted during or after the engine's end would be
        // delivered and raise the count.
        wait_for([] { return false; }, 0.3);
        EXPECT_EQ(found, found_before);
        EXPECT_EQ(updater.state(), c.state);
        EXPECT_EQ(updater.error(), "");
        EXPECT_EQ(tree(folder.path()), before);
    }
}

TEST(Relaunch, NothingInstalledStartsNothing) {
    // With no bundle and an empty Target, relaunch() must get by on the absence of an installed
    // update alone.
    update::Engine engine(
        {}, [] { return std::nullopt; }, [] { return update::Engine::Target {}; });
    engine.relaunch();
    EXPECT_EQ(engine.installed(), std::nullopt);
}

TEST(Percent, WholePercentagesNeverPastOne) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> length;
        std::vector<std::size_t> received;
        std::vector<float> shown;
    };
    // Only a change of the whole percentage is shown, starting from 0. Of 100,000 bytes, 1, 500
    // and 999 are still 0 percent, 1000 gives 0.01, and 1001 is the same percentage again. With
    // 1000 stated, 1200 is held at 1, and 1800 adds nothing new. A length of zero counts as no
    // length, so nothing is divided by it.
    const std::vector<Case> cases = {
        { "three chunks", 1000, { 300, 600, 1000 }, { 0.3f, 0.6f, 1.0f } },
        { "longer than stated", 1000, { 600, 1200, 1800 }, { 0.6f, 1.0f } },
        { "same percentage once", 100'000, { 1, 500, 999, 1000, 1001 }, { 0.01f } },
        { "no length", std::nullopt, { 10, 20 }, {} },
        { "zero length", 0, { 10 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, as it remembers the percentage that it gave last.
        update::Percent percent;
        std::vector<float> shown;
        for (auto r : c.received)
            if (auto value = percent.after(r, c.length))
                shown.push_back(*value);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ArchiveName, ReplacesTheVersionPlaceholder) {
    EXPECT_EQ(update::archive_name("0.19.0"), "Brindlow-0.19.0.zip");
}

// Where the program takes requests to end, the installed update's restart is one: the window closes through its guard
// (which keeps it, saying so, while the database is unsaved) and the close's steps follow, rather than an end of the
// loop past them. Last: from here on the process takes requests to end.
int restart_requests = 0;
TEST_F(Updating, TheRestartIsARequestToEnd) {
    const auto archive = good_archive();
    offer();
    publish(archive, key.sign(archive, "Brindlow 0.19.0"));
    // The handler stays registered after the test is over, so it captures nothing and counts in a
    // global.
    DatabaseKeeper::end_on_request([] {
        ++restart_requests;
        QCoreApplication::exit(0);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20'000);
    engine().install(updater);
    ASSERT_EQ(QCoreApplication::exec(), 0) << updater.error().toStdString();
    // The loop's exit code is 0 on either road, so the count is what shows that the install went
    // through the handler, and did so once.
    EXPECT_EQ(restart_requests, 1);
    // The bundle is still noted after the request, ready for a relaunch() once the loop has ended.
    EXPECT_EQ(engine().installed(), std::optional<fs::path>(bundle));
}

} // namespace
