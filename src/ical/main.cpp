// novek-ical: the lock against a running novek is the single-instance lock
// of the program itself.
#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QString>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ical/ical_tool.hpp"
#include "platform/single_instance.hpp"

namespace {

// The name of the program that holds the lock: the one the lock records
// ("novek", "novek-cli"), else the process's own name (a novek-ical, which
// records none).
std::string HolderOf(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app)) {
        return {};
    }
    if (!app.isEmpty()) {
        return app.toStdString();
    }
    std::string comm;
    if (pid > 0 && std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), comm) &&
        !comm.empty()) {
        return comm;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<QLockFile> lock;
    const auto lockAgainstNovek = [&lock]() -> novek::LockOutcome {
        const QString dir = novek::SingleInstance::DefaultRuntimeDir();
        if (dir.isEmpty()) {
            // Without a private runtime folder novek runs unguarded too.
            return true;
        }
        lock = std::make_unique<QLockFile>(novek::SingleInstance::LockPath(dir));
        lock->setStaleLockTime(0);
        if (lock->tryLock(100)) {
            return true;
        }
        // A holder killed while it made the file leaves one without its
        // process id, which never goes stale by itself; a live holder
        // writes its id at once.
        qint64 pid = 0;
        QString host;
        QString app;
        const QFileInfo info(novek::SingleInstance::LockPath(dir));
        if (lock->error() == QLockFile::LockFailedError && !lock->getLockInfo(&pid, &host, &app) &&
            info.exists() && info.lastModified().msecsTo(QDateTime::currentDateTime()) > 500 &&
            lock->removeStaleLockFile() && lock->tryLock(100)) {
            return true;
        }
        // Only a lock that a live process holds keeps us from writing; a
        // folder we cannot write in keeps novek unguarded as well.
        if (lock->error() != QLockFile::LockFailedError) {
            return true;
        }
        return {false, HolderOf(*lock)};
    };
    return novek::RunIcal(args, std::cout, std::cerr, lockAgainstNovek);
}
