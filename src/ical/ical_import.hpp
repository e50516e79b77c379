// What a calendar of Novek can hold of an iCalendar file, read through
// libical: dated events with a duration in days, yearly repetition, lead
// days from alarms, the holiday category, and to-do entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/calendar.hpp"
#include "model/termin_datei.hpp"

namespace novek {

struct ImportReport {
    bool Parsed = true;
    std::string Error;  // why the file is no iCalendar, when !Parsed
    int AddedEvents = 0;
    int AddedToDos = 0;
    std::vector<std::string> Skipped;  // "what: why", UTF-8
    std::vector<std::string> Changed;  // texts stored otherwise than given, and how
};

// Adds to `doc` what it can represent of `ics`. A yearly event gets
// `yearlyWord` (Windows-1252) as its year text. Nothing is added when the
// file does not parse. What is already in the calendar (same day, month,
// repetition and text) is not added again, nor a one-time event that Novek
// would purge as expired when it starts on `today`.
ImportReport ImportICalendar(std::string_view ics, TTerminDatei& doc, std::string_view yearlyWord,
                             const TodayDate& today);

// The longest to-do text.
inline constexpr std::size_t kImportToDoMax = 80;

}  // namespace novek
