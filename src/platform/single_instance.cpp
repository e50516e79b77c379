#include "single_instance.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "os/user_folders.hpp"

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

// Only a folder that we own and that nobody else can write into may hold the
// lock and the socket: anyone who can write there could take both away.
bool IsPrivateFolder(const QString& path, bool followLinks) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const int rc = followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (rc != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (st.st_mode & S_IRWXU) == S_IRWXU;
}

// A folder of our own choosing, outside the session's: only one that is ours,
// no link, and of mode 0700 exactly, as a folder we made ourselves would be.
bool IsOwnFolder(const QByteArray& native) {
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

QString FolderOf(UserFolderKind kind) {
    return QFile::decodeName(QByteArray::fromStdString(UserFolder(kind)));
}

// The folder under the user's own home, made when it is missing. One that
// exists, is ours and is no link is made private; anything else is refused.
QString HomeLockFolder() {
    const QString path = FolderOf(UserFolderKind::Cache);
    if (path.isEmpty()) {
        return {};
    }
    const QByteArray native = QFile::encodeName(path);
    std::error_code ignored;  // a parent that cannot be made fails the mkdir below
    std::filesystem::create_directories(std::filesystem::path(native.toStdString()).parent_path(),
                                        ignored);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 07777) != 0700) {
        // O_NOFOLLOW|O_DIRECTORY: the mode goes to the folder just checked,
        // not to whatever a link put in its place meanwhile.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const int rc = ::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    return IsOwnFolder(native) ? path : QString();
}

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

}  // namespace

SingleInstance::SingleInstance(const QString& runtimeDir, QObject* parent)
    : QObject(parent), dir_(runtimeDir) {}

SingleInstance::~SingleInstance() {
    // Close the socket while the lock is still held: closing unlinks the
    // socket path, which by then could belong to the next instance.
    delete server_;
    server_ = nullptr;
    lock_.reset();
}

QString SingleInstance::DefaultRuntimeDir() {
    const QString xdg = FolderOf(UserFolderKind::Runtime);
    if (!xdg.isEmpty() && IsPrivateFolder(xdg, true)) {
        return xdg;
    }
    // The temporary folder is shared: a folder of our name there counts only
    // when it is ours, no link, and 0700. One planted by someone else would
    // let them take the lock away, and two runs would overwrite each other.
    const QString own = FolderOf(UserFolderKind::RuntimeFallback);
    const QByteArray native = QFile::encodeName(own);
    if ((::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(native)) {
        return own;
    }
    // Otherwise a folder under the user's own home, never a shared one. Only
    // without any of them does the run go unguarded, rather than not at all.
    return HomeLockFolder();
}

QString SingleInstance::LockPath(const QString& runtimeDir) {
    return runtimeDir + QStringLiteral("/novek.lock");
}

bool SingleInstance::Acquire() {
    if (dir_.isEmpty()) {
        return true;
    }
    if (lock_ && lock_->isLocked()) {
        return true;
    }

    const QString socketPath = dir_ + QStringLiteral("/novek.socket");
    lock_ = std::make_unique<QLockFile>(LockPath(dir_));
    // The lock is held for the whole run, so it must never go stale by age;
    // a crashed holder is still recognised because its process is gone.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(kLockWaitMs)) {
        if (lock_->error() != QLockFile::LockFailedError) {
            // A folder we cannot write in must not keep the user from the
            // calendar; this run goes unguarded.
            lock_.reset();
            return true;
        }
        lock_.reset();

        QLocalSocket socket;
        QDeadlineTimer deadline(kConnectPatienceMs);
        while (true) {
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(kConnectAttemptMs)) {
                break;
            }
            socket.abort();
            if (deadline.hasExpired()) {
                return false;
            }
            QThread::msleep(kConnectPauseMs);
        }
        socket.write(TokenFromEnvironment() + '\n');
        socket.waitForBytesWritten(kWriteWaitMs);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) {
            socket.waitForDisconnected(kWriteWaitMs);
        }
        return false;
    }

    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // What is left at the path is a crashed run's: we hold the lock.
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath)) {
        // Still the only instance; later starts just cannot raise this one.
        delete server_;
        server_ = nullptr;
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->canReadLine()) {
                    QByteArray line = peer->readLine().left(kMaxMessage);
                    line.replace('\n', QByteArray());
                    peer->disconnectFromServer();
                    emit activationRequested(line);
                } else if (peer->bytesAvailable() > kMaxMessage) {
                    peer->abort();
                }
            });
        }
    });
    return true;
}

}  // namespace novek
