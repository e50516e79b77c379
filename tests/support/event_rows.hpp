// Events for tests, one row each: the day and month as a calendar shows
// them, the texts as the editor takes them, the description in UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/collections.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek::fixture {

struct EventRow {
    int Day;
    int Month;
    const char* Year = "jedes";
    const char* Duration = "1";
    const char* Lead = "";
    bool Holiday = false;
    const char* Description = "";
};

// The rows as a sorted event list, each event made as the editor's New
// makes it in `language` and then filled from its row.
inline TTerminListe MakeList(const std::vector<EventRow>& rows, std::int16_t language = kDeutsch) {
    TTerminListe list;
    for (const EventRow& row : rows) {
        auto t = std::make_unique<TTermin>(language);
        t->DayIndex = static_cast<std::int16_t>(row.Day - 1);
        t->MonthIndex = static_cast<std::int16_t>(row.Month - 1);
        t->YearText.Set(row.Year);
        t->DurationText.Set(row.Duration);
        t->LeadDaysText.Set(row.Lead);
        t->Holiday = row.Holiday ? 1 : 0;
        const auto description = Utf8ToCp1252(row.Description);
        EXPECT_TRUE(description) << "not UTF-8: " << row.Description;
        t->Description.Set(description.value_or(""));
        list.Insert(std::move(t));
    }
    return list;
}

}  // namespace novek::fixture
