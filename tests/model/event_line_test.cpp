#include "model/event_line.hpp"

#include <gtest/gtest.h>

#include "text/catalogue.hpp"

namespace novek {
namespace {

TEST(EventListLine, Pieces) {
    struct Case {
        int day, month;
        const char* year;
        const char* duration;
        bool us;
        const char* line;
    };
    const Case cases[] = {
        {24, 12, "1996", "1", false, "24.12.96\tD01\tEvent"},
        {24, 12, "1996", "1", true, "12/24/96\tD01\tEvent"},
        {24, 12, "jedes", "1", false, "24.12.\tD01\tEvent"},
        {24, 12, "every", "14", true, "12/24\tD14\tEvent"},
        {1, 1, "2000", "3", false, "01.01.00\tD03\tEvent"},
        {5, 7, "", "", false, "05.07.\tD00\tEvent"},
        {5, 7, " 2007", "7 ", false, "05.07.07\tD07\tEvent"},
        {5, 7, "99999", "999", false, "05.07.-73\tD999\tEvent"},  // 99999 wraps to -31073
    };
    for (const auto& c : cases) {
        TTermin t(kDeutsch);
        t.DayIndex = static_cast<std::int16_t>(c.day - 1);
        t.MonthIndex = static_cast<std::int16_t>(c.month - 1);
        t.YearText.Set(c.year);
        t.DurationText.Set(c.duration);
        t.Description.Set("Event");
        EXPECT_EQ(EventListLine(t, c.us), c.line) << c.line;
    }
}

}  // namespace
}  // namespace novek
