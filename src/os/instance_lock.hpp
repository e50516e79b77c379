// The single-instance lock for programs without Qt: the same lock file that
// the program's QLockFile holds, taken the same way (created exclusively,
// the holder's process id, name and host in it, and an flock on it for as
// long as the holder runs), so that each side sees the other's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace novek {

class InstanceLock {
public:
    enum class Outcome {
        Held,       // this process holds the lock now
        Busy,       // a running process holds it
        Unguarded,  // the lock file cannot be made (no folder, no write access)
    };

    // Tries once to take the lock at `path`. A lock file that no process
    // holds an flock on is left over from a run that ended without removing
    // it, and is taken over.
    static Outcome TryHold(const std::string& path, std::string_view programName,
                           std::unique_ptr<InstanceLock>& lock);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    InstanceLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

}  // namespace novek
