#include "app/src/instance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instance {

namespace fs = std::filesystem;

namespace {

constexpr char raise_request[] = "raise\n";
constexpr char raised_answer[] = "raised\n";
// sun_path holds 108 bytes with its final zero.
constexpr std::size_t longest_socket_path = 107;

std::string percent_decoded(const std::string& text) {
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The user's private runtime folder when it is there, else the temporary folder.
std::string runtime_folder(std::size_t room) {
    if (const char* folder = std::getenv("XDG_RUNTIME_DIR"); folder && *folder == '/') {
        struct stat status { };
        if (::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
            && std::string(folder).size() + room <= longest_socket_path)
            return folder;
    }
    const auto temporary = QDir::tempPath().toStdString();
    return temporary.size() + room <= longest_socket_path ? temporary : "/tmp";
}

// The lock and socket of a file, named after a hash of the user and the file's path.
std::string base_name(const fs::path& file) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(::geteuid()) + '\n');
    hash.addData(QByteArray::fromStdString(file.string()));
    return "brindlow-" + hash.result().toHex().left(32).toStdString();
}

// Asks the program on `socket` for its window; true once it says it has raised it.
bool ask(const QString& socket, QDeadlineTimer deadline) {
    QLocalSocket connection;
    connection.connectToServer(socket);
    if (!connection.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200))))
        return false;
    connection.write(raise_request);
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < 64 && !deadline.hasExpired()
        && connection.state() == QLocalSocket::ConnectedState) {
        if (connection.bytesAvailable() == 0 && !connection.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += connection.read(64);
    }
    return answer == raised_answer;
}

} // namespace

Holder::Holder(int lock, std::unique_ptr<QLocalServer> server)
    : m_lock(lock)
    , m_server(std::move(server)) {
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (auto* connection = m_server->nextPendingConnection()) {
            QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            const auto answer = [this, connection] {
                if (!connection->canReadLine()) {
                    if (connection->bytesAvailable() > 64)
                        connection->disconnectFromServer();
                    return;
                }
                if (connection->readLine(64) == raise_request && m_raise) {
                    m_raise();
                    connection->write(raised_answer);
                }
                connection->disconnectFromServer();
            };
            QObject::connect(connection, &QLocalSocket::readyRead, connection, answer);
            answer();
        }
    });
}

Holder::~Holder() {
    m_server.reset();
    ::close(m_lock);
}

void Holder::on_raise(std::function<void()> raise) {
    m_raise = std::move(raise);
}

std::optional<fs::path> database_file(const std::string& path) {
    std::string name = path;
    if (name.starts_with("sqlite://"))
        name.replace(0, 9, "file:");
    if (name.starts_with("file:")) {
        name.erase(0, 5);
        const auto query = name.find_first_of("?#");
        if (query != std::string::npos) {
            if (name.find("mode=memory", query) != std::string::npos)
                return std::nullopt;
            name.erase(query);
        }
        if (name.starts_with("//")) {
            const auto slash = name.find('/', 2);
            const auto authority = name.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!authority.empty() && authority != "localhost")
                return std::nullopt;
            name = slash == std::string::npos ? std::string() : name.substr(slash);
        }
        name = percent_decoded(name);
    }
    if (name.empty() || name == ":memory:")
        return std::nullopt;
    std::error_code error;
    auto file = fs::absolute(name, error);
    if (error)
        return std::nullopt;
    auto resolved = fs::weakly_canonical(file, error);
    return error ? file.lexically_normal() : resolved;
}

Claim claim(const std::string& path) {
    const auto file = database_file(path);
    if (!file)
        return {};
    const auto name = base_name(*file);
    const auto folder = runtime_folder(name.size() + 8);
    const auto socket = QString::fromStdString(folder + "/" + name + ".socket");
    const auto lock_path = folder + "/" + name + ".lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return {};

    const QDeadlineTimer deadline(answer_timeout);
    for (;;) {
        // The lock is only ever taken, never removed, so two starts cannot both hold it.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            auto server = std::make_unique<QLocalServer>();
            server->setSocketOptions(QLocalServer::UserAccessOption);
            QLocalServer::removeServer(socket); // left by a program that ended without cleaning up
            if (!server->listen(socket)) {
                ::close(lock);
                return {};
            }
            return { Claim::Kind::held, std::make_unique<Holder>(lock, std::move(server)) };
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(lock);
            return {};
        }
        // The holder may still be starting; once it has ended, the lock is free for this start.
        if (ask(socket, deadline)) {
            ::close(lock);
            return { Claim::Kind::forwarded, nullptr };
        }
        if (deadline.hasExpired()) {
            ::close(lock);
            return { Claim::Kind::unanswered, nullptr };
        }
        QThread::msleep(50);
    }
}

} // namespace instance
