// The lock of the programs without Qt and the QLockFile of the program see
// each other, both ways.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLockFile>
#include <filesystem>

#include "os/instance_lock.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// Each block lets the other side lock first. Its locks end with its scope, so the second block
// finds the file free.
TEST(InstanceLockAndQLockFile, EachSeesTheOthersLock) {
    const fs::path dir = fs::temp_directory_path() / ("novek-qlock-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "novek.lock").string();
    {
        QLockFile qt(QString::fromStdString(path));
        // 0 keeps QLockFile from taking a lock for stale because of its age.
        qt.setStaleLockTime(0);
        ASSERT_TRUE(qt.tryLock(0));
        std::unique_ptr<InstanceLock> ours;
        EXPECT_EQ(InstanceLock::TryHold(path, "novek-cli", ours), InstanceLock::Outcome::Busy);
    }
    {
        std::unique_ptr<InstanceLock> ours;
        ASSERT_EQ(InstanceLock::TryHold(path, "novek-cli", ours), InstanceLock::Outcome::Held);
        QLockFile qt(QString::fromStdString(path));
        qt.setStaleLockTime(0);
        EXPECT_FALSE(qt.tryLock(200));
        // Tells a lock held elsewhere from a file that could not be created.
        EXPECT_EQ(qt.error(), QLockFile::LockFailedError);
        // Destroying the holder releases the lock, and the same QLockFile then gets it.
        ours.reset();
        EXPECT_TRUE(qt.tryLock(0));
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace novek
