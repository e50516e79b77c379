// Preloaded into save_fault_helper: makes one file-system call of a save
// fail. NOVEK_FAIL_CALL names the call (write, fchmod, fdatasync, close,
// rename, fsync, flock or link), NOVEK_FAIL_ERRNO the error it reports. Writes and closes
// fail only on descriptors above 2, so the helper can still report. With
// NOVEK_FAIL_TO set, a rename fails only onto that path, so that a save of one
// file fails while the saves of others (a rescue file) go through.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Fails(const char* call) {
    const char* chosen = std::getenv("NOVEK_FAIL_CALL");
    if (chosen == nullptr || std::strcmp(chosen, call) != 0) {
        return false;
    }
    const char* err = std::getenv("NOVEK_FAIL_ERRNO");
    errno = err != nullptr ? std::atoi(err) : EIO;
    return true;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The helper checks for this symbol, so that a shim that was not loaded is noticed.
void NovekSaveFaultShim() {}

ssize_t write(int fd, const void* buf, size_t n) {
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2 && Fails("write")) {
        return -1;
    }
    return next(fd, buf, n);
}

int fchmod(int fd, mode_t mode) noexcept {
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    return Fails("fchmod") ? -1 : next(fd, mode);
}

int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    return Fails("fdatasync") ? -1 : next(fd);
}

int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    return Fails("fsync") ? -1 : next(fd);
}

// Like a close that reports a late write error: the descriptor is closed all the same.
int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    const int rc = next(fd);
    return fd > 2 && Fails("close") ? -1 : rc;
}

int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    const char* only = std::getenv("NOVEK_FAIL_TO");
    if (only != nullptr && only[0] != '\0' && std::strcmp(only, to) != 0) {
        return next(from, to);
    }
    return Fails("rename") ? -1 : next(from, to);
}

int flock(int fd, int op) noexcept {
    static const auto next = Next<int (*)(int, int)>("flock");
    return Fails("flock") ? -1 : next(fd, op);
}

int link(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return Fails("link") ? -1 : next(from, to);
}

}  // extern "C"
