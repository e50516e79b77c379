// The calendar as iCalendar (RFC 5545), written through libical: all-day
// events that fall on the days where Novek shows them, alarms for own lead
// days, and the to-do list.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "model/termin_datei.hpp"

namespace novek {

struct ExportResult {
    std::string Text;                // the VCALENDAR, UTF-8 with CRLF line ends
    int Events = 0;                  // VEVENTs written
    int ToDos = 0;                   // VTODOs written
    std::vector<std::string> Notes;  // events that could not be written, and why (UTF-8)
};

// The base year of yearly events: a leap year, so that 29 February starts
// on its own day.
inline constexpr int kYearlyBaseYear = 2000;

struct ExportOptions {
    // The time of day of the notifications (the setting NotifyTime), in
    // minutes after midnight: an event's alarm fires at that time on the
    // first of its lead days, as Novek notifies, and not at midnight.
    int NotifyMinutes = 8 * 60;
};

// `stamp` is the DTSTAMP of every component. The UIDs depend only on the
// events themselves, so an export of the same calendar repeats them. Every
// event carries its stored texts (X-NOVEK-TEXT, X-NOVEK-YEAR,
// X-NOVEK-DURATION, X-NOVEK-LEAD) and its whole record (X-NOVEK-RECORD), so
// that an import gives back the same bytes.
ExportResult ExportICalendar(const TTerminDatei& doc, std::time_t stamp,
                             const ExportOptions& options = {});

// NotifyTime "HH:MM" in minutes after midnight; 08:00 for a text that is no time.
int NotifyMinutesOf(std::string_view hhmm);

// An event as the 72 bytes of its item in the calendar file, and back.
inline constexpr std::size_t kEventRecordSize = 72;
std::string EventRecord(const TTermin& t);
TTermin EventFromRecord(const unsigned char* bytes);

}  // namespace novek
