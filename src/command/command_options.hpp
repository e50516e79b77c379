// The options and arguments that novek-cli and novek-print share, and how a
// command run reads the settings and the calendar under them. Both programs
// stand on this; neither stands on the other.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/start_settings.hpp"
#include "command/output_buffer.hpp"
#include "model/calendar.hpp"
#include "model/termin_datei.hpp"
#include "report/recording_canvas.hpp"
#include "report/report.hpp"

namespace novek {

class SettingsStore;

struct CommandOptions {
    std::string Command;
    std::optional<std::string> File;
    std::string Date;
    std::optional<std::string> Ahead;
    std::optional<std::string> Back;
    std::optional<std::string> Holidays;
    bool UsDate = false;
    std::optional<std::int16_t> Language;
    bool Help = false;
    // layout
    std::string Report;
    DeviceCaps Device;
    RecordedMetrics Metrics;
    std::optional<std::string> Margin;
    std::optional<bool> Lines;
    std::optional<bool> Months;
    // holidays
    std::vector<std::string> HolidayArgs;
    std::optional<std::string> FileOption;
};

// Parses `args` (without the program name) into `o`; on a usage error
// returns its one-line reason, else an empty text. With --help the command
// is not checked.
std::string ParseCommandOptions(const std::vector<std::string>& args, CommandOptions& o);

// Writes "PROGRAM: REASON (see PROGRAM --help)" to `err`; returns 2, the
// exit status of a usage error.
int UsageError(OutputBuffer& err, const std::string& program, const std::string& reason);

// What a command works with once the settings are read.
struct CommandInput {
    const TodayDate& Today;
    SettingsStore& Store;
    // The settings in effect: the file's, with the options over them.
    StartSettings& Start;
    // The language whose key names the settings file is read under.
    std::int16_t FileLanguage;
};

// Reads today's date (--date, else the system's) and the settings as the
// program reads them, puts the options over them and calls `run`. Returns
// what `run` returns, or 2 for a --date that is no valid date.
int WithCommandSettings(const CommandOptions& o, OutputBuffer& err, const std::string& program,
                        const std::function<int(const CommandInput&)>& run);

// Loads the calendar that `setup` names into `doc`, keeping the events that
// `keep` keeps (all without one). Returns 0 for a usable calendar, 1 for one
// that cannot be used (its message on `err`), 2 when no calendar is named.
int LoadCommandCalendar(TTerminDatei& doc, const TSetupTransfer& setup, const TodayDate& today,
                        const KeepEvent& keep, OutputBuffer& err, const std::string& program);

// The print settings of the settings file, with --margin, --lines and
// --months over them.
ReportSettings CommandReportSettings(SettingsStore& store, const CommandOptions& o,
                                     std::int16_t language);

}  // namespace novek
