// What a calendar of Novek can hold of an iCalendar file, read through
// libical: dated events with a duration in days, yearly repetition, lead
// days from alarms, the holiday category, and to-do entries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/calendar.hpp"
#include "model/termin.hpp"
#include "model/termin_datei.hpp"

namespace novek {

struct ImportReport {
    bool Parsed = true;
    std::string Error;  // why nothing was imported, when !Parsed
    int AddedEvents = 0;
    int AddedToDos = 0;
    std::vector<std::string> Skipped;  // "what: why", UTF-8
    std::vector<std::string> Changed;  // texts stored otherwise than given, and how
    std::vector<std::string> Hints;    // what the user may want to do about the file
};

struct ImportOptions {
    // Flag every event of the import as a holiday: the user knows that the
    // file is a holiday feed.
    bool AllHolidays = false;
};

// The largest iCalendar file that is imported. The reading takes time and
// memory in proportion to the file: at most about four times its size.
inline constexpr std::size_t kMaxImportBytes = 64u << 20;
// Components nest in three levels in practice (calendar, event, alarm);
// libical frees them recursively, so deeper files are refused before it
// sees them.
inline constexpr int kMaxImportNesting = 32;

// The longest to-do text.
inline constexpr std::size_t kImportToDoMax = 80;

// An entry of the file that a calendar can hold, as it would be stored, with
// the notes on what was stored otherwise than given.
struct ImportedEvent {
    TTermin Event{0};
    std::string What;  // "summary" (YYYY-MM-DD), UTF-8
    std::vector<std::string> Changed;
};
struct ImportedToDo {
    std::string Text;  // Windows-1252
    std::string What;
    std::vector<std::string> Changed;
};

// The file read, before any calendar is touched: what can be added, and
// what cannot and why. Every event in `Events` is one that the calendar
// file's reader accepts.
struct ParsedICalendar {
    bool Parsed = true;
    std::string Error;
    std::vector<ImportedEvent> Events;  // in the order of the file
    std::vector<ImportedToDo> ToDos;
    std::vector<std::string> Skipped;
    std::vector<std::string> Hints;
};

// Reads `ics` in time and memory linear in its size. A yearly event gets
// `yearlyWord` (Windows-1252) as its year text, unless the file carries the
// text that Novek stored for it.
ParsedICalendar ParseICalendar(std::string_view ics, std::string_view yearlyWord,
                               const ImportOptions& options = {});

// Adds what `parsed` holds to `doc`. What is already in the calendar (same
// day, month, repetition and text) is not added again, nor a one-time event
// that Novek would purge as expired when it starts on `today`. Events of the
// same day keep the order of the file.
ImportReport ApplyImport(const ParsedICalendar& parsed, TTerminDatei& doc, const TodayDate& today);

// Both steps. Nothing is added when the file does not parse.
ImportReport ImportICalendar(std::string_view ics, TTerminDatei& doc, std::string_view yearlyWord,
                             const TodayDate& today, const ImportOptions& options = {});

}  // namespace novek
