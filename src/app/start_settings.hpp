// The settings as the program reads them at start and writes them back at
// the end: the setup record and the values derived from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_store.hpp"
#include "model/calendar.hpp"
#include "reminders/reminder_list.hpp"

namespace novek {

// The setup dialog's record of the settings in effect.
struct TSetupTransfer {
    // The reminder window, held once: as the text the user chose or typed
    // ("7", "1 " with its blank, "14"), which the settings file stores
    // unchanged. The day counts are read from it.
    std::string VorlaufText = kDefaultLeadDaysText;  // at most 3 characters
    std::string NachlaufText = "0";                  // at most 3 characters
    std::string FileName;                            // the calendar file; a native path
    bool EraseCalendar = false;
    bool UsDate = false;
    bool Center = false;
    bool RememberPosition = true;
    std::int16_t Language = 0;
    bool HolidayExtension = false;
    std::array<bool, 7> FreeWeekdays{};  // Sunday .. Saturday
    bool RollingToDo = false;

    std::int16_t LeadDays() const;  // StrToNum of the Vorlauf text
    std::int16_t BackDays() const;  // StrToNum of the Nachlauf text

    // The 8-character holiday text: the extension flag, then Sunday to Saturday.
    std::string HolidayText() const;
    void SetHolidayText(std::string_view text);
};

// The lead and back days in effect.
struct ReminderDays {
    std::int16_t Lead = kDefaultLeadDays;
    std::int16_t Back = 0;
};

// What the reminder list takes of the settings: the record's flags and the
// given days, or the record's own days.
ReminderSettings ReminderSettingsOf(const TSetupTransfer& setup, ReminderDays days);
ReminderSettings ReminderSettingsOf(const TSetupTransfer& setup);

// The language index that the "Language" setting selects: 0 when it is
// absent, 1 when it is present and empty, else StrToNum of it.
std::int16_t ReadLanguageSetting(const SettingsStore& store);

struct StartSettings {
    TSetupTransfer Setup;
    // letzterStart, or today when no run has recorded one, so that the date
    // check asks nothing on a first start.
    std::int16_t LastRunDay = 0;
    // Whether a run has recorded letzterStart at all. Without it the program
    // has not run today, whatever day LastRunDay holds.
    bool LastRunRecorded = false;
};

// Reads every setting of the start under the key names of `language`, the
// index already read with ReadLanguageSetting.
StartSettings ReadStartSettings(SettingsStore& store, const TodayDate& today,
                                std::int16_t language);

// The settings that the end of a run writes, in the order it writes them.
inline constexpr std::array<std::uint16_t, 8> kShutdownKeys = {
    kVorlauf,      kNachlauf, kFeiertage,         kDateiname,
    kLetzterStart, kUSDatum,  kFensterZentrieren, kToDoRollt};

// The value that the end of a run writes under `keyId`, with `lastRunDay` for
// letzterStart: Windows-1252, and for Dateiname the native path. Nothing for
// a key that the end of a run does not write.
std::optional<std::string> ShutdownSettingText(const TSetupTransfer& setup, std::int16_t lastRunDay,
                                               std::uint16_t keyId);

// Writes what the end of a run writes: Vorlauf, Nachlauf, Feiertage,
// Dateiname, letzterStart (today), USDatum, FensterZentrieren and ToDoRollt,
// under the key names of `language`, in one replacement of the settings file.
// Returns the first failed write, with its message; the others are written
// all the same.
IoResult WriteShutdownSettings(SettingsStore& store, const TSetupTransfer& setup,
                               const TodayDate& today, std::int16_t language);

}  // namespace novek
