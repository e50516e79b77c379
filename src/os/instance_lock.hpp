// The single-instance lock for programs without Qt: the same lock file that
// the program's QLockFile holds, taken the same way (created exclusively,
// the holder's process id, name and host in it, and an flock on it for as
// long as the holder runs), so that each side sees the other's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace novek {

// The places that the lock folder may lie in, each derived from the user id
// alone, never from the environment: a process from cron, ssh, su or a
// desktop session finds the same one.
struct LockFolderPlaces {
    std::string Home;     // the home folder of the password database; empty when none
    std::string Session;  // /run/user/UID
    std::string Temp;     // /tmp/novek-UID
};
LockFolderPlaces DefaultLockFolderPlaces();

// The folder of the single-instance lock (and of the program's socket) that
// every Novek program of this user uses: HOME/.local/state/novek, made when
// missing and made private when it is ours; for a user without a usable home
// the session folder when it is ours and private, else the temporary folder
// when it is ours, no link and 0700 (made so when missing). The session
// folder does not come first because it exists only while the user has a
// session: a job started without one would take the lock elsewhere than a
// novek started at the next login. A folder that someone else could write to
// is never used; empty when none will do, and the program runs unguarded.
std::string InstanceLockFolder(const LockFolderPlaces& places = DefaultLockFolderPlaces());

// The lock file in `folder`.
inline std::string InstanceLockPath(const std::string& folder) {
    return folder + "/novek.lock";
}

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
