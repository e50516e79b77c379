/*
 * Checks that one holder at a time gets a lock file, and that the folder for it is chosen in a
 * fixed order and only if private. The lock tests take and drop real locks in a folder named after
 * the process id. The folder tests build home, session and temporary places under a fresh root,
 * spoil some of them, and check which path InstanceLockFolder returns and with what permissions.
 * The last test changes environment variables and expects the default places to stay put. Fixtures
 * build their tree in SetUp and remove it in TearDown.
 */
#include "os/instance_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace novek {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("novek-lock-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path() const { return (dir_ / "novek.lock").string(); }
    fs::path dir_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndTheFileGoesWithIt) {
    std::unique_ptr<InstanceLock> first;
    ASSERT_EQ(InstanceLock::TryHold(Path(), "novek-cli", first), InstanceLock::Outcome::Held);
    // The file is read while the lock is held: its first line must already be the holder's process
    // id when TryHold returns.
    std::ifstream in(Path());
    std::string pid;
    std::getline(in, pid);
    EXPECT_EQ(pid, std::to_string(::getpid()));

    // The second attempt comes from the same process, so the lock must also exclude holders within
    // one process. A POSIX record lock, which belongs to the process, would be granted again here.
    std::unique_ptr<InstanceLock> second;
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", second), InstanceLock::Outcome::Busy);
    EXPECT_EQ(second, nullptr);
    // Destroying the holder both releases the lock and removes the file, so the last attempt has
    // to create the file anew.
    first.reset();
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", second), InstanceLock::Outcome::Held);
}

TEST_F(InstanceLockTest, ALeftOverFileThatNobodyHoldsIsTakenOver) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before TryHold looks at it.
    std::ofstream(Path()) << "999999\nnovek\nelsewhere\n";
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", lock), InstanceLock::Outcome::Held);
}

TEST_F(InstanceLockTest, NoFolderLeavesTheRunUnguarded) {
    std::unique_ptr<InstanceLock> lock;
    // TryHold does not create the missing folder. Unguarded is kept apart from Busy, so a caller
    // can tell that no lock was possible from someone else having it.
    EXPECT_EQ(InstanceLock::TryHold((dir_ / "missing" / "novek.lock").string(), "novek-cli", lock),
              InstanceLock::Outcome::Unguarded);
    EXPECT_EQ(lock, nullptr);
}

// Where the lock folder lies, over places made up in a temporary folder:
// what each place must be like to be taken, and what happens when it is not.
class LockFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/novek-lockfolder-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        places_.Home = (root_ / "home").string();
        places_.Session = (root_ / "run-user").string();
        places_.Temp = (root_ / "tmp-novek").string();
        // Only the home is created; the session and temporary places are mere paths until a test
        // or InstanceLockFolder makes them.
        ASSERT_EQ(::mkdir(places_.Home.c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::string HomeFolder() const { return places_.Home + "/.local/state/novek"; }
    // lstat reports a link itself and not its target. The mask keeps the setuid, setgid and sticky
    // bits, so a comparison with 0700 also demands that those are clear.
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    static void MakeFolder(const std::string& path, mode_t mode) {
        fs::create_directories(path);
        // The umask cuts the mode a folder is created with; chmod sets exactly the one asked for,
        // such as 0777.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    fs::path root_;
    LockFolderPlaces places_;
};

TEST_F(LockFolderTest, TheHomeFolderComesFirstAndIsMadePrivate) {
    EXPECT_EQ(InstanceLockFolder(places_), HomeFolder());
    EXPECT_EQ(ModeOf(HomeFolder()), mode_t{0700});
    // Even when the session folder is there and private: it exists only
    // while the user has a session, the home folder always.
    MakeFolder(places_.Session, 0700);
    // An own home folder that has become too open is tightened and used, whereas a session folder
    // in that state is passed over.
    ASSERT_EQ(::chmod(HomeFolder().c_str(), 0755), 0);
    EXPECT_EQ(InstanceLockFolder(places_), HomeFolder());
    EXPECT_EQ(ModeOf(HomeFolder()), mode_t{0700}) << "an earlier folder is made private again";
}

TEST_F(LockFolderTest, WithoutAUsableHomeTheSessionThenTheTemporaryFolder) {
    const std::string elsewhere = (root_ / "elsewhere").string();
    MakeFolder(elsewhere, 0755);
    struct Case {
        const char* Name;
        // Runs after the loop's SetUp and reads places_ and root_ through references, so it works
        // on the paths of the current round.
        std::function<void()> Break;  // makes the home folder unusable
        bool RootOnly = false;
    };
    const Case cases[] = {
        {"no home in the password database", [&] { places_.Home.clear(); }},
        {"a home that does not exist", [&] { places_.Home = (root_ / "missing").string(); }},
        {"a relative home", [&] { places_.Home = "home"; }},
        {"the lock folder a link",
         [&] {
             fs::create_directories(places_.Home + "/.local/state");
             fs::create_directory_symlink(elsewhere, HomeFolder());
         }},
        {"the lock folder a file",
         [&] {
             fs::create_directories(places_.Home + "/.local/state");
             std::ofstream(HomeFolder()) << "x";
         }},
        {"a home of another user",
         [&] { ASSERT_EQ(::chown(places_.Home.c_str(), 65534, 65534), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Giving a folder to another user needs root, so this case is left out for ordinary users.
        if (c.RootOnly && ::geteuid() != 0) {
            continue;
        }
        // A new tree for each case: the private temporary folder made in one round must not be
        // there in the next.
        TearDown();
        SetUp();
        MakeFolder(elsewhere, 0755);
        c.Break();
        MakeFolder(places_.Session, 0700);
        EXPECT_EQ(InstanceLockFolder(places_), places_.Session);
        // The session folder was accepted at 0700; at 0777 it is neither used nor repaired, and
        // the choice falls to the temporary folder, which does not exist yet and must be made.
        ASSERT_EQ(::chmod(places_.Session.c_str(), 0777), 0);
        EXPECT_EQ(InstanceLockFolder(places_), places_.Temp) << "a session folder open to others";
        EXPECT_EQ(ModeOf(places_.Temp), mode_t{0700});
        EXPECT_EQ(ModeOf(elsewhere), mode_t{0755}) << "what a link points to is left alone";
    }
}

// A folder of the temporary folder's name that someone else could have
// planted in the shared /tmp is never used: the run goes unguarded.
TEST_F(LockFolderTest, APlantedTemporaryFolderIsNeverUsed) {
    // With no home and no session folder, the temporary place is the last one left, so refusing it
    // must give an empty path.
    places_.Home.clear();
    const std::string elsewhere = (root_ / "elsewhere").string();
    // The target is private, so a check that followed the link would accept it; the link itself
    // has to be the reason for refusal.
    MakeFolder(elsewhere, 0700);
    struct Case {
        const char* Name;
        std::function<void()> Plant;
        bool RootOnly = false;
    };
    const Case cases[] = {
        {"writable by all", [&] { MakeFolder(places_.Temp, 0777); }},
        {"readable by others", [&] { MakeFolder(places_.Temp, 0755); }},
        {"a link to a private folder",
         [&] { fs::create_directory_symlink(elsewhere, places_.Temp); }},
        {"a plain file", [&] { std::ofstream(places_.Temp) << "x"; }},
        {"another user's 0700 folder",
         [&] {
             // The mode is right here, which leaves the owner as the only reason to refuse.
             MakeFolder(places_.Temp, 0700);
             ASSERT_EQ(::chown(places_.Temp.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.RootOnly && ::geteuid() != 0) {
            continue;
        }
        c.Plant();
        EXPECT_EQ(InstanceLockFolder(places_), std::string());
        std::error_code ignored;
        // remove_all deletes a link without touching its target, and frees the path for the next
        // case.
        fs::remove_all(places_.Temp, ignored);
    }
}

// Sets a variable for one test, or unsets it with nullptr; restores it after.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) {
            // The value is copied because a later setenv may invalidate the pointer from getenv. A
            // variable set to an empty string is still restored as set.
            old_ = v;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The places follow from the user id alone: what a session, cron, ssh or su
// leave in the environment changes none of them.
TEST(LockFolderPlaces, TheEnvironmentChangesNothing) {
    const LockFolderPlaces plain = DefaultLockFolderPlaces();
    const std::string uid = std::to_string(::getuid());
    EXPECT_EQ(plain.Session, "/run/user/" + uid);
    EXPECT_EQ(plain.Temp, "/tmp/novek-" + uid);
    const char* variables[] = {"XDG_RUNTIME_DIR", "HOME", "TMPDIR", "XDG_CACHE_HOME",
                               "XDG_STATE_HOME"};
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile.
    for (const char* value : {static_cast<const char*>(nullptr), "/elsewhere", "relative"}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        // The guards die at the end of each pass, so the variables are back to their old values
        // before the next one is tried. They are held by pointer because they can be neither
        // copied nor moved.
        std::vector<std::unique_ptr<EnvGuard>> guards;
        for (const char* name : variables) {
            guards.push_back(std::make_unique<EnvGuard>(name, value));
        }
        const LockFolderPlaces now = DefaultLockFolderPlaces();
        EXPECT_EQ(now.Home, plain.Home);
        EXPECT_EQ(now.Session, plain.Session);
        EXPECT_EQ(now.Temp, plain.Temp);
    }
}

}  // namespace
}  // namespace novek
