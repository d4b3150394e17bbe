#pragma once

// Test helpers for the updater: a signing key made with libsodium, zip archives (zip.h), a release site on
// loopback, temporary folders and a snapshot of a folder tree.

#include "zip.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace support {

namespace fs = std::filesystem;

// An Ed25519 key pair with a random key id, written and used as Minisign writes it.
class Key {
public:
    Key();
    std::string public_text() const;
    // A Minisign signature file for `bytes`; `legacy` signs the bytes themselves instead of their hash.
    std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const;

private:
    std::uint8_t m_id[8];
    std::uint8_t m_public[32];
    std::uint8_t m_secret[64];
};

// What a release site answers for one path.
struct Reply {
    int status = 200;
    std::string body;
    bool chunked = false; // sent without a stated length
    bool stall = false; // headers, then nothing until the server stops
    std::chrono::milliseconds pace { 0 }; // chunked: the wait before each piece of 4 KiB
};

// A release site on 127.0.0.1, answering GET from a table of paths; 404 for anything else.
class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void set(const std::string& path, Reply reply);
    int hits(const std::string& path) const;
    int total_hits() const;
    std::string site() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_hits;
    std::atomic<bool> m_stopping { false };
};

// A fresh folder, removed with everything in it at the end of the test.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Every entry below `root` with its content ("dir", file bytes, or "-> target" for links and the mode).
std::map<std::string, std::string> tree(const fs::path& root);

// A bundle "Brindlow.app" in `parent` with an executable whose content is `content`; its path.
fs::path make_bundle(const fs::path& parent, const std::string& content);

std::string read(const fs::path& path);

// Polls `done` while handling Qt events, up to `seconds`.
bool wait_for(const std::function<bool()>& done, double seconds = 10);

} // namespace support
