// novek-cli: the reminder engine without windows, for terminals, scripts and tests.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace novek {

// Runs one command; `args` excludes the program name. Returns the exit
// status: 0 success, 1 a calendar file that cannot be used, 2 a usage error.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace novek
