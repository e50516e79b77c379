// `novek-ical sync`: the calendar file, the sync state and a store put
// together, and what happened told on the terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ical/ical_tool.hpp"

namespace novek {

// `args` are the words after "sync". `lock` takes novek's single-instance
// lock (false: novek runs). Exit status 0, 1 failure (nothing changed), 2 usage.
int RunSync(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock);

}  // namespace novek
