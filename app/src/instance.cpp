#include "app/src/instance.h"

#include "app/src/database/removal.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace instance {

namespace {

constexpr char raise_request[] = "raise\n";
constexpr char raised_answer[] = "raised\n";
// sun_path holds 108 bytes with its final zero.
constexpr std::size_t longest_socket_path = 107;

// A real folder (no link) of this user that no one else may enter.
bool private_folder(const std::string& folder) {
    struct stat status { };
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

// A descriptor of its own for the lock on the file open at `descriptor`, -1 when it is no regular file. It shares the
// file's opening: a file that could not be opened for writing takes no lock (the database's own opening then says
// why).
int own_descriptor(int descriptor) {
    struct stat status { };
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
}

enum class Lock { taken, busy, failed };

// The write lock of the held byte, bound to this open file rather than to the process: closing another
// descriptor of the file (SQLite's) leaves it. Only a descriptor open for writing can take it.
Lock lock(int file) {
    struct flock region { };
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = held_byte;
    region.l_len = 1;
    if (::fcntl(file, F_OFD_SETLK, &region) == 0)
        return Lock::taken;
    return errno == EAGAIN || errno == EACCES ? Lock::busy : Lock::failed;
}

// The socket of the open file, named after its device and inode; none without a private folder for it.
std::optional<QString> socket_of(int file) {
    struct stat status { };
    const auto folder = socket_folder();
    if (!folder || ::fstat(file, &status) != 0)
        return std::nullopt;
    const auto socket = *folder + "/" + socket_name(status.st_dev, status.st_ino);
    if (socket.size() > longest_socket_path)
        return std::nullopt;
    return QString::fromStdString(socket);
}

std::unique_ptr<QLocalServer> serve(int file) {
    const auto socket = socket_of(file);
    if (!socket)
        return nullptr;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Left by a program that ended without cleaning up: only a socket of this user's goes.
    (void)database::remove_if_there(
        QFile::encodeName(*socket).toStdString(), database::Removal { {}, false, S_IFSOCK });
    if (!server->listen(*socket))
        return nullptr;
    return server;
}

// Whether the process at the other end of a local connection is one of this user's.
bool same_user(qintptr connection) {
    struct ucred peer { };
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(connection), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && size == sizeof peer && peer.uid == ::geteuid();
}

enum class Answer { raised, silent, absent };

// Asks the program on `socket` for its window: raised once it says so; absent when nothing listens there.
// Whatever answers must be a process of this user.
Answer ask(const QString& socket, QDeadlineTimer deadline) {
    QLocalSocket connection;
    connection.connectToServer(socket);
    if (!connection.waitForConnected(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200))))
        return Answer::absent;
    if (!same_user(connection.socketDescriptor()))
        return Answer::silent;
    connection.write(raise_request);
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < 64 && !deadline.hasExpired()
        && connection.state() == QLocalSocket::ConnectedState) {
        if (connection.bytesAvailable() == 0 && !connection.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += connection.read(64);
    }
    return answer == raised_answer ? Answer::raised : Answer::silent;
}

} // namespace

Holder::Holder(int file, std::unique_ptr<QLocalServer> server)
    : m_file(file) {
    listen(std::move(server));
}

// The file's descriptor stays open until the process ends: the App's connection outlives `main`, and closing any
// descriptor of the file would drop SQLite's locks on it.
Holder::~Holder() = default;

void Holder::listen(std::unique_ptr<QLocalServer> server) {
    m_server = std::move(server);
    if (!m_server)
        return;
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

void Holder::on_raise(std::function<void()> raise) {
    m_raise = std::move(raise);
}

bool Holder::hold(int descriptor) {
    struct stat held { }, found { };
    if (::fstat(m_file, &held) == 0 && ::fstat(descriptor, &found) == 0 && held.st_dev == found.st_dev
        && held.st_ino == found.st_ino)
        return true;
    const int next = own_descriptor(descriptor);
    if (next < 0)
        return false;
    // Each descriptor stays open, that of the file held so far too: closing a descriptor of a file that SQLite may
    // still have open drops SQLite's locks on it.
    if (lock(next) != Lock::taken)
        return false;
    m_server.reset();
    m_file = next;
    listen(serve(m_file));
    return true;
}

namespace {

// `folder`, made owner-only where missing, where it is this user's alone.
std::optional<std::string> made_private(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!private_folder(folder))
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<std::string> socket_folder() {
    if (const char* folder = std::getenv("XDG_RUNTIME_DIR"); folder && *folder == '/' && private_folder(folder))
        return std::string(folder);
    // A folder of that name that another user made first is never used: one in the user's cache takes its place, so
    // that the user's later starts still find the first. Named for the machine, where a home is shared.
    if (auto folder = made_private(QDir::tempPath().toStdString() + "/brindlow-" + std::to_string(::geteuid())))
        return folder;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.startsWith(QLatin1Char('/')) || !QDir().mkpath(cache))
        return std::nullopt;
    return made_private(cache.toStdString() + "/brindlow-" + QSysInfo::machineHostName().toStdString());
}

std::string socket_name(dev_t device, ino_t inode) {
    char name[64];
    std::snprintf(name, sizeof name, "brindlow-%llx-%llx.socket", static_cast<unsigned long long>(device),
        static_cast<unsigned long long>(inode));
    return name;
}

Claim claim(int descriptor) {
    // SQLite has made the file when it was missing, so two first starts meet at one file; it holds no lock on it
    // before it reads it, so the descriptor closed here drops none.
    const int fd = own_descriptor(descriptor);
    if (fd < 0)
        return {};
    const auto socket = socket_of(fd);

    const QDeadlineTimer deadline(answer_timeout);
    const QDeadlineTimer grace(socket_grace);
    for (;;) {
        const auto locked = lock(fd);
        if (locked == Lock::taken)
            return { Claim::Kind::held, std::make_unique<Holder>(fd, serve(fd)) };
        if (locked == Lock::failed) {
            ::close(fd);
            return {};
        }
        // The holder may still be starting; once it has ended, the lock is free for this start.
        const auto answer = socket ? ask(*socket, deadline) : Answer::absent;
        if (answer == Answer::raised) {
            ::close(fd);
            return { Claim::Kind::forwarded, nullptr };
        }
        if (deadline.hasExpired() || (answer == Answer::absent && grace.hasExpired())) {
            ::close(fd);
            return { Claim::Kind::unanswered, nullptr };
        }
        QThread::msleep(50);
    }
}

} // namespace instance
