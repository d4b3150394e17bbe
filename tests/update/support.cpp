/*
 * Supplies what the update tests work against: a key that signs in minisign's format, an HTTP
 * server on the loopback address, a temporary folder and helpers to build, read and compare file
 * trees. The server answers on its own threads while the test thread changes replies and reads
 * counts, so both maps are guarded by one mutex. Its destructor has to release stalled replies
 * before it waits for the listening thread. `wait_for` runs the Qt event loop while it polls, so
 * it needs the application object that main creates.
 */
#include "support.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <httplib.h>
#include <sodium.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace support {

namespace {

std::string base64(const std::uint8_t* bytes, size_t size) {
    // The length from libsodium counts a terminating zero: 42 bytes need 57 characters here and
    // leave 56 after the resize.
    std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating zero
    return out;
}

} // namespace

Key::Key() {
    // `sodium_init` returns 1 when the library is already set up, so only a negative value is a
    // failure and several keys can be made in one process.
    if (sodium_init() < 0)
        throw std::runtime_error("sodium_init");
    crypto_sign_keypair(m_public, m_secret);
    randombytes_buf(m_id, sizeof m_id);
}

std::string Key::public_text() const {
    // The 42 bytes are a two-letter algorithm tag, the 8-byte key id and the 32-byte public key.
    std::uint8_t raw[42] = { 'E', 'd' };
    std::copy(std::begin(m_id), std::end(m_id), raw + 2);
    std::copy(std::begin(m_public), std::end(m_public), raw + 10);
    return "untrusted comment: minisign public key for tests\n" + base64(raw, sizeof raw) + "\n";
}

// Builds the four lines of a signature text. The tag says how the file was signed: "Ed" over the
// bytes themselves, "ED" over their 64-byte hash. Tag, 8-byte id and 64-byte signature make up the
// 74 bytes of the second line.
std::string Key::sign(const std::string& bytes, const std::string& trusted_comment, bool legacy) const {
    std::uint8_t raw[74] = { 'E', static_cast<std::uint8_t>(legacy ? 'd' : 'D') };
    std::copy(std::begin(m_id), std::end(m_id), raw + 2);
    std::uint8_t* signature = raw + 10;
    if (legacy) {
        crypto_sign_detached(
            signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), m_secret);
    } else {
        std::uint8_t hash[64];
        crypto_generichash(
            hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
        crypto_sign_detached(signature, nullptr, hash, sizeof hash, m_secret);
    }
    // The global signature covers the 64 signature bytes followed by the comment, without tag or
    // id. This ties the comment to this one signature.
    std::string global_input(reinterpret_cast<const char*>(signature), 64);
    global_input += trusted_comment;
    std::uint8_t global[64];
    crypto_sign_detached(
        global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()), global_input.size(), m_secret);
    return "untrusted comment: signature from a test key\n" + base64(raw, sizeof raw)
        + "\ntrusted comment: " + trusted_comment + "\n" + base64(global, sizeof global) + "\n";
}

Server::Server()
    : m_server(std::make_unique<httplib::Server>()) {
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        // A path without a reply gives 404 but is still counted. The reply is copied under the
        // lock, so a later `set` does not change an answer already under way.
        Reply reply { 404, "not found" };
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[request.path];
            if (auto found = m_replies.find(request.path); found != m_replies.end())
                reply = found->second;
        }
        response.status = reply.status;
        if (reply.stall) {
            // Nothing is written, and returning true keeps the response open, so the client gets
            // headers and then silence. The flag is polled every 10 ms so that the destructor can
            // end it.
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return !m_stopping.load();
            });
        } else if (reply.chunked) {
            // The provider runs after this handler has returned, when `reply` is gone, so it
            // shares ownership of its own copy of the body.
            auto body = std::make_shared<std::string>(reply.body);
            response.set_chunked_content_provider(
                "application/octet-stream", [body, pace = reply.pace](size_t offset, httplib::DataSink& sink) {
                    // The pause comes before each piece, the first included. `offset` is what has
                    // been sent so far; once it reaches the body's size, one more call ends the
                    // response.
                    std::this_thread::sleep_for(pace);
                    if (offset < body->size())
                        sink.write(body->data() + offset, std::min<size_t>(4096, body->size() - offset));
                    else
                        sink.done();
                    return true;
                });
        } else {
            response.set_content(reply.body, "application/octet-stream");
        }
    });
    // Binding before the thread starts means the port is known, and `site` valid, once the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Server::~Server() {
    // The flag must be set before the join: a stalled reply would otherwise keep its worker busy,
    // and the listening thread might not finish.
    m_stopping = true;
    m_server->stop();
    m_thread.join();
}

void Server::set(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

int Server::hits(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto found = m_hits.find(path);
    return found == m_hits.end() ? 0 : found->second;
}

int Server::total_hits() const {
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [path, count] : m_hits)
        total += count;
    return total;
}

std::string Server::site() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

Folder::Folder() {
    std::string pattern = (fs::temp_directory_path() / "brindlow-update-XXXXXX").string();
    // `mkdtemp` replaces the six X characters in place, so `pattern` holds the real name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp");
    m_path = pattern;
}

Folder::~Folder() {
    // Restore write permission that a test may have taken away, so that everything can go.
    std::error_code error;
    // A directory is visited before its contents, so it is opened up before the iterator enters
    // it. Links are left out because changing permissions follows them, possibly out of the
    // folder. The `error` overloads keep the destructor from throwing.
    for (auto it = fs::recursive_directory_iterator(m_path, error); !error && it != fs::end(it); it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

// Describes a tree as a map, so that two states can be compared with a plain equality test. Modes
// are written in decimal: a file with the content "new" and mode 0755 becomes "new 493". Links are
// recorded by their target and not followed.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
        const auto name = fs::relative(it->path(), root).string();
        const auto status = fs::symlink_status(it->path());
        const auto mode = std::to_string(static_cast<unsigned>(status.permissions()));
        if (fs::is_symlink(status))
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            entries[name] = "dir " + mode;
        else
            entries[name] = read(it->path()) + " " + mode;
    }
    return entries;
}

// Puts the executable at Contents/MacOS inside the bundle, the depth from which the marker program
// climbs four parents to reach `parent`. The mode is set explicitly, so the umask has no say in
// it.
fs::path make_bundle(const fs::path& parent, const std::string& content) {
    const auto bundle = parent / "Brindlow.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    std::ofstream(bundle / "Contents" / "MacOS" / "brindlow", std::ios::binary) << content;
    fs::permissions(bundle / "Contents" / "MacOS" / "brindlow", fs::perms(0755));
    return bundle;
}

// A file that cannot be opened reads as an empty string, so a test that cares about the difference
// must check that it exists.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool wait_for(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that already holds succeeds even with 0
    // seconds. `done` runs on the calling thread, between rounds of event handling.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace support
