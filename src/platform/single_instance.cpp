#include "single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/instance_lock.hpp"

namespace novek {

namespace {

constexpr int kLockWaitMs = 100;
// The first instance takes the lock a moment before it listens; a later start
// keeps knocking for this long before it gives up.
constexpr int kConnectPatienceMs = 2000;
constexpr int kConnectAttemptMs = 200;
constexpr int kConnectPauseMs = 50;
constexpr int kWriteWaitMs = 1000;
// Activation tokens are short; anything longer is not ours.
constexpr qint64 kMaxMessage = 4096;

QByteArray TokenFromEnvironment() {
    // Wayland compositors hand over XDG_ACTIVATION_TOKEN, X11 launchers
    // DESKTOP_STARTUP_ID; a session sets the one it understands.
    QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (token.isEmpty()) {
        token = qgetenv("DESKTOP_STARTUP_ID");
    }
    token.replace('\n', QByteArray());
    return token.left(kMaxMessage - 1);
}

// The address of a socket path; false when the path does not fit.
bool SocketAddress(const QByteArray& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

void SetTimeout(int fd, int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// One attempt to reach the running instance; the socket, or -1.
int ConnectOnce(const QByteArray& path) {
    sockaddr_un addr{};
    if (!SocketAddress(path, addr)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // A full backlog makes connect wait; the send timeout bounds that wait.
    SetTimeout(fd, SO_SNDTIMEO, kConnectAttemptMs);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the request line, then waits for the running instance to close the
// connection, which it does once it has read the line.
void SendRequest(int fd, const QByteArray& line) {
    SetTimeout(fd, SO_SNDTIMEO, kWriteWaitMs);
    SetTimeout(fd, SO_RCVTIMEO, kWriteWaitMs);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(fd, line.constData() + done,
                                 static_cast<std::size_t>(line.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += n;
    }
    ::shutdown(fd, SHUT_WR);
    char rest[64];
    while (true) {
        const ssize_t n = ::read(fd, rest, sizeof rest);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
    }
}

}  // namespace

struct SingleInstance::Peer {
    int Fd = -1;
    QSocketNotifier* Notifier = nullptr;
    QByteArray Received;
};

SingleInstance::SingleInstance(const QString& runtimeDir, QObject* parent)
    : QObject(parent), dir_(runtimeDir) {}

SingleInstance::~SingleInstance() {
    // Close the socket while the lock is still held: closing unlinks the
    // socket path, which by then could belong to the next instance.
    StopListening();
    lock_.reset();
}

QString SingleInstance::DefaultRuntimeDir() {
    return QFile::decodeName(QByteArray::fromStdString(InstanceLockFolder()));
}

QString SingleInstance::LockPath(const QString& runtimeDir) {
    return QFile::decodeName(
        QByteArray::fromStdString(InstanceLockPath(QFile::encodeName(runtimeDir).toStdString())));
}

bool SingleInstance::Acquire() {
    if (dir_.isEmpty() || lock_) {
        return true;
    }

    const QString socketPath = dir_ + QStringLiteral("/novek.socket");
    switch (
        InstanceLock::TryHold(QFile::encodeName(LockPath(dir_)).toStdString(), "novek", lock_)) {
        case InstanceLock::Outcome::Held:
            break;
        case InstanceLock::Outcome::Unguarded:
            // A folder we cannot write in must not keep the user from the
            // calendar; this run goes unguarded.
            return true;
        case InstanceLock::Outcome::Busy: {
            QDeadlineTimer deadline(kConnectPatienceMs);
            const QByteArray path = QFile::encodeName(socketPath);
            int fd = -1;
            while ((fd = ConnectOnce(path)) < 0) {
                if (deadline.hasExpired()) {
                    return false;
                }
                QThread::msleep(kConnectPauseMs);
            }
            SendRequest(fd, TokenFromEnvironment() + '\n');
            ::close(fd);
            return false;
        }
    }

    // Still the only instance when this fails; later starts just cannot
    // raise this one. Their requests wait in the socket's queue until Serve.
    Listen(QFile::encodeName(socketPath));
    if (QCoreApplication::instance() != nullptr) {
        Serve();
    }
    return true;
}

void SingleInstance::Serve() {
    if (listenFd_ < 0 || listenNotifier_ != nullptr) {
        return;
    }
    listenNotifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &SingleInstance::AcceptPending);
    // What came before there was an event loop to notice it.
    AcceptPending();
}

bool SingleInstance::Listen(const QByteArray& socketPath) {
    sockaddr_un addr{};
    if (!SocketAddress(socketPath, addr)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // What is left at the path is a crashed run's: we hold the lock.
    ::unlink(socketPath.constData());
    // The folder is private already; the socket itself is the user's alone too.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socketPath.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(socketPath.constData());
        return false;
    }
    listenFd_ = fd;
    socketPath_ = socketPath;
    return true;
}

void SingleInstance::AcceptPending() {
    while (true) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // nothing more waiting, or a connection already gone
        }
        auto peer = std::make_unique<Peer>();
        peer->Fd = fd;
        peer->Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        Peer* raw = peer.get();
        connect(peer->Notifier, &QSocketNotifier::activated, this, [this, raw] { ReadFrom(raw); });
        peers_.push_back(std::move(peer));
    }
}

void SingleInstance::ReadFrom(Peer* peer) {
    char buf[512];
    while (true) {
        const ssize_t n = ::read(peer->Fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // the rest of the line is still on its way
        }
        if (n <= 0) {
            Drop(peer);  // gone without a whole line: nothing was asked
            return;
        }
        peer->Received.append(buf, n);
        const qsizetype end = peer->Received.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = peer->Received.left(std::min<qsizetype>(end, kMaxMessage));
            Drop(peer);
            emit activationRequested(line);
            return;
        }
        if (peer->Received.size() > kMaxMessage) {
            Drop(peer);
            return;
        }
    }
}

void SingleInstance::Drop(Peer* peer) {
    // The notifier may be the sender of the signal that brought us here.
    peer->Notifier->setEnabled(false);
    peer->Notifier->deleteLater();
    ::close(peer->Fd);
    std::erase_if(peers_, [peer](const std::unique_ptr<Peer>& p) { return p.get() == peer; });
}

void SingleInstance::StopListening() {
    for (const auto& peer : peers_) {
        delete peer->Notifier;
        ::close(peer->Fd);
    }
    peers_.clear();
    if (listenFd_ >= 0) {
        delete listenNotifier_;
        listenNotifier_ = nullptr;
        ::close(listenFd_);
        listenFd_ = -1;
        ::unlink(socketPath_.constData());
    }
}

}  // namespace novek
