#include "app/start_settings.hpp"

#include "text/str_to_num.hpp"

namespace novek {

std::string TSetupTransfer::HolidayText() const {
    std::string text(1, HolidayExtension ? '1' : '0');
    for (bool free : FreeWeekdays) {
        text += free ? '1' : '0';
    }
    return text;
}

void TSetupTransfer::SetHolidayText(std::string_view text) {
    ReminderSettings parsed;
    parsed.SetHolidayFlags(text);
    HolidayExtension = parsed.HolidayExtension;
    FreeWeekdays = parsed.FreeWeekdays;
}

ReminderSettings ReminderSettingsOf(const TSetupTransfer& setup, std::int16_t leadDays,
                                    std::int16_t backDays) {
    ReminderSettings s;
    s.LeadDays = leadDays;
    s.BackDays = backDays;
    s.UsDate = setup.UsDate;
    s.HolidayExtension = setup.HolidayExtension;
    s.FreeWeekdays = setup.FreeWeekdays;
    return s;
}

std::int16_t ReadLanguageSetting(SettingsStore& store) {
    const auto text = store.ReadLanguageText();
    if (!text) {
        return 0;
    }
    return text->empty() ? 1 : StrToNum(*text);
}

StartSettings ReadStartSettings(SettingsStore& store, const TodayDate& today,
                                std::int16_t language) {
    StartSettings s;
    TSetupTransfer& setup = s.Setup;
    setup.Language = language;
    setup.RollingToDo = store.ReadIntSetting(kToDoRollt, 0) == 1;
    setup.Center = store.ReadIntSetting(kFensterZentrieren, 0) > 0;
    setup.RememberPosition = !setup.Center;
    s.LastRunDay = store.ReadIntSetting(kLetzterStart, static_cast<std::int16_t>(today.DayOfYear));
    setup.UsDate = store.ReadIntSetting(kUSDatum, 0) == 1;
    setup.VorlaufText = store.ReadSettingOr(kVorlauf, "7", 4);
    s.LeadDays = StrToNum(setup.VorlaufText);
    setup.NachlaufText = store.ReadSettingOr(kNachlauf, "0", 4);
    s.BackDays = StrToNum(setup.NachlaufText);
    setup.SetHolidayText(store.ReadSetting(kFeiertage, 1310, 255));
    setup.FileName = store.ReadPath(kDateiname);
    return s;
}

int WriteShutdownSettings(SettingsStore& store, const TSetupTransfer& setup,
                          const TodayDate& today) {
    store.BeginBatch();
    store.WriteSetting(kVorlauf, setup.VorlaufText);
    store.WriteSetting(kNachlauf, setup.NachlaufText);
    store.WriteSetting(kFeiertage, setup.HolidayText());
    store.WritePath(kDateiname, setup.FileName);
    store.WriteIntSetting(kLetzterStart, static_cast<std::int16_t>(today.DayOfYear));
    store.WriteIntSetting(kUSDatum, setup.UsDate ? 1 : 0);
    store.WriteIntSetting(kFensterZentrieren, setup.Center ? 1 : 0);
    store.WriteIntSetting(kToDoRollt, setup.RollingToDo ? 1 : 0);
    return store.CommitBatch();
}

}  // namespace novek
