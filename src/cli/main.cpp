#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "command/output_buffer.hpp"
#include "os/instance_lock.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    novek::OutputBuffer out(STDOUT_FILENO);
    novek::OutputBuffer err(STDERR_FILENO);
    // The lock of novek itself, taken only by the one command that writes
    // the calendar.
    const novek::HolidaysLock lock = []() -> std::shared_ptr<void> {
        const std::string folder = novek::InstanceLockFolder();
        std::unique_ptr<novek::InstanceLock> held;
        const auto outcome =
            folder.empty()
                ? novek::InstanceLock::Outcome::Unguarded
                : novek::InstanceLock::TryHold(novek::InstanceLockPath(folder), "novek-cli", held);
        if (outcome == novek::InstanceLock::Outcome::Busy) {
            return nullptr;
        }
        // Without a lock file novek runs unguarded too.
        return held ? std::shared_ptr<void>(std::move(held)) : std::make_shared<int>(0);
    };
    return novek::RunCli(args, out, err, lock);
}
