/*
 * Keeps each calendar item as a file of one folder, with the file name as its href and a string
 * made from its stat data as its version. New text goes to a temporary file in the same folder
 * first, which Create links and Update renames to the item's name, so that name never shows a
 * half-written text. An item that is not as the caller expected gives PreconditionFailed, other
 * trouble gives Failed with a message. Names are checked with IsItemFileName before they become
 * part of a path.
 */
#include "ical/sync/vdir_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "os/atomic_file.hpp"

namespace novek {

namespace {

// 16 MiB. A larger file makes Fetch fail instead of being read into memory.
constexpr std::size_t kMaxItemBytes = 16u << 20;

// A time of 1700000000 s and 5 ns, 312 bytes and inode 42 give "1700000000.000000005-312-42". The
// inode tells a renamed-in file from the one it replaced even when time and size agree. Versions
// are only compared for equality.
std::string EtagOf(const struct stat& st) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%lld.%09ld-%lld-%llu",
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino));
    return buf;
}

std::string Failure(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// Writes `text` to a new private temporary file in `folder`; its name, or
// empty with errno set.
std::string WriteTemp(const std::string& folder, const std::string& text) {
    // The leading dot makes IsItemFileName refuse the name, so a leftover is never listed as an
    // item. The item's own folder is used because link and rename do not cross file systems.
    std::string tmpl = folder + "/.novek-item-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    bool ok = WriteAll(fd, text);
    // mkostemp creates the file for its owner alone; 0644 lets others read the item. The data is
    // synced before the file gets its final name, so after a crash that name does not stand for
    // missing bytes.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fdatasync(fd) == 0;
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmpl.c_str());
        errno = err;
        return {};
    }
    return tmpl;
}

// A new or removed name lasts through a crash only once the folder itself is synced. A failure
// here is not reported, since the change has already been made.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool IsItemFileName(const std::string& name) {
    // The test of the first character covers "." and ".." too. A NUL would end the path early at
    // c_str(), so that a different file than the one named would be opened.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

VdirStore::VdirStore(std::string folder) : folder_(std::move(folder)) {
    // "/cal/" and "/cal" become the same target; a lone "/" is kept.
    while (folder_.size() > 1 && folder_.back() == '/') {
        folder_.pop_back();
    }
}

// The token is ignored and none is returned: Full keeps its default of true, so each listing names
// the whole folder.
bool VdirStore::List(const std::string&, Listing& out, std::string& error) {
    out = Listing{};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder_.c_str()), &::closedir);
    if (!dir) {
        error = Failure("cannot read the folder " + folder_, errno);
        return false;
    }
    const int dfd = ::dirfd(dir.get());
    errno = 0;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (!IsItemFileName(name) || !name.ends_with(".ics")) {
            continue;
        }
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        out.Items.push_back({name, EtagOf(st)});
    }
    if (errno != 0) {
        error = Failure("cannot read the folder " + folder_, errno);
        return false;
    }
    return true;
}

bool VdirStore::Fetch(const std::vector<std::string>& hrefs, std::vector<FetchedItem>& out,
                      std::string& error) {
    // One item that cannot be read ends the call with false, and `out` then holds just the items
    // before it.
    out.clear();
    for (const std::string& href : hrefs) {
        if (!IsItemFileName(href)) {
            continue;
        }
        const std::string path = folder_ + "/" + href;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // The item went away after it was listed, which is no error.
            if (errno == ENOENT) {
                continue;
            }
            error = Failure("cannot read " + path, errno);
            return false;
        }
        struct stat st {};
        FetchedItem item;
        item.Href = href;
        // Asks the open descriptor rather than the path, so that version and text come from the
        // same file even if another is renamed over it meanwhile.
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  static_cast<std::size_t>(st.st_size) <= kMaxItemBytes;
        if (ok) {
            // Taken before the bytes are read: if the file is rewritten in place during the read,
            // the older version goes with the text and the next listing shows a change.
            item.Etag = EtagOf(st);
            item.Text.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            while (ok && got < item.Text.size()) {
                const ssize_t n = ::read(fd, item.Text.data() + got, item.Text.size() - got);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                // A read may give fewer bytes than asked for, so the loop goes on until the size
                // is reached. Zero bytes before that mean that the file has shrunk, and the item
                // fails.
                ok = n > 0;
                got += ok ? static_cast<std::size_t>(n) : 0;
            }
        }
        const int err = errno;
        ::close(fd);
        if (!ok) {
            error = Failure("cannot read " + path, err != 0 ? err : EINVAL);
            return false;
        }
        out.push_back(std::move(item));
    }
    return true;
}

WriteResult VdirStore::Create(const std::string& name, const std::string& text) {
    // Starts out as Failed, so the early returns need to set only the message.
    WriteResult r;
    if (!IsItemFileName(name)) {
        r.Error = "no file name for an item: " + name;
        return r;
    }
    const std::string tmp = WriteTemp(folder_, text);
    if (tmp.empty()) {
        r.Error = Failure("cannot write in " + folder_, errno);
        return r;
    }
    const std::string path = folder_ + "/" + name;
    // A hard link never replaces a file that is there: the "only when new"
    // of the store.
    const int linked = ::link(tmp.c_str(), path.c_str());
    // Kept because the unlink may change errno. The temporary name goes in either case; after a
    // successful link the file lives on under the item's name.
    const int err = errno;
    ::unlink(tmp.c_str());
    if (linked != 0) {
        if (err == EEXIST) {
            r.Status = WriteStatus::PreconditionFailed;
        } else {
            r.Error = Failure("cannot write " + path, err);
        }
        return r;
    }
    SyncFolder(folder_);
    struct stat st {};
    // If this fails the item is still written, and the empty Etag tells the caller that the
    // version is not known.
    if (::stat(path.c_str(), &st) == 0) {
        r.Etag = EtagOf(st);
    }
    r.Href = name;
    r.Status = WriteStatus::Ok;
    return r;
}

WriteResult VdirStore::Update(const std::string& href, const std::string& etag,
                              const std::string& text) {
    WriteResult r;
    if (!IsItemFileName(href)) {
        r.Error = "no file name for an item: " + href;
        return r;
    }
    const std::string path = folder_ + "/" + href;
    struct stat st {};
    // A missing item, a symbolic link and a changed version all count as not being what the caller
    // expected, and nothing is written.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || EtagOf(st) != etag) {
        r.Status = WriteStatus::PreconditionFailed;
        return r;
    }
    const std::string tmp = WriteTemp(folder_, text);
    // The rename replaces the old file in one step. An empty `tmp` means that WriteTemp failed and
    // has cleaned up after itself, so only a failed rename leaves a file to remove.
    if (tmp.empty() || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        if (!tmp.empty()) {
            ::unlink(tmp.c_str());
        }
        r.Error = Failure("cannot write " + path, err);
        return r;
    }
    SyncFolder(folder_);
    // The file renamed into place has its own inode and time, so the caller's old etag no longer
    // fits.
    if (::stat(path.c_str(), &st) == 0) {
        r.Etag = EtagOf(st);
    }
    r.Href = href;
    r.Status = WriteStatus::Ok;
    return r;
}

WriteResult VdirStore::Remove(const std::string& href, const std::string& etag) {
    WriteResult r;
    if (!IsItemFileName(href)) {
        r.Error = "no file name for an item: " + href;
        return r;
    }
    const std::string path = folder_ + "/" + href;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // An item that is already gone is reported as changed, not as a failure, and the caller
        // decides what that means.
        if (errno == ENOENT) {
            r.Status = WriteStatus::PreconditionFailed;
        } else {
            r.Error = Failure("cannot remove " + path, errno);
        }
        return r;
    }
    if (!S_ISREG(st.st_mode) || EtagOf(st) != etag) {
        r.Status = WriteStatus::PreconditionFailed;
        return r;
    }
    if (::unlink(path.c_str()) != 0) {
        r.Error = Failure("cannot remove " + path, errno);
        return r;
    }
    SyncFolder(folder_);
    // Href and Etag stay empty, as there is no item left to name.
    r.Status = WriteStatus::Ok;
    return r;
}

}  // namespace novek
