/*
 * Places events in a year and converts between dates and day counts. Both conversions count years
 * from March, which puts the leap day last.
 */
#include "ical/ical_dates.hpp"

#include "model/calendar.hpp"

namespace novek {

namespace {

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// Example: 31.02. in 2024 exceeds 29 days and becomes 2 March.
CivilDate PlaceInYear(int year, int day, int month) {
    const int length = DaysInMonth(year, month);
    if (day <= length) {
        return {year, month, day};
    }
    // December has 31 days, so the overflow never leaves the year.
    return {year, month + 1, day - length};
}

// Howard Hinnant's days_from_civil and civil_from_days.
std::int64_t DaysFromCivil(const CivilDate& date) {
    const std::int64_t y = date.Year - (date.Month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first: -1 gives era -1, not
    // 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (date.Month + 9) % 12;
    // Days before the month, counted from March: April has mp 1 and gives 155 / 5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + date.Day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    // Takes out the leap days before dividing. The last term keeps an era's final day, 146096, in
    // year 399 instead of 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

}  // namespace novek
