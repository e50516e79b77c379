#include "app/start_settings.hpp"

#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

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
    s.Language = setup.Language;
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
    setup.RollingToDo = store.ReadIntSetting(language, kToDoRollt, 0) == 1;
    setup.Center = store.ReadIntSetting(language, kFensterZentrieren, 0) > 0;
    setup.RememberPosition = !setup.Center;
    s.LastRunDay =
        store.ReadIntSetting(language, kLetzterStart, static_cast<std::int16_t>(today.DayOfYear));
    setup.UsDate = store.ReadIntSetting(language, kUSDatum, 0) == 1;
    setup.VorlaufText = store.ReadSettingOr(language, kVorlauf, "7", 4);
    s.LeadDays = StrToNum(setup.VorlaufText);
    setup.NachlaufText = store.ReadSettingOr(language, kNachlauf, "0", 4);
    s.BackDays = StrToNum(setup.NachlaufText);
    setup.SetHolidayText(store.ReadSetting(language, kFeiertage, kTextDefaultHolidays, 255));
    setup.FileName = store.ReadPath(language, kDateiname);
    return s;
}

IoResult WriteShutdownSettings(SettingsStore& store, const TSetupTransfer& setup,
                               const TodayDate& today, std::int16_t language) {
    // Every setting is written even after a failure: one that fails does not
    // keep the others from being saved. The first failure is reported.
    IoResult first;
    const auto keep = [&](IoResult r) {
        if (first.Ok()) {
            first = std::move(r);
        }
    };
    keep(store.WriteSetting(language, kVorlauf, setup.VorlaufText));
    keep(store.WriteSetting(language, kNachlauf, setup.NachlaufText));
    keep(store.WriteSetting(language, kFeiertage, setup.HolidayText()));
    keep(store.WritePath(language, kDateiname, setup.FileName));
    keep(
        store.WriteIntSetting(language, kLetzterStart, static_cast<std::int16_t>(today.DayOfYear)));
    keep(store.WriteIntSetting(language, kUSDatum, setup.UsDate ? 1 : 0));
    keep(store.WriteIntSetting(language, kFensterZentrieren, setup.Center ? 1 : 0));
    keep(store.WriteIntSetting(language, kToDoRollt, setup.RollingToDo ? 1 : 0));
    return first;
}

}  // namespace novek
