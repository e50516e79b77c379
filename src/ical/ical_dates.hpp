// Civil dates for the iCalendar exchange: where Novek places an event's day
// and month in a given year, and day counts between dates.
#pragma once

#include <cstdint>

namespace novek {

struct CivilDate {
    int Year = 0;
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31
    bool operator==(const CivilDate&) const = default;
};

// The day on which Novek shows an event of (day, month) in `year`: a day
// beyond the month's end counts on into the next month, so 31.04. is 1 May
// and 29.02. is 1 March in a year without one.
// REQUIRES: 1 <= day <= 31, 1 <= month <= 12.
CivilDate PlaceInYear(int year, int day, int month);

// Days since 1970-01-01 (negative before), by the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);

}  // namespace novek
