/*
 * Pins the calendar arithmetic and the date texts to worked-out values. The axis numbers the days
 * of four years in a row, with 1 for 1 January of the year before the chosen one; slot -1 is that
 * year, 0 the chosen year, 1 and 2 the years after. IsLeapYear is tested by itself on fixed years
 * because the day-by-day sweep uses it as a yardstick. The tests share no state.
 */
#include "model/calendar.hpp"

#include <gtest/gtest.h>

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

TEST(Calendar, LeapYears) {
    for (int y : {1996, 2000, 2024, 2400}) {
        EXPECT_TRUE(IsLeapYear(y)) << y;
    }
    for (int y : {1900, 2023, 2100, 2200}) {
        EXPECT_FALSE(IsLeapYear(y)) << y;
    }
}

// Every axis day of the four years around years of each kind of leap pattern
// (century years that are and are not leap years among them), counted day by
// day from 1 January of the year before.
TEST(Calendar, AxisDaysCountTheDaysFromTheFirstOfTheYearBefore) {
    const auto daysInMonth = [](int year, int month) {
        // Valid for months 1 to 12; month 13 would index past the table.
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
    };
    for (const int year : {1, 1899, 1900, 1901, 1999, 2000, 2023, 2024, 2100, 2399, 2400, 9998}) {
        const LeapFlagTable leap = ComputeLeapFlags(year);
        int before = 0;  // days from 1 January of year - 1 to the first of the slot's year
        for (int slot = -1; slot <= 2; ++slot) {
            int monthStart = before;
            for (int month = 1; month <= 13; ++month) {
                // Days are not clamped to the month: 0 is the day before the first, and days past
                // the end run on into the next month.
                for (int day = 0; day <= 31; ++day) {
                    ASSERT_EQ(AxisDay(leap, day, month, slot), monthStart + day)
                        << year << " slot " << slot << " " << day << "." << month;
                }
                // Month 13 is January of the following year and adds no length here, so monthStart
                // leaves the loop at the start of the next slot.
                if (month <= 12) {
                    monthStart += daysInMonth(year + slot, month);
                }
            }
            before = monthStart;
        }
    }
}

TEST(Calendar, AxisDaysAround2024) {
    const auto leap = ComputeLeapFlags(2024);  // 2023 normal, 2024 leap, 2025, 2026 normal
    struct Case {
        int day, month, slot, axis;
    };
    // 2023 fills 365 days, so 15 March 2024 is 365 + 31 + 29 + 15 = 440. Day 0 of month 13 is the
    // last day of its year: in slot 1 that is 365 + 366 + 365 = 1096, equal to day 0 of January in
    // slot 2.
    const Case
        cases[] =
            {
                {15, 3, 0, 440}, {0, 1, 0, 365},  {2, 1, 1, 733},   {31, 12, -1, 365},
                {1, 1, -1, 1},   {0, 13, 0, 731}, {0, 13, 1, 1096}, {0, 13, 2, 1461},
                {31, 2, 0, 427},  // 31 February lands on 2 March in a leap year
                {0, 1, 2, 1096},
            };
    for (const auto& c : cases) {
        EXPECT_EQ(AxisDay(leap, c.day, c.month, c.slot), c.axis)
            << c.day << "." << c.month << " slot " << c.slot;
    }
    EXPECT_EQ(AxisDay(ComputeLeapFlags(2023), 31, 2, 0) - AxisDay(ComputeLeapFlags(2023), 0, 3, 0),
              3);
}

TEST(Calendar, DateTexts) {
    const auto leap = ComputeLeapFlags(2024);
    // Slot 1 begins after 365 + 366 = 731 days, so axis day 734 is its 3 January. The last
    // argument picks month-first order with slashes.
    EXPECT_EQ(AxisDayText(leap, 734, 1, false), "03.01.");
    EXPECT_EQ(AxisDayText(leap, 734, 1, true), "01/03");
    EXPECT_EQ(AxisDayText(leap, 365 + 60, 0, false), "29.02.");
    EXPECT_EQ(AxisDayText(leap, 731, 0, false), "31.12.");
    EXPECT_EQ(DayMonthText(31, 2, false), "31.02.");
    EXPECT_EQ(DayMonthText(24, 12, true), "12/24");
    EXPECT_EQ(FormatDate(24, 12, 1996, false), " 24.12.1996 ");
    EXPECT_EQ(FormatDate(5, 1, 2025, false), " 5.1.2025 ");
    EXPECT_EQ(FormatDate(5, 1, 2025, true), " 1/5/2025 ");
}

TEST(Calendar, DayOfYearAndWeekday) {
    struct Case {
        int y, m, d, dayOfYear, weekday;
    };
    const Case cases[] = {
        {2000, 2, 29, 60, 2}, {2000, 3, 1, 61, 3},    {1900, 3, 1, 60, 4},    {2100, 3, 1, 60, 1},
        {2024, 3, 15, 75, 5}, {2024, 12, 31, 366, 2}, {2026, 12, 22, 356, 2},
    };
    for (const auto& c : cases) {
        const auto t = TodayDate::FromDate(c.y, c.m, c.d);
        EXPECT_EQ(t.DayOfYear, c.dayOfYear) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(t.DayOfWeek, c.weekday) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(Calendar, WeekNumbers) {
    struct Case {
        int y, m, d, week;
    };
    // The days around New Year differ from ISO 8601: Monday 30 December 2024 stays in week 53
    // instead of opening week 1, and 1 January 2017 gives 53 instead of 52.
    const Case cases[] = {
        {2021, 1, 1, 53},   {2021, 1, 4, 1},    {2017, 1, 1, 53},  {2019, 1, 7, 2},
        {2024, 12, 30, 53}, {2020, 12, 31, 53}, {1996, 3, 15, 11}, {2024, 1, 1, 1},
        {2026, 12, 31, 53}, {2025, 12, 29, 53},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WeekNumber(TodayDate::FromDate(c.y, c.m, c.d)), c.week)
            << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(Calendar, HeaderTexts) {
    // Both dates are day 60 (31 + 29 and 31 + 28 + 1), so the suffix alone sets the leap year
    // apart.
    const auto leapDay = TodayDate::FromDate(2024, 2, 29);
    EXPECT_EQ(DayOfYearMark(leapDay, kDeutsch), "#60,SJ");
    EXPECT_EQ(DayOfYearMark(TodayDate::FromDate(2023, 3, 1), kDeutsch), "#60");
    EXPECT_EQ(Cp1252ToUtf8(HeaderTitle(TodayDate::FromDate(1996, 12, 24), false, kDeutsch)),
              "Dienstag 24.12.1996 ");
    EXPECT_EQ(WeekText(TodayDate::FromDate(2021, 1, 20), kDeutsch), "KW3");
    EXPECT_EQ(DayOfYearMark(leapDay, kEnglish), "#60,ly");
    EXPECT_EQ(WeekText(TodayDate::FromDate(2021, 1, 20), kEnglish), "Wk3");
    EXPECT_EQ(HeaderTitle(TodayDate::FromDate(1996, 12, 24), true, kEnglish),
              "Tuesday 12/24/1996 ");
}

TEST(Calendar, ParsesIsoDates) {
    EXPECT_TRUE(TodayDate::Parse("2024-02-29").has_value());
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "24-01-01",
                            "0000-01-01", "2024-01-32", "2024/01/01", "2024-01-0a"}) {
        EXPECT_FALSE(TodayDate::Parse(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace novek
