/*
 * Builds per-user folder paths from environment variables and makes relative paths absolute. A
 * request for a folder kind selects an XDG variable and a fallback below the home folder, which
 * comes from HOME or else the password database. An empty string is the sign of failure and passes
 * up unchanged, so a missing home yields an empty path and not one at the root. Nothing is cached:
 * each call reads the environment afresh.
 */
#include "os/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace novek {

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    // sysconf gives -1 when the system names no size, hence the fixed buffer size instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null, so
    // both are tested. The strings of `pw` lie in `buf`, and the return copies the folder out
    // before `buf` goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// `folder`/`name`, without doubling a slash that ends `folder`.
std::string Join(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    folder += name;
    return folder;
}

// The variable when it holds an absolute path (a relative one is invalid and
// ignored, as the XDG rules say), else home + `fallback`; then the folder
// `name` in it.
std::string XdgFolder(const char* variable, std::string_view fallback,
                      std::string_view name = "novek") {
    const char* xdg = std::getenv(variable);
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder();
        if (base.empty()) {
            return {};
        }
        base = Join(std::move(base), fallback);
    }
    return Join(std::move(base), name);
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    // A temporary folder that does not exist leaves only the file system's root.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    // realpath allocated the result, so it is copied and then released with free.
    std::string canonical(resolved);
    std::free(resolved);
    return canonical;
}

}  // namespace

// Works on the text alone, so the path need not exist. In /home/u, "./a//b/../c/" becomes
// "/home/u/a/b/../c": empty and "." parts go, and with them a trailing slash.
std::string AbsolutePath(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    std::string base;
    if (path.front() != '/') {
        std::error_code error;
        const std::filesystem::path cwd = std::filesystem::current_path(error);
        if (error) {
            return std::string(path);
        }
        base = cwd.string();
    }
    std::string out;
    const std::string whole = base + "/" + std::string(path);
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) {
            end = whole.size();
        }
        const std::string_view part(whole.data() + start, end - start);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        start = end + 1;
    }
    // No part is left for "/" or "/.", which both mean the root.
    return out.empty() ? std::string("/") : out;
}

std::string UserFolder(UserFolderKind kind) {
    switch (kind) {
        case UserFolderKind::Config:
            return XdgFolder("XDG_CONFIG_HOME", ".config");
        case UserFolderKind::Autostart:
            return XdgFolder("XDG_CONFIG_HOME", ".config", "autostart");
        case UserFolderKind::Data:
            return XdgFolder("XDG_DATA_HOME", ".local/share");
        // Has no fallback in the home folder, so the caller must handle an empty result.
        case UserFolderKind::Runtime: {
            const char* xdg = std::getenv("XDG_RUNTIME_DIR");
            return xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : std::string();
        }
        case UserFolderKind::Home:
            return HomeFolder();
        case UserFolderKind::Cache:
            return XdgFolder("XDG_CACHE_HOME", ".cache");
        case UserFolderKind::State:
            return XdgFolder("XDG_STATE_HOME", ".local/state");
        case UserFolderKind::RuntimeFallback:
            return TempFolder() + "/novek-" + std::to_string(::getuid());
    }
    return {};
}

}  // namespace novek
