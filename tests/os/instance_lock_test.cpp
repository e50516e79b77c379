#include "os/instance_lock.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    std::ifstream in(Path());
    std::string pid;
    std::getline(in, pid);
    EXPECT_EQ(pid, std::to_string(::getpid()));

    std::unique_ptr<InstanceLock> second;
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", second), InstanceLock::Outcome::Busy);
    EXPECT_EQ(second, nullptr);
    first.reset();
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", second), InstanceLock::Outcome::Held);
}

TEST_F(InstanceLockTest, ALeftOverFileThatNobodyHoldsIsTakenOver) {
    std::ofstream(Path()) << "999999\nnovek\nelsewhere\n";
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryHold(Path(), "novek-cli", lock), InstanceLock::Outcome::Held);
}

TEST_F(InstanceLockTest, NoFolderLeavesTheRunUnguarded) {
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryHold((dir_ / "missing" / "novek.lock").string(), "novek-cli", lock),
              InstanceLock::Outcome::Unguarded);
    EXPECT_EQ(lock, nullptr);
}

}  // namespace
}  // namespace novek
