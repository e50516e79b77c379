// novek-ical: export a calendar file as iCalendar, import an iCalendar file
// into a calendar file.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace novek {

// Whether the lock against a running novek was taken, and when not, which
// program holds it ("novek", "novek-ical", ...; empty when unknown).
struct LockOutcome {
    LockOutcome(bool taken = true, std::string holder = "novek")  // NOLINT: from a plain bool
        : Taken(taken), Holder(std::move(holder)) {}
    bool Taken;
    std::string Holder;
};

// Takes the lock that a running novek holds, for as long as the caller
// keeps it.
using LockAgainstNovek = std::function<LockOutcome()>;

// `args` excludes the program name. Returns the exit status: 0 success,
// 1 a file that cannot be used or written, or the lock is held by a running
// novek or another import, 2 a usage error.
int RunIcal(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const LockAgainstNovek& lock);

}  // namespace novek
