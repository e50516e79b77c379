// novek-ical: export a calendar file as iCalendar, import an iCalendar file
// into a calendar file.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace novek {

class TTerminDatei;

// Saves the calendar for one of the tool's commands; a failure, and the
// notice of a save that kept a backup or split a hard link, go to `err`
// worded as the program words them. False when the calendar was not saved.
bool SaveCalendarTelling(TTerminDatei& doc, const std::string& file, std::int16_t language,
                         std::ostream& err);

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
