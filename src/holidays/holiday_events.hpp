// Turns a region's holidays into calendar events with the holiday flag:
// a day that the law gives on the same date every year becomes a yearly
// event, every other day a one-time event of its year.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "holidays/holiday_rules.hpp"

namespace novek {

class TTerminListe;

// One holiday as the calendar would keep it.
struct HolidayEvent {
    CivilDate Date;
    std::string Description;  // Windows-1252, at most 50 characters
    bool EveryYear = false;
};

// The events for `years` (each year's holidays in date order, a yearly
// event once, for the first year that has it), named in `language` (0..5)
// where a name exists in it, else in the region's own language.
std::vector<HolidayEvent> HolidayEventsOf(const HolidayRegion& region, std::span<const int> years,
                                          std::int16_t language);

struct HolidayAddReport {
    int Added = 0;
    // "DD.MM.YYYY name" lines (UTF-8): already in the calendar, not added.
    std::vector<std::string> Present;
    // Present, but without the holiday flag: the free days do not count it.
    std::vector<std::string> PresentUnflagged;
    bool Full = false;  // the event list holds 16,380 events; the rest was left out
};

// Adds to `events` those of `holidays` that it does not hold yet. An event
// counts as held when one on the same day and month has the holiday's name
// in any of the six languages (or the region's own) and is yearly, or of
// the same year. `everyYearWord` is the yearly word of the language.
HolidayAddReport AddHolidayEvents(TTerminListe& events, const HolidayRegion& region,
                                  std::span<const HolidayEvent> holidays,
                                  std::string_view everyYearWord);

}  // namespace novek
