// One server item as one event of the calendar and back: the import's rules
// decide what an item becomes, the export writes what an event is, and an
// edit is merged into the item's text so that what Novek does not know of
// it survives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/calendar.hpp"
#include "model/termin.hpp"

namespace novek {

// What an event means for the exchange, with the texts read as numbers: two
// events with equal keys are the same item ("jedes" and "every" alike).
struct EventKey {
    std::string Description;  // Windows-1252
    std::int16_t Day = 0;     // index 0..30
    std::int16_t Month = 0;   // index 0..11
    std::int16_t Year = 0;    // 0 for yearly
    std::int16_t Duration = 1;
    std::int16_t LeadDays = 0;
    bool Holiday = false;
    bool operator==(const EventKey&) const = default;
};

EventKey KeyOfEvent(const TTermin& t);
// One line of bytes that orders and compares as the key does.
std::string KeyBytes(const EventKey& k);

struct ItemAsEvent {
    std::optional<TTermin> Event;  // when Novek can hold the item
    // The event of an item the import leaves out only because it is a
    // one-time event long past: still the same event as one here.
    std::optional<TTermin> Passed;
    std::string Uid;      // of the item's first component
    std::string Why;      // why not, when !Event (UTF-8)
    std::string Summary;  // UTF-8, for messages
};

// Reads one item. An item holds one event for Novek only when it is a single
// VEVENT that the import takes whole: repeating exceptions, to-dos, rules
// Novek cannot repeat and the like stay on the server.
ItemAsEvent ItemToEvent(std::string_view ics, std::string_view yearlyWord, const TodayDate& today);

// A new item for `event` with the given UID; nullopt with `why` when the
// export cannot write the event.
std::optional<std::string> EventToItem(const TTermin& event, const std::string& uid,
                                       std::string* why = nullptr);

// The server's text with the change from `before` to `after` applied, and only
// that: other properties, times, time zones and alarms stay.
std::optional<std::string> MergeEdit(std::string_view serverText, const TTermin& before,
                                     const TTermin& after);

// A new UID: random, and safe as a file name.
std::string NewUid();

// A file name for an item of `uid`: the UID where it is safe in a path,
// else a digest of it, so a name never leaves the folder.
std::string ItemFileName(std::string_view uid);

// An export of a calendar with the UIDs that its sync state gives its
// events, so that an export and a sync agree on which item is which. Events
// the state does not know keep the export's UIDs.
std::string WithSyncUids(std::string_view exported, const std::vector<std::string>& keyUids,
                         const TodayDate& today);

// The event's fields, readable, for the report and the conflict log (UTF-8).
std::string DescribeEvent(const TTermin& t);

}  // namespace novek
