#include "os/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

InstanceLock::Outcome InstanceLock::TryHold(const std::string& path, std::string_view programName,
                                            std::unique_ptr<InstanceLock>& lock) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            // The lines that QLockFile reads: process id, program, host, and
            // the machine and boot ids, which let it tell a lock of this
            // boot from one that a crash left behind.
            std::string text = std::to_string(::getpid()) + '\n' + std::string(programName) + '\n' +
                               HostName() + '\n' + FirstLine("/etc/machine-id") + '\n' +
                               FirstLine("/proc/sys/kernel/random/boot_id") + '\n';
            if (!WriteAll(fd, text) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
