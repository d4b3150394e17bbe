#pragma once

// Tests run as root in CI, and root may write any file. These helpers let a child process give up that power,
// so that file modes bind it as they bind a normal user.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace unprivileged {

// How a child gives up root's power over files.
enum class Drop {
    none, // the tests do not run as root: nothing to give up
    user_namespace, // a user namespace in which this user is an ordinary one: the files stay its own
    nobody, // the user nobody: the files of a test must be handed to it first (`hand_over`)
    impossible, // neither works on this machine
};

// The way this machine allows, found out once with a child that tries; BRINDLOW_TEST_DROP=nobody plays a machine
// without user namespaces.
Drop drop();

// What a test says when `drop()` is impossible.
inline constexpr const char* impossible_reason
    = "This machine lets the tests neither enter a user namespace nor become the user nobody, so they cannot see "
      "what a user without root's power sees";

// In a forked child (also between fork and exec: system calls only): gives up the power the way `drop()` found.
// False when it failed.
bool give_up();

// Hands `root` and everything below it that the tests' own user owns to the user the child becomes, where that user
// is another one.
void hand_over(const std::filesystem::path& root);

// Runs `work` in a forked child that has given up root's power and returns what it returned; none when the
// child could not give it up or ended without an answer.
std::optional<std::string> run(const std::function<std::string()>& work);

} // namespace unprivileged
