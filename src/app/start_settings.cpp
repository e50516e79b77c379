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

std::int16_t TSetupTransfer::LeadDays() const {
    return StrToNum(VorlaufText);
}

std::int16_t TSetupTransfer::BackDays() const {
    return StrToNum(NachlaufText);
}

ReminderSettings ReminderSettingsOf(const TSetupTransfer& setup) {
    return ReminderSettingsOf(setup, {setup.LeadDays(), setup.BackDays()});
}

ReminderSettings ReminderSettingsOf(const TSetupTransfer& setup, ReminderDays days) {
    ReminderSettings s;
    s.LeadDays = days.Lead;
    s.BackDays = days.Back;
    s.UsDate = setup.UsDate;
    s.HolidayExtension = setup.HolidayExtension;
    s.FreeWeekdays = setup.FreeWeekdays;
    s.Language = setup.Language;
    return s;
}

std::int16_t ReadLanguageSetting(const SettingsStore& store) {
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
    // Every default comes from the key table, but that of letzterStart: today.
    setup.RollingToDo = store.ReadIntDefaulted(language, kToDoRollt) == 1;
    setup.Center = store.ReadIntDefaulted(language, kFensterZentrieren) > 0;
    setup.RememberPosition = !setup.Center;
    // An absent or empty letzterStart reads as today for the date check, but
    // it never means that the program already ran today.
    const std::string lastRun = store.ReadSettingOr(language, kLetzterStart, "", 255);
    s.LastRunRecorded = !lastRun.empty();
    s.LastRunDay =
        s.LastRunRecorded ? StrToNum(lastRun) : static_cast<std::int16_t>(today.DayOfYear);
    setup.UsDate = store.ReadIntDefaulted(language, kUSDatum) == 1;
    setup.VorlaufText = store.ReadDefaulted(language, kVorlauf, 4);
    setup.NachlaufText = store.ReadDefaulted(language, kNachlauf, 4);
    setup.SetHolidayText(store.ReadDefaulted(language, kFeiertage, 255));
    setup.FileName = store.ReadPath(language, kDateiname);
    return s;
}

std::optional<std::string> ShutdownSettingText(const TSetupTransfer& setup, std::int16_t lastRunDay,
                                               std::uint16_t keyId) {
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
    switch (keyId) {
        case kVorlauf:
            return setup.VorlaufText;
        case kNachlauf:
            return setup.NachlaufText;
        case kFeiertage:
            return setup.HolidayText();
        case kDateiname:
            return setup.FileName;
        case kLetzterStart:
            return FormatInt("%i", lastRunDay);
        case kUSDatum:
            return flag(setup.UsDate);
        case kFensterZentrieren:
            return flag(setup.Center);
        case kToDoRollt:
            return flag(setup.RollingToDo);
        default:
            return std::nullopt;
    }
}

IoResult WriteShutdownSettings(SettingsStore& store, const TSetupTransfer& setup,
                               const TodayDate& today, std::int16_t language) {
    // All in one replacement of the file, so that a run killed during it
    // leaves every old or every new value. Every setting is written even after
    // a failure: one that fails does not keep the others from being saved.
    // The first failure is reported.
    store.BeginBatch();
    IoResult first;
    const auto keep = [&](IoResult r) {
        if (first.Ok()) {
            first = std::move(r);
        }
    };
    const auto lastRunDay = static_cast<std::int16_t>(today.DayOfYear);
    for (const std::uint16_t keyId : kShutdownKeys) {
        const std::string text = ShutdownSettingText(setup, lastRunDay, keyId).value_or("");
        keep(keyId == kDateiname ? store.WritePath(language, keyId, text)
                                 : store.WriteSetting(language, keyId, text));
    }
    keep(store.CommitBatch(language));
    return first;
}

}  // namespace novek
