// What the notification agent shows and when: the notifications of a round
// made from the reminder list, and the record of what was shown, done and put
// off that keeps an occurrence from coming twice in a day. No Qt, no clock:
// the caller passes the time.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/calendar.hpp"
#include "reminders/reminder_list.hpp"

namespace novek {

// A local calendar day as a count of days since 1970-01-01.
using DayNumber = std::int32_t;

DayNumber DayNumberOf(int year, int month, int day);
DayNumber DayNumberOf(const TodayDate& today);
// "YYYY-MM-DD".
std::string IsoDay(DayNumber day);
std::optional<DayNumber> ParseIsoDay(std::string_view text);

// The local date and the minutes since midnight of `now`.
struct LocalMoment {
    TodayDate Today;
    DayNumber Day = 0;
    int Minute = 0;
};
LocalMoment LocalMomentOf(std::time_t now);

// "HH:MM" as minutes since midnight; nullopt for anything else.
std::optional<int> ParseNotifyTime(std::string_view text);
// The minutes of Later: StrToNum of the text, at least 1; 60 for a text that
// names no positive number.
int LaterMinutes(std::string_view text);

// The moment `minute` of `day` in local time (a time that a change to summer
// time skips counts as the first minute after it).
std::time_t LocalTimeOf(DayNumber day, int minute);

// Names an occurrence across runs and edits elsewhere in the calendar: its
// first day and its description.
std::string OccurrenceKey(DayNumber firstDay, std::string_view description);

// What is known of one occurrence.
struct OccurrenceState {
    DayNumber LastDay = 0;     // pruned once this day is past
    DayNumber ShownDay = 0;    // shown (and so seen) on this day; 0 never
    std::int64_t LaterAt = 0;  // to be shown again from this moment; 0 not put off
    bool Done = false;         // never again
};

// The agent's record in $XDG_STATE_HOME/novek.
struct NotifyState {
    std::map<std::string, OccurrenceState> Occurrences;
    DayNumber DigestDay = 0;           // the day of the digest last shown
    std::set<std::string> DigestKeys;  // the occurrences it listed

    // Drops what lies before `today`: occurrences that are over, and the
    // digest of an earlier day.
    void Prune(DayNumber today);

    std::string Serialize() const;
    // Lines that cannot be read are skipped: a damaged record costs at most a
    // repeated notification, never the agent.
    static NotifyState Parse(std::string_view text);
};

// One notification to send. Texts are UTF-8.
struct Notice {
    std::string Summary;
    std::string Body;
    // The occurrence of an event's notification and its last day; empty for
    // the digest.
    std::string Key;
    DayNumber LastDay = 0;
    // Every occurrence that the digest lists.
    std::vector<std::string> DigestKeys;
};

struct NotifyRound {
    std::vector<Notice> Events;    // one per event due today
    std::optional<Notice> Digest;  // the rest of the window
    bool Empty() const { return Events.empty() && !Digest; }
};

// How many lines a digest shows before it says how many more there are.
inline constexpr std::size_t kDigestLines = 8;

// The notifications that are due at `now` on `moment.Day` after the day's
// notification time: each event due today that is not done and was not shown
// today (or whose Later has come), and the digest when it lists an occurrence
// that today's digest did not. The reminders are those of BuildReminders for
// `moment.Today`.
NotifyRound PlanRound(const ReminderCollection& reminders, const LocalMoment& moment,
                      std::time_t now, const NotifyState& state, std::int16_t language);

// Records a sent notification of the round in `state`.
void MarkShown(NotifyState& state, const Notice& notice, DayNumber today);

// Records the user's answer to an event's notification.
void MarkDone(NotifyState& state, const std::string& key);
void MarkLater(NotifyState& state, const std::string& key, std::time_t at);

// When to look again after `now`: the next notification time, or an earlier
// Later that is still to come. Never `now` itself.
std::time_t NextWake(std::time_t now, int notifyMinute, const NotifyState& state);

// The occurrence key of a reminder for `today`.
std::string ReminderKey(const TErinnerung& reminder, DayNumber today);

}  // namespace novek
