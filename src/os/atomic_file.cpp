#include "os/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int Get() const { return fd_; }
    int Close() {
        int rc = 0;
        if (fd_ >= 0) {
            rc = ::close(fd_);
            fd_ = -1;
        }
        return rc;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a save replaces: what a chain of symbolic links names, even
// when that file does not exist yet, else the path itself. Empty, with
// `refused` set, when a link of the chain may not be followed.
std::string ResolveTarget(const std::string& path, bool& refused) {
    refused = false;
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        struct stat folder {};
        if (::stat(FolderOf(current).c_str(), &folder) != 0 ||
            !MayFollowLink(st.st_uid, folder.st_uid, folder.st_mode, ::geteuid())) {
            refused = true;
            return {};
        }
        std::vector<char> buf(PATH_MAX);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
            return current;
        }
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    return current;
}

constexpr const char* kAclXattr = "system.posix_acl_access";

// The access ACL of a file, empty when it has none or the file system keeps none.
std::string ReadAccessAcl(const std::string& path) {
    std::vector<char> buf(256);
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t n = ::getxattr(path.c_str(), kAclXattr, buf.data(), buf.size());
        if (n >= 0) {
            return std::string(buf.data(), static_cast<std::size_t>(n));
        }
        if (errno != ERANGE) {
            return {};
        }
        const ssize_t need = ::getxattr(path.c_str(), kAclXattr, nullptr, 0);
        if (need <= 0) {
            return {};
        }
        buf.resize(static_cast<std::size_t>(need));
    }
    return {};
}

bool CopyFile(const std::string& from, const std::string& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        return false;
    }
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) {
        return false;
    }
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777));
    if (out.Get() < 0) {
        return false;
    }
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || (n > 0 && !WriteAll(out.Get(), {buf.data(), static_cast<std::size_t>(n)}))) {
            const int err = errno;
            out.Close();
            ::unlink(to.c_str());
            errno = err;
            return false;
        }
        if (n == 0) {
            break;
        }
    }
    if (::fdatasync(out.Get()) != 0 || out.Close() != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        errno = err;
        return false;
    }
    return true;
}

// Keeps `target` under `base` or the first free numbered name; returns the
// name used, or empty with errno set.
std::string KeepBackup(const std::string& target, const struct stat& old, const std::string& base) {
    for (int n = 1; n <= 99; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) {
            if (st.st_dev == old.st_dev && st.st_ino == old.st_ino) {
                return name;  // kept there already
            }
            continue;
        }
        if (::link(target.c_str(), name.c_str()) == 0) {
            return name;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: a copy serves.
        if (CopyFile(target, name)) {
            return name;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool MayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t follower) {
    if (linkOwner == follower) {
        return true;
    }
    const bool shared = (folderMode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || folderOwner == linkOwner;
}

std::string WriteFailureReason(const IoResult& result, std::int16_t language) {
    if (result.Status == IoStatus::ForeignLink) {
        return MessageText(language, kTextForeignLink);
    }
    return std::strerror(result.Errno != 0 ? result.Errno : EIO);
}

IoResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO cannot hang; only a regular file is read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        return IoResult::Failed(IoStatus::CannotOpen, errno);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return IoResult::Failed(IoStatus::CannotOpen, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return IoResult::Failed(IoStatus::CannotOpen, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    std::string data;
    std::vector<char> buf(64 * 1024);
    while (data.size() < maxBytes) {
        const std::size_t want = std::min(buf.size(), maxBytes - data.size());
        const ssize_t n = ::read(fd.Get(), buf.data(), want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return IoResult::Failed(IoStatus::CannotOpen, errno);
        }
        if (n == 0) {
            break;
        }
        data.append(buf.data(), static_cast<std::size_t>(n));
    }
    bytes = std::move(data);
    return {};
}

int RemoveStaleSaveTemps(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        return 0;
    }
    DIR* d = ::fdopendir(::dup(dir.Get()));
    if (d == nullptr) {
        return 0;
    }
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.size() == kSaveTempPrefix.size() + 6 && name.starts_with(kSaveTempPrefix)) {
            candidates.emplace_back(name);
        }
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : candidates) {
        Fd fd(::openat(dir.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        // A running save holds its temporary file locked up to its rename.
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Still the same file under the name: it may have been renamed away
        // and the name taken by a new save since it was opened.
        struct stat now {};
        if (::fstatat(dir.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
            ::unlinkat(dir.Get(), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

IoResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options, AtomicWriteInfo* info) {
    const auto failed = [](int err) { return IoResult::Failed(IoStatus::CannotWrite, err); };
    bool refused = false;
    const std::string target = ResolveTarget(path, refused);
    if (refused) {
        return IoResult::Failed(IoStatus::ForeignLink, EACCES);
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        return failed(EISDIR);
    }
    // A file the user may not write is not replaced behind its back, though
    // the folder would allow the rename.
    if (replacing && ::access(target.c_str(), W_OK) != 0) {
        return failed(errno);
    }
    const mode_t mode = replacing ? (old.st_mode & 07777) : NewFileMode();
    const std::string acl = replacing ? ReadAccessAcl(target) : std::string();
    const std::string folder = FolderOf(target);

    // Before a new temporary file takes room: the ones that killed saves left.
    RemoveStaleSaveTemps(folder);

    // A short name of its own, so that a target name near the length limit
    // still leaves room for the temporary file. The file is locked up to the
    // rename, so that another save's clean-up leaves it alone; a clean-up
    // that came between creating and locking it is noticed, and a new one made.
    Fd fd(-1);
    Fd lock(-1);
    std::string tmp;
    for (int attempt = 0; attempt < 10 && lock.Get() < 0; ++attempt) {
        std::string tmpl = folder + "/" + std::string(kSaveTempPrefix) + "XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        Fd created(::mkostemp(name.data(), O_CLOEXEC));
        if (created.Get() < 0) {
            return failed(errno);
        }
        Fd held(::fcntl(created.Get(), F_DUPFD_CLOEXEC, 0));
        struct stat mine {};
        struct stat named {};
        if (held.Get() < 0 || ::flock(held.Get(), LOCK_EX) != 0 ||
            ::fstat(held.Get(), &mine) != 0) {
            const int err = errno;
            ::unlink(name.data());
            return failed(err);
        }
        if (::lstat(name.data(), &named) != 0 || named.st_ino != mine.st_ino ||
            named.st_dev != mine.st_dev) {
            continue;
        }
        tmp = name.data();
        fd = std::move(created);
        lock = std::move(held);
    }
    if (lock.Get() < 0) {
        return failed(EAGAIN);
    }
    auto fail = [&](int err) {
        fd.Close();
        ::unlink(tmp.c_str());
        return failed(err);
    };
    if (!WriteAll(fd.Get(), bytes)) {
        return fail(errno);
    }
    if (::fchmod(fd.Get(), mode) != 0) {
        return fail(errno);
    }
    // The ACL after the mode: setting it sets the group bits from its mask.
    if (!acl.empty() && ::fsetxattr(fd.Get(), kAclXattr, acl.data(), acl.size(), 0) != 0) {
        return fail(errno);
    }
    if (::fdatasync(fd.Get()) != 0) {
        return fail(errno);
    }
    if (fd.Close() != 0) {
        return fail(errno);
    }
    std::string backup;
    if (replacing && !options.BackupPath.empty()) {
        backup = KeepBackup(target, old, options.BackupPath);
        if (backup.empty()) {
            return fail(errno);
        }
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    if (info != nullptr) {
        info->BackupMade = backup;
        // Counted before the backup link was made: only the user's own links.
        info->SplitHardLink = replacing && old.st_nlink > 1;
    }
    // The rename is durable only once the folder is synced. The new file is
    // complete and in place by now, so a failing folder sync is not reported.
    Fd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
    return {};
}

}  // namespace novek
