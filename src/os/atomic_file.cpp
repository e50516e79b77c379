#include "os/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace novek {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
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

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a save replaces: what a chain of symbolic links names, even
// when that file does not exist yet, else the path itself.
std::string ResolveTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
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

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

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

IoResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const auto failed = [](int err) { return IoResult::Failed(IoStatus::CannotWrite, err); };
    const std::string target = ResolveTarget(path);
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

    // A short name of its own, so that a target name near the length limit
    // still leaves room for the temporary file.
    std::string tmpl = FolderOf(target) + "/.novek-save-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return failed(errno);
    }
    const std::string tmp(name.data());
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
    if (::fdatasync(fd.Get()) != 0) {
        return fail(errno);
    }
    if (fd.Close() != 0) {
        return fail(errno);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return fail(errno);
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
