// The day axis over the four years Y-1 .. Y+2 around today, leap years, week
// numbers and the date texts that the program shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace novek {

inline constexpr int MaxBackDays = 31;
inline constexpr int MaxLeadDays = 365;

// IsLeapYear of Y-1, Y, Y+1 and Y+2; the index is the year slot + 1.
using LeapFlagTable = std::array<bool, 4>;

bool IsLeapYear(int year);
LeapFlagTable ComputeLeapFlags(int year);

// 28 to 31. REQUIRES: 1 <= month <= 12.
int DaysInMonth(int year, int month);

// The day number of (day, month) in a year slot. Axis day 1 is 1 January of
// Y-1. REQUIRES: 0 <= day <= 31 (a day beyond the month counts on into the
// next month), 1 <= month <= 13, -1 <= slot <= 2.
std::int16_t AxisDay(const LeapFlagTable& leap, int day, int month, int slot);

// Appends "%02d" of `value`, the two-digit field of the date texts, without
// the general formatter for the values 0 to 99 that nearly every field has.
void AppendTwoDigits(std::string& out, int value);

// The axis day before the first of each month (0 to 13) of each year slot,
// at index slot + 1: AxisDay(leap, day, month, slot) is
// MonthStarts(leap)[slot + 1][month] + day. For callers that need many.
using AxisMonthStarts = std::array<std::array<std::int16_t, 14>, 4>;
const AxisMonthStarts& MonthStarts(const LeapFlagTable& leap);

// "%02d.%02d." (24.12.) or, with the US-date flag, "%02d/%02d" (12/24).
std::string DayMonthText(int day, int month, bool usDate);

// The short text of an axis day, read as a day of the year of `slot`.
std::string AxisDayText(const LeapFlagTable& leap, std::int16_t axisDay, int slot, bool usDate);

// The long date text, with a blank on either side: " 24.12.1996 " or " 12/24/1996 ".
std::string FormatDate(int day, int month, int year, bool usDate);

// 0 = Sunday .. 6 = Saturday, by the Gregorian calendar.
int DayOfWeekOf(int year, int month, int day);

bool IsValidDate(int year, int month, int day);

// Today's date as the program reads it once at start, with the values derived from it.
struct TodayDate {
    std::uint16_t Day = 1;
    std::uint16_t Month = 1;
    std::uint16_t Year = 2000;
    std::uint16_t DayOfWeek = 0;
    std::uint16_t DayOfYear = 1;
    LeapFlagTable LeapFlags{};

    // REQUIRES: IsValidDate(year, month, day) and 1 <= year <= 9999.
    static TodayDate FromDate(int year, int month, int day);
    // The system's local date.
    static TodayDate FromSystemClock();
    // "YYYY-MM-DD"; nullopt when it is no valid date of the years 1..9999.
    static std::optional<TodayDate> Parse(const std::string& isoDate);
};

// Today's calendar week, 1 to 53.
int WeekNumber(const TodayDate& today);

// The main dialog's header: the title ("Dienstag 24.12.1996 "), the week text
// ("KW52") and the day-of-year mark ("#359,SJ"), in `language`.
std::string HeaderTitle(const TodayDate& today, bool usDate, std::int16_t language);
std::string WeekText(const TodayDate& today, std::int16_t language);
std::string DayOfYearMark(const TodayDate& today, std::int16_t language);

}  // namespace novek
