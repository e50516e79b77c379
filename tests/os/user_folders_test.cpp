/*
 * Checks the lookup of the user's folders and the making of absolute paths against real process
 * state: environment variables, the current folder and links on disk. Each test changes that
 * state, compares the returned strings, and puts things back, the variables through guards and the
 * current folder by hand. Variables and current folder belong to the whole process, so no other
 * thread may depend on them meanwhile. Scratch folders carry the process id, which keeps parallel
 * runs apart.
 */
#include "os/user_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace novek {
namespace {

// Sets or unsets a variable for one test and restores it afterwards.
class EnvGuard {
public:
    // Copies the value, because a later setenv may invalidate the pointer from getenv. An unset
    // variable leaves old_ without a value, which is not the same as one set to "".
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) {
            old_ = v;
        }
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at the end of its own life.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    // Const because only the environment changes, not the guard, so tests can hold const guards.
    // nullptr unsets the variable while "" sets it empty, and the tables need both.
    void Set(const char* value) const {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserFolder, ConfigAutostartDataCacheAndStateFollowTheXdgRule) {
    // All five are guarded up front, since the rows overwrite them in turn.
    const EnvGuard config("XDG_CONFIG_HOME");
    const EnvGuard data("XDG_DATA_HOME");
    const EnvGuard cache("XDG_CACHE_HOME");
    const EnvGuard state("XDG_STATE_HOME");
    const EnvGuard home("HOME");
    struct Case {
        const char* Name;
        UserFolderKind Kind;
        const char* Xdg;  // nullptr: unset
        const char* Home;
        const char* Expected;
    };
    // An absolute XDG value wins, and a slash at its end is not doubled. A relative, empty or
    // unset one falls back to HOME: "conf" with /home/u gives /home/u/.config/novek. Autostart
    // shares the base of Config but ends in "autostart" instead of the program's name.
    const Case cases[] = {
        {"config set", UserFolderKind::Config, "/x/conf", "/home/u", "/x/conf/novek"},
        {"config with slash", UserFolderKind::Config, "/x/conf/", "/home/u", "/x/conf/novek"},
        {"config relative", UserFolderKind::Config, "conf", "/home/u", "/home/u/.config/novek"},
        {"config unset", UserFolderKind::Config, nullptr, "/home/u/", "/home/u/.config/novek"},
        {"autostart set", UserFolderKind::Autostart, "/x/conf", "/home/u", "/x/conf/autostart"},
        {"autostart unset", UserFolderKind::Autostart, nullptr, "/home/u",
         "/home/u/.config/autostart"},
        {"data set", UserFolderKind::Data, "/x/share", "/home/u", "/x/share/novek"},
        {"data empty", UserFolderKind::Data, "", "/home/u", "/home/u/.local/share/novek"},
        {"data relative", UserFolderKind::Data, "share", "/home/u", "/home/u/.local/share/novek"},
        {"data unset", UserFolderKind::Data, nullptr, "/home/u", "/home/u/.local/share/novek"},
        {"cache set", UserFolderKind::Cache, "/x/cache", "/home/u", "/x/cache/novek"},
        {"cache relative", UserFolderKind::Cache, "cache", "/home/u", "/home/u/.cache/novek"},
        {"cache unset", UserFolderKind::Cache, nullptr, "/home/u", "/home/u/.cache/novek"},
        {"state set", UserFolderKind::State, "/x/state", "/home/u", "/x/state/novek"},
        {"state relative", UserFolderKind::State, "st", "/home/u", "/home/u/.local/state/novek"},
        {"state unset", UserFolderKind::State, nullptr, "/home/u", "/home/u/.local/state/novek"},
    };
    for (const Case& c : cases) {
        const bool inConfig =
            c.Kind == UserFolderKind::Config || c.Kind == UserFolderKind::Autostart;
        // The last arm takes whatever kind is left, so a new kind with its own variable needs its
        // own arm here. Otherwise its rows would set XDG_CACHE_HOME.
        const EnvGuard& variable = inConfig                          ? config
                                   : c.Kind == UserFolderKind::Data  ? data
                                   : c.Kind == UserFolderKind::State ? state
                                                                     : cache;
        variable.Set(c.Xdg);
        home.Set(c.Home);
        EXPECT_EQ(UserFolder(c.Kind), c.Expected) << c.Name;
    }

    // Without HOME the password database names the home folder.
    data.Set(nullptr);
    home.Set(nullptr);
    const std::string fallback = UserFolder(UserFolderKind::Data);
    // Stops here on an empty string, on which front() would be undefined. The home folder differs
    // between machines, so only the start and the tail are compared.
    ASSERT_FALSE(fallback.empty());
    EXPECT_EQ(fallback.front(), '/');
    EXPECT_TRUE(fallback.ends_with("/.local/share/novek")) << fallback;
}

TEST(AbsolutePath, RelativeNamesAreTakenFromTheCurrentFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("novek-abs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::current_path(dir / "sub");
    // Read back from the system rather than taken from dir, because the temporary path may lead
    // through a link that the current folder shows resolved.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* Path;
        std::string Expected;
    };
    // Single dots and doubled slashes go, and an empty name stays empty instead of becoming the
    // current folder. None of the named files is created, so the result cannot depend on their
    // existence.
    const Case cases[] = {
        {"neu.kal", cwd + "/neu.kal"},
        {"./neu.kal", cwd + "/neu.kal"},
        {"a//b/./neu.kal", cwd + "/a/b/neu.kal"},
        // ".." is kept: behind a link it leads elsewhere than the text says.
        {"../neu.kal", cwd + "/../neu.kal"},
        {"/abs/neu.kal", "/abs/neu.kal"},
        {"//abs/./x.kal", "/abs/x.kal"},
        {"Grüße.kal", cwd + "/Grüße.kal"},
        {"", ""},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsolutePath(c.Path), c.Expected) << c.Path;
    }
    // Leaves the scratch folder before deleting it; otherwise the process would stand in a folder
    // that is gone.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

TEST(UserFolder, RuntimeIsTheSessionFolderOrNothing) {
    const EnvGuard runtime("XDG_RUNTIME_DIR");
    runtime.Set("/run/user/1000");
    EXPECT_EQ(UserFolder(UserFolderKind::Runtime), "/run/user/1000");
    // Unlike the other kinds, this one has no fallback under HOME: an empty or relative value
    // gives an empty string. A usable value comes back without the program's name added.
    for (const char* unusable : {"", "run/user/1000"}) {
        runtime.Set(unusable);
        EXPECT_EQ(UserFolder(UserFolderKind::Runtime), "") << unusable;
    }
    runtime.Set(nullptr);
    EXPECT_EQ(UserFolder(UserFolderKind::Runtime), "");
}

TEST(UserFolder, RuntimeFallbackLiesInTheResolvedTemporaryFolder) {
    const EnvGuard tmp("TMPDIR");
    const std::string uid = std::to_string(::getuid());
    // Worked out before TMPDIR is changed, because temp_directory_path reads the same variable.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("novek-folders-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "real");
    std::filesystem::create_directory_symlink(dir / "real", dir / "link");
    const std::string real = (dir / "real").string();

    tmp.Set(nullptr);
    EXPECT_EQ(UserFolder(UserFolderKind::RuntimeFallback), "/tmp/novek-" + uid);
    tmp.Set("");
    EXPECT_EQ(UserFolder(UserFolderKind::RuntimeFallback), "/tmp/novek-" + uid);
    // The link and the folder behind it have different names, so the result shows whether the link
    // was resolved: link/ must become real/novek- and the user id.
    tmp.Set((dir / "link/").c_str());
    EXPECT_EQ(UserFolder(UserFolderKind::RuntimeFallback), real + "/novek-" + uid);
    // A temporary folder that does not exist leaves the root.
    tmp.Set((dir / "missing").c_str());
    EXPECT_EQ(UserFolder(UserFolderKind::RuntimeFallback), "/novek-" + uid);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace novek
