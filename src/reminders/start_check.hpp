// The start-up check of the system date against the day of the last run, and
// the purge of one-time events that ended more than 31 days ago.
#pragma once

#include <cstdint>
#include <optional>

#include "model/calendar.hpp"
#include "model/collections.hpp"
#include "text/prompter.hpp"

namespace novek {

// The question of the date check, or nothing when the last run lies at most
// 28 days back. `lastRunDay` is the day of the year of the last run.
std::optional<UserMessage> StartDateQuestion(const TodayDate& today, std::int16_t lastRunDay,
                                             bool usDate, std::int16_t language);

// Whether `event` is a one-time event whose last day lies 32 or more days
// back; an event of an earlier year is taken with its day and month in last
// year. A yearly event never is.
// REQUIRES: the event's day and month index in range (0..30, 0..11), as the
// calendar file's reader guarantees; a caller that makes events from other
// input checks them first.
bool IsExpired(const TTermin& event, const TodayDate& today);

// Removes every event that IsExpired. Returns how many were removed.
int PurgeExpired(TTerminListe& events, const TodayDate& today);

// Asks the date question when it is due; on No returns false and changes
// nothing, so that the program can end. Otherwise purges and returns true.
bool CheckStartDate(TTerminListe& events, const TodayDate& today, std::int16_t lastRunDay,
                    bool usDate, std::int16_t language, Prompter& prompter);

}  // namespace novek
