// The calendar as iCalendar (RFC 5545), written through libical: all-day
// events that fall on the days where Novek shows them, alarms for own lead
// days, and the to-do list.
#pragma once

#include <ctime>
#include <string>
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

// `stamp` is the DTSTAMP of every component. The UIDs depend only on the
// events themselves, so an export of the same calendar repeats them.
ExportResult ExportICalendar(const TTerminDatei& doc, std::time_t stamp);

}  // namespace novek
