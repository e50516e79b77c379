#include "os/instance_lock.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace novek {

namespace {

std::string FirstLine(const char* path) {
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    for (ssize_t i = 0; i < n && buf[i] != '\n'; ++i) {
        text += buf[i];
    }
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string HostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) {
        return {};
    }
    return host;
}

// A folder that we own and that nobody else can write into; a link is no folder.
bool IsPrivate(const std::string& path, bool exactly0700) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }
    if (exactly0700) {
        return (st.st_mode & 07777) == 0700;
    }
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (st.st_mode & S_IRWXU) == S_IRWXU;
}

// `path`, made 0700 when missing; one that exists, is ours and is no link is
// made 0700. True when it is then private.
bool MakePrivate(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 07777) != 0700) {
        // O_NOFOLLOW|O_DIRECTORY: the mode goes to the folder just checked,
        // not to whatever a link put in its place meanwhile.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const int rc = ::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    return IsPrivate(path, true);
}

// HOME/.local/state/novek when the home folder exists and is ours.
std::string HomeLockFolder(const std::string& home) {
    struct stat st {};
    if (home.empty() || home.front() != '/' || ::stat(home.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return {};
    }
    const std::string base = home.back() == '/' ? home.substr(0, home.size() - 1) : home;
    // The folders on the way are the user's own business; only the last one
    // is checked, since it alone holds the lock.
    for (const std::string& parent : {base + "/.local", base + "/.local/state"}) {
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            return {};
        }
    }
    const std::string folder = base + "/.local/state/novek";
    return MakePrivate(folder) ? folder : std::string();
}

}  // namespace

LockFolderPlaces DefaultLockFolderPlaces() {
    const uid_t uid = ::getuid();
    LockFolderPlaces places;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        places.Home = found->pw_dir;
    }
    places.Session = "/run/user/" + std::to_string(uid);
    places.Temp = "/tmp/novek-" + std::to_string(uid);
    return places;
}

std::string InstanceLockFolder(const LockFolderPlaces& places) {
    if (std::string home = HomeLockFolder(places.Home); !home.empty()) {
        return home;
    }
    if (!places.Session.empty() && IsPrivate(places.Session, false)) {
        return places.Session;
    }
    // The temporary folder is shared: a folder of our name there counts only
    // when it is ours, no link, and 0700. One planted by someone else would
    // let them take the lock away.
    if (!places.Temp.empty() && (::mkdir(places.Temp.c_str(), 0700) == 0 || errno == EEXIST) &&
        IsPrivate(places.Temp, true)) {
        return places.Temp;
    }
    return {};
}

InstanceLock::Outcome InstanceLock::TryHold(const std::string& path, std::string_view programName,
                                            std::unique_ptr<InstanceLock>& lock) {
    // Each round either takes the lock, finds it held, or lost a race with
    // another start over a file left behind; a few rounds settle that.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // Locked at once, then checked to be still the file at the path:
            // another start may have taken it for one left behind and
            // removed it before the lock was on it.
            struct stat mine {};
            struct stat named {};
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &mine) != 0 ||
                ::lstat(path.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
                mine.st_dev != named.st_dev) {
                ::close(fd);
                continue;
            }
            // The lines that QLockFile reads: process id, program, host, and
            // the machine and boot ids, which let it tell a lock of this
            // boot from one that a crash left behind.
            std::string text = std::to_string(::getpid()) + '\n' + std::string(programName) + '\n' +
                               HostName() + '\n' + FirstLine("/etc/machine-id") + '\n' +
                               FirstLine("/proc/sys/kernel/random/boot_id") + '\n';
            if (!WriteAll(fd, text)) {
                ::unlink(path.c_str());
                ::close(fd);
                return Outcome::Unguarded;
            }
            lock.reset(new InstanceLock(path, fd));
            return Outcome::Held;
        }
        if (errno != EEXIST) {
            return Outcome::Unguarded;
        }
        const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (old < 0) {
            if (errno == ENOENT) {
                continue;  // gone meanwhile: try again
            }
            return Outcome::Unguarded;
        }
        if (::flock(old, LOCK_EX | LOCK_NB) != 0) {
            ::close(old);
            return Outcome::Busy;
        }
        // No process holds it. Remove it only while it is still the file we
        // looked at, so that a lock that someone has just made stays.
        struct stat seen {};
        struct stat now {};
        if (::fstat(old, &seen) == 0 && ::lstat(path.c_str(), &now) == 0 &&
            seen.st_ino == now.st_ino && seen.st_dev == now.st_dev) {
            ::unlink(path.c_str());
        }
        ::close(old);
    }
    return Outcome::Busy;
}

InstanceLock::~InstanceLock() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

}  // namespace novek
