// One running program per user: the first start holds a lock and listens on a
// local socket; a later start asks it to bring its main dialog to the front.
#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace novek {

class InstanceLock;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Lock and socket live in `runtimeDir` (DefaultRuntimeDir). An empty
    // `runtimeDir` (no private folder was found) runs unguarded: Acquire()
    // returns true.
    explicit SingleInstance(const QString& runtimeDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // InstanceLockFolder: one folder per user, whatever the environment
    // says, so that every Novek program of the user finds the same lock.
    // Empty when no private folder will do.
    static QString DefaultRuntimeDir();
    // The lock that a running instance holds in `runtimeDir`; other programs
    // that must not write while it runs take the same lock.
    static QString LockPath(const QString& runtimeDir);

    // True for the first instance: it now holds the lock and listens. A lock
    // left behind by a crashed run is taken over. False when another running
    // instance holds it; that one has then been asked to come to the front
    // (passing on an activation token from the environment when there is one).
    // Needs no QCoreApplication, so that a later start is refused before it
    // opens the display; without one, requests wait until Serve().
    bool Acquire();
    // Starts answering later starts; needs the QCoreApplication. Acquire
    // calls it when there is one already.
    void Serve();

signals:
    // The first instance: a later start asked for the main dialog.
    void activationRequested(const QByteArray& activationToken);

private:
    struct Peer;

    bool Listen(const QByteArray& socketPath);
    void AcceptPending();
    void ReadFrom(Peer* peer);
    void Drop(Peer* peer);
    void StopListening();

    QString dir_;
    std::unique_ptr<InstanceLock> lock_;
    // A plain Unix socket rather than QLocalServer, which would bring Qt
    // Network and its libraries into every start.
    int listenFd_ = -1;
    QByteArray socketPath_;
    QSocketNotifier* listenNotifier_ = nullptr;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace novek
