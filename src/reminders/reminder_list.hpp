// The reminder engine: which events are due around today, labelled with their
// date and a relative-day word, in the order that the main dialog shows them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/calendar.hpp"
#include "model/collections.hpp"
#include "model/termin.hpp"
#include "text/line_block.hpp"

namespace novek {

// The days ahead when the settings name none (Vorlauf); the settings' own
// default text is made from it.
inline constexpr std::int16_t kDefaultLeadDays = 7;

// The settings that decide the reminder window.
struct ReminderSettings {
    std::int16_t LeadDays = kDefaultLeadDays;  // Vorlauf
    std::int16_t BackDays = 0;                 // Nachlauf
    bool UsDate = false;
    bool HolidayExtension = false;
    std::array<bool, 7> FreeWeekdays{};  // Sunday .. Saturday
    std::int16_t Language = 0;           // of the labels and weekday names

    // Reads the 8-character holiday text: the extension flag, then Sunday to
    // Saturday. Only the character '1' sets a flag; missing ones stay off.
    void SetHolidayFlags(std::string_view flags);
};

// One computed reminder. It refers to its event without owning it.
class TErinnerung {
public:
    const TTermin* Event = nullptr;
    std::int16_t Offset = 0;     // days until the first day; 0 running; < 0 days since the last day
    std::int16_t EveOffset = 0;  // offset of the occurrence's first day, minus 1
    TextField<21> DateText;
    TextField<11> Label;

    // "date<TAB>label<TAB>description", Windows-1252.
    std::string Line() const;
    void AppendLine(std::string& out) const;
};

using ReminderCollection = std::vector<std::unique_ptr<TErinnerung>>;

// The reminder of one event, or nullptr when the event is not due.
std::unique_ptr<TErinnerung> MakeReminder(const TTermin& event, const TodayDate& today,
                                          const ReminderSettings& settings);

// Whether MakeReminder yields a reminder for the event, without making it.
bool IsDue(const TTermin& event, const TodayDate& today, const ReminderSettings& settings);

// The reminders of every due event, in display order, with those that lie
// before the effective back window dropped.
ReminderCollection BuildReminders(const TTerminListe& events, const TodayDate& today,
                                  const ReminderSettings& settings);

// How many days back the list reaches: BackDays, widened over the free days
// (chosen weekdays and holiday events) that lie just before today.
int EffectiveBackDays(const ReminderCollection& reminders, const TodayDate& today,
                      const ReminderSettings& settings);

// The sentence above the list: "Termine der nächsten 7 Tage." and its kin.
std::string HeaderSentence(int leadDays, std::int16_t language);

// What the reminder list box shows: one line per reminder, or the single
// line "Es liegt nichts an.".
std::vector<std::string> ReminderLines(const ReminderCollection& reminders, std::int16_t language);
// The same lines in one buffer, for the list box.
LineBlock ReminderLineBlock(const ReminderCollection& reminders, std::int16_t language);

}  // namespace novek
