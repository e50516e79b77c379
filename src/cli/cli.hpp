// novek-cli: the reminder engine without windows, for terminals, scripts and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/holidays_command.hpp"
#include "cli/output_buffer.hpp"
#include "model/calendar.hpp"
#include "model/termin_datei.hpp"
#include "reminders/reminder_list.hpp"
#include "report/report.hpp"

namespace novek {

// Runs one command; `args` excludes the program name. Returns the exit
// status: 0 success, 1 a calendar file that cannot be used, 2 a usage error.
// Everything goes through the two buffers; `out` is flushed before the
// status is decided, so that a failed write gives 1.
// `lock` guards the one command that writes the calendar (holidays add)
// against a running novek; without it that command refuses to write.
int RunCli(const std::vector<std::string>& args, OutputBuffer& out, OutputBuffer& err,
           const HolidaysLock& lock = nullptr);

// What a report needs, as the layout command has read it.
struct ReportContext {
    const TodayDate& Today;
    const ReminderSettings& Settings;
    std::int16_t Language;
    const TTerminDatei& Document;
    const ReportSettings& Print;
    bool Reminders;  // the current reminders, else all events
};
// Prints the report; returns the exit status.
using ReportRunner = std::function<int(const ReportContext&)>;

// RunCli with `runner` in place of the recording canvas of the layout
// command; `program` names the program in its messages.
int RunCliWith(const std::vector<std::string>& args, OutputBuffer& out, OutputBuffer& err,
               const ReportRunner& runner, const std::string& program,
               const HolidaysLock& lock = nullptr);

}  // namespace novek
