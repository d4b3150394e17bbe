#pragma once

#include <climits>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace test_support {

// The names ever made in `folder` since `watch` (a non-blocking inotify descriptor watching it for IN_CREATE and
// IN_MOVED_TO) began, then what stands there now: a name made and removed again still shows.
inline std::vector<std::string> made_names(int watch, const std::filesystem::path& folder) {
    std::vector<std::string> made;
    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (ssize_t read; watch >= 0 && (read = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            made.push_back(event->len ? event->name : "?");
            at += sizeof(inotify_event) + event->len;
        }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        made.push_back(entry.path().filename().string());
    return made;
}

} // namespace test_support
