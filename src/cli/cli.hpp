// novek-cli: the reminder engine without windows, for terminals, scripts and tests.
#pragma once

#include <string>
#include <vector>

#include "cli/holidays_command.hpp"
#include "command/output_buffer.hpp"

namespace novek {

// Runs one command; `args` excludes the program name. Returns the exit
// status: 0 success, 1 a calendar file that cannot be used, 2 a usage error.
// Everything goes through the two buffers; `out` is flushed before the
// status is decided, so that a failed write gives 1.
// `lock` guards the one command that writes the calendar (holidays add)
// against a running novek; without it that command refuses to write.
int RunCli(const std::vector<std::string>& args, OutputBuffer& out, OutputBuffer& err,
           const HolidaysLock& lock = nullptr);

}  // namespace novek
