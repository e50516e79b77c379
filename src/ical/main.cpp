// novek-ical: the lock against a running novek is the single-instance lock
// of the program itself.
#include <QLockFile>
#include <QString>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ical/ical_tool.hpp"
#include "platform/single_instance.hpp"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<QLockFile> lock;
    const auto lockAgainstNovek = [&lock]() {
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
        // Only a lock that a live process holds keeps us from writing; a
        // folder we cannot write in keeps novek unguarded as well.
        return lock->error() != QLockFile::LockFailedError;
    };
    return novek::RunIcal(args, std::cout, std::cerr, lockAgainstNovek);
}
