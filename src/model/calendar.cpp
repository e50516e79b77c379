#include "model/calendar.hpp"

#include <ctime>

#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

constexpr std::array<std::array<int, 14>, 2> kMonthTable = {{
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
}};

constexpr int Before(const LeapFlagTable& leap, int slot, int month) {
    return kMonthTable[leap[static_cast<std::size_t>(slot + 1)] ? 1 : 0]
                      [static_cast<std::size_t>(month)];
}

constexpr int Length(const LeapFlagTable& leap, int slot) {
    return Before(leap, slot, 13);
}

// The axis day before the first of each month (0 to 13) of each year slot,
// for all sixteen ways the four years can be leap years or not: the reminder
// list asks for several axis days of every event.
using AxisStarts = std::array<AxisMonthStarts, 16>;
constexpr AxisStarts kAxisStarts = [] {
    AxisStarts starts{};
    for (std::size_t flags = 0; flags < 16; ++flags) {
        const LeapFlagTable leap = {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                                    (flags & 8) != 0};
        int base = 0;
        for (int slot = -1; slot <= 2; ++slot) {
            for (int month = 0; month <= 13; ++month) {
                starts[flags][static_cast<std::size_t>(slot + 1)][static_cast<std::size_t>(month)] =
                    static_cast<std::int16_t>(base + Before(leap, slot, month));
            }
            base += Length(leap, slot);
        }
    }
    return starts;
}();

}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    const int row = IsLeapYear(year) ? 1 : 0;
    return kMonthTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(month + 1)] -
           kMonthTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(month)];
}

LeapFlagTable ComputeLeapFlags(int year) {
    return {IsLeapYear(year - 1), IsLeapYear(year), IsLeapYear(year + 1), IsLeapYear(year + 2)};
}

const AxisMonthStarts& MonthStarts(const LeapFlagTable& leap) {
    const std::size_t flags =
        (leap[0] ? 1u : 0u) | (leap[1] ? 2u : 0u) | (leap[2] ? 4u : 0u) | (leap[3] ? 8u : 0u);
    return kAxisStarts[flags];
}

std::int16_t AxisDay(const LeapFlagTable& leap, int day, int month, int slot) {
    return static_cast<std::int16_t>(
        MonthStarts(leap)[static_cast<std::size_t>(slot + 1)][static_cast<std::size_t>(month)] +
        day);
}

void AppendTwoDigits(std::string& out, int value) {
    if (value >= 0 && value <= 99) {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
    } else {
        out += FormatInt("%02d", value);
    }
}

std::string DayMonthText(int day, int month, bool usDate) {
    std::string text;
    text.reserve(6);
    AppendTwoDigits(text, usDate ? month : day);
    text += usDate ? '/' : '.';
    AppendTwoDigits(text, usDate ? day : month);
    if (!usDate) {
        text += '.';
    }
    return text;
}

std::string AxisDayText(const LeapFlagTable& leap, std::int16_t axisDay, int slot, bool usDate) {
    int m = 1;
    while (AxisDay(leap, 0, m + 1, slot) < axisDay && m < 12) {
        ++m;
    }
    const int d = axisDay - AxisDay(leap, 0, m, slot);
    return DayMonthText(d, m, usDate);
}

std::string FormatDate(int day, int month, int year, bool usDate) {
    if (usDate) {
        return FormatInt(" %i/", month) + FormatInt("%i/", day) + FormatInt("%i ", year);
    }
    return FormatInt(" %i.", day) + FormatInt("%i.", month) + FormatInt("%i ", year);
}

int DayOfWeekOf(int year, int month, int day) {
    // Sakamoto's method.
    static constexpr int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) {
        year -= 1;
    }
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

TodayDate TodayDate::FromDate(int year, int month, int day) {
    TodayDate t;
    t.Year = static_cast<std::uint16_t>(year);
    t.Month = static_cast<std::uint16_t>(month);
    t.Day = static_cast<std::uint16_t>(day);
    t.DayOfWeek = static_cast<std::uint16_t>(DayOfWeekOf(year, month, day));
    t.LeapFlags = ComputeLeapFlags(year);
    t.DayOfYear = static_cast<std::uint16_t>(day + Before(t.LeapFlags, 0, month));
    return t;
}

TodayDate TodayDate::FromSystemClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::optional<TodayDate> TodayDate::Parse(const std::string& iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
        return std::nullopt;
    }
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t k = 0; k < lengths[p]; ++k) {
            const char c = iso[starts[p] + k];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    if (!IsValidDate(parts[0], parts[1], parts[2])) {
        return std::nullopt;
    }
    return FromDate(parts[0], parts[1], parts[2]);
}

int WeekNumber(const TodayDate& today) {
    const auto sinceMonday = [](int weekday) { return (weekday + 6) % 7; };
    const int w1 = DayOfWeekOf(today.Year, 1, 1);
    int k = (today.DayOfYear - sinceMonday(today.DayOfWeek) - 1 + sinceMonday(w1)) / 7;
    if (w1 >= 1 && w1 <= 4) {
        ++k;
    }
    return k == 0 ? 53 : k;
}

std::string HeaderTitle(const TodayDate& today, bool usDate, std::int16_t language) {
    return LoadText(language, static_cast<std::uint16_t>(kTextSunday + today.DayOfWeek), 20) +
           FormatDate(today.Day, today.Month, today.Year, usDate);
}

std::string WeekText(const TodayDate& today, std::int16_t language) {
    return FormatInt(LoadText(language, kTextWeekFormat, 6), WeekNumber(today));
}

std::string DayOfYearMark(const TodayDate& today, std::int16_t language) {
    std::string mark = FormatInt("#%i", today.DayOfYear);
    if (today.LeapFlags[1]) {
        mark += ",";
        mark += LoadText(language, kTextLeapYearMark, 3);
    }
    return mark;
}

}  // namespace novek
