#include "single_instance.hpp"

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
    const QString xdg =
        QFile::decodeName(QByteArray::fromStdString(UserFolder(UserFolderKind::Runtime)));
    if (!xdg.isEmpty() && IsPrivateFolder(xdg, true)) {
        return xdg;
    }
    const QString own =
        QFile::decodeName(QByteArray::fromStdString(UserFolder(UserFolderKind::RuntimeFallback)));
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // A folder of that name planted by someone else is never used; the caller
    // then runs without the single-instance guard rather than not at all.
    return IsPrivateFolder(own, false) ? own : QString();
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
