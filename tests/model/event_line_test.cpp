/*
 * Checks the text of an event's list line, field by field in the German and US layouts, for a
 * single event and for a list's line block.
 */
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
    // A year without digits drops out of the line: the German form keeps its last dot (24.12.),
    // the US form ends after the day (12/24).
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
    TTerminListe list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TTermin t(kDeutsch);
        // Indexes count from 0, so the 24th is stored as 23.
        t.DayIndex = static_cast<std::int16_t>(c.day - 1);
        t.MonthIndex = static_cast<std::int16_t>(c.month - 1);
        t.YearText.Set(c.year);
        t.DurationText.Set(c.duration);
        t.Description.Set("Event");
        EXPECT_EQ(EventListLine(t, c.us), c.line) << c.line;
        // The list's lines, one buffer for all, are the same texts.
        list.Insert(std::make_unique<TTermin>(t));
        const LineBlock lines = EventListLines(list, c.us);
        ASSERT_EQ(lines.Count(), 1u);
        EXPECT_EQ(lines.Line(0), c.line);
        // Empties the list, so that the next case again finds its own line at index 0 and a count
        // of 1.
        list.AtFree(0);
    }
}

}  // namespace
}  // namespace novek
