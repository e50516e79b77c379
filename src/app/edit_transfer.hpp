// The event editor's record: one event's fields as the editor shows them.
#pragma once

#include <cstdint>
#include <string>

#include "model/termin.hpp"

namespace novek {

struct TEditTransfer {
    std::string Description;         // at most 50 characters
    std::int16_t DayIndex = 0;       // the day list's selection: day - 1
    std::int16_t MonthIndex = 0;     // the month list's selection: month - 1
    std::string YearText;            // at most 6 characters
    std::string DurationText = "1";  // at most 3 characters
    std::string LeadDaysText = "0";  // at most 3 characters
    std::int16_t Holiday = 0;

    void From(const TTermin& t) {
        Description = std::string(t.Description.Text());
        DayIndex = t.DayIndex;
        MonthIndex = t.MonthIndex;
        YearText = std::string(t.YearText.Text());
        DurationText = std::string(t.DurationText.Text());
        LeadDaysText = std::string(t.LeadDaysText.Text());
        Holiday = t.Holiday;
    }
    // Every field but the lead days, which the caller caps first.
    void ToExceptLeadDays(TTermin& t) const {
        t.Description.Set(Description);
        t.DayIndex = DayIndex;
        t.MonthIndex = MonthIndex;
        t.YearText.Set(YearText);
        t.DurationText.Set(DurationText);
        t.Holiday = Holiday;
    }
};

}  // namespace novek
