#include "app/src/widget.h"

#include "BrindlowWidget/brindlow_widget.h"
#include "app/src/database/location.h"
#include "app/src/database/removal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace widget {

namespace {

constexpr std::string_view file_name = "widget.json";

// Writes the bytes into a new file beside `path` and renames it over whatever stands there, so a reader never sees a
// partial file: only in a folder that no other user can change on the way (a named pipe or link of theirs at a
// name this program uses would hold it, or lead its write elsewhere), held open from that look on, so that a folder
// put at its name meanwhile receives nothing. The new file is made here, owner-only like the database, as it holds
// today's task titles. Returns the error on failure; the new file is then removed. `put`: the file put there.
std::optional<std::string> write_atomically(
    const std::string& path, std::string_view bytes, std::optional<database::Identity>& put) {
    auto spot = database::closed_spot(path);
    if (!spot)
        return spot.error().message;
    const int folder = spot->folder.descriptor();
    int fd = -1;
    auto temp = spot->folder.make_new(spot->name + ".tmp.", [&](const std::string& name) {
        fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
    });
    if (!temp)
        return temp.error().message;

    std::optional<std::string> error;
    std::size_t written = 0;
    while (!error && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const auto made = database::identity_of(fd);
    if (::close(fd) != 0 && !error)
        error = std::strerror(errno);
    if (!error)
        if (auto replaced = database::replace_in(folder, *temp, spot->name); !replaced)
            error = replaced.error().message;
    if (error && made)
        (void)spot->folder.remove(*temp, database::Removal { *made });
    if (!error)
        put = made;
    return error;
}

} // namespace

std::string path_for(std::string_view db_path) {
    // Trailing separators do not end the last component ("a/b/" ends in "b").
    std::string_view trimmed = db_path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);

    const auto slash = trimmed.rfind('/');
    const std::string_view parent
        = slash == std::string_view::npos ? std::string_view {} : trimmed.substr(0, slash + 1);
    const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);

    if (last.empty() || last == "." || last == "..") {
        std::string path(db_path);
        if (!path.empty() && path.back() != '/')
            path += '/';
        return path + std::string(file_name);
    }
    return std::string(parent) + std::string(file_name);
}

std::string bytes(shared::Day today, const std::vector<Task>& tasks) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& task : tasks) {
        nlohmann::ordered_json row;
        row["title"] = task.title;
        row["color"] = task.color ? nlohmann::ordered_json(*task.color) : nlohmann::ordered_json(nullptr);
        row["done"] = task.done;
        list.push_back(std::move(row));
    }
    nlohmann::ordered_json file;
    file["day"] = shared::day_text(today);
    file["tasks"] = std::move(list);
    // Stored titles are not checked for UTF-8; a broken sequence becomes U+FFFD instead of failing the refresh.
    return file.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Widget::Widget(std::string path)
    : path_(std::move(path)) {
}

void Widget::show(shared::Day today, const std::vector<Task>& tasks) {
    std::string next = bytes(today, tasks);
    if (next == last_)
        return;

    if (auto error = write_atomically(path_, next, written_)) {
        std::string message = "Failed to write " + path_ + ": " + *error;
        if (message != failure_)
            std::fprintf(stderr, "%s\n", message.c_str());
        failure_ = std::move(message);
        return;
    }
    failure_.clear();
    brindlow_reload_widgets();
    last_ = std::move(next);
}

void Widget::remove(const database::Folder& folder) {
    if (written_)
        (void)folder.remove(path_.substr(path_.rfind('/') + 1), database::Removal { *written_ });
    written_.reset();
    last_.clear();
}

} // namespace widget
