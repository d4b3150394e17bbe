#include "app/src/instance.h"
#include "program.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace program;
using namespace std::chrono_literals;

// Starts the program on `file` and waits until it has shown its first day (its widget file appears).
Process start_on(const World& world, const fs::path& file) {
    fs::remove(file.parent_path() / "widget.json");
    auto environment = world.environment();
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    auto process = start(environment);
    wait_for([&] { return fs::exists(file.parent_path() / "widget.json") || process->state() == QProcess::NotRunning; },
        60s);
    return process;
}

Outcome start_again(const World& world, const fs::path& file) {
    auto environment = world.environment();
    environment.insert("BRINDLOW_DATABASE", QString::fromStdString(file.string()));
    return run(environment, instance::answer_timeout + 30s);
}

TEST(OneProgramPerFile, ASecondStartBringsTheFirstForwardAndEnds) {
    const World world;
    const auto file = world.path("brindlow.sqlite");
    auto first = start_on(world, file);
    ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();

    const auto before = bytes(file);
    const auto second = start_again(world, file);
    EXPECT_TRUE(second.ended);
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.errors, "");
    EXPECT_EQ(bytes(file), before);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another file is another program, beside the first.
    fs::create_directory(world.path("other"));
    auto other = start_on(world, world.path("other/brindlow.sqlite"));
    EXPECT_EQ(other->state(), QProcess::Running) << other->readAllStandardError().toStdString();

    // However the first ended, the file is free for the next start, which then holds it in turn.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    first->waitForFinished();
    auto third = start_on(world, file);
    ASSERT_EQ(third->state(), QProcess::Running) << third->readAllStandardError().toStdString();
    const auto fourth = start_again(world, file);
    EXPECT_EQ(fourth.status, 0);
    EXPECT_EQ(fourth.errors, "");
}

} // namespace
