// novek-ical: export a calendar file as iCalendar, import an iCalendar file
// into a calendar file.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace novek {

// Takes the lock that a running novek holds, for as long as the caller
// keeps it; false when novek is running.
using LockAgainstNovek = std::function<bool()>;

// `args` excludes the program name. Returns the exit status: 0 success,
// 1 a file that cannot be used or written, or novek is running, 2 a usage error.
int RunIcal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock);

}  // namespace novek
