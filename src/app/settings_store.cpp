#include "app/settings_store.hpp"

#include <algorithm>
#include <array>

#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

constexpr std::array<SettingKey, 21> kKeys = {{
    {kFensterZentrieren, SettingKind::Number, 0, "", 0},
    {kLetzterStart, SettingKind::Number, 0, "", 0},  // default: today's day of the year
    {kUSDatum, SettingKind::Number, 0, "", 0},
    {kVorlauf, SettingKind::Text, 0, kDefaultLeadDaysText, 0},
    {kDateiname, SettingKind::Path, 0, "", 0},
    {kFensterX, SettingKind::Number, 0, "", -1},
    {kFensterY, SettingKind::Number, 0, "", -1},
    {kNachlauf, SettingKind::Text, 0, "0", 0},
    {kToDoRollt, SettingKind::Number, 0, "", 0},
    {kFeiertage, SettingKind::Text, kTextDefaultHolidays, "", 0},
    {kDruckUeberschriftFont, SettingKind::Text, kTextDefaultHeadingFont, "", 0},
    {kDruckDatumFont, SettingKind::Text, kTextDefaultDateFont, "", 0},
    {kDruckBeschrFont, SettingKind::Text, kTextDefaultDescriptionFont, "", 0},
    {kDruckMonate, SettingKind::Number, 0, "", 0},
    {kDruckLinien, SettingKind::Number, 0, "", 1},  // the print dialog's and the reports' default
    {kDruckRand, SettingKind::Text, kTextDefaultLeftMargin, "", 0},
    {kNotifyTime, SettingKind::Text, kTextDefaultNotifyTime, "", 0},    // HH:MM
    {kNotifyLater, SettingKind::Text, kTextDefaultNotifyLater, "", 0},  // minutes
    {kSyncUrl, SettingKind::Path, 0, "", 0},
    {kSyncUser, SettingKind::Text, 0, "", 0},
    {kSyncPasswordCommand, SettingKind::Path, 0, "", 0},
}};

std::string KeyName(std::int16_t language, std::uint16_t keyId) {
    return LoadText(language, keyId, 255);
}

// Profile sizes count the terminating zero.
constexpr std::size_t kPathSize = kMaxPathLength + 1;

}  // namespace

std::span<const SettingKey> SettingKeys() {
    return kKeys;
}

const SettingKey* FindSettingKey(std::uint16_t keyId) {
    const auto it = std::find_if(kKeys.begin(), kKeys.end(),
                                 [&](const SettingKey& k) { return k.KeyId == keyId; });
    return it == kKeys.end() ? nullptr : &*it;
}

std::string SettingsStore::ReadSetting(std::int16_t language, std::uint16_t keyId,
                                       std::uint16_t defaultId, std::size_t size) const {
    return ReadSettingOr(language, keyId,
                         defaultId != 0 ? LoadText(language, defaultId, 255) : std::string(), size);
}

std::string SettingsStore::ReadDefaulted(std::int16_t language, std::uint16_t keyId,
                                         std::size_t size) const {
    const SettingKey* key = FindSettingKey(keyId);
    if (key == nullptr) {
        return ReadSettingOr(language, keyId, "", size);
    }
    return key->DefaultId != 0 ? ReadSetting(language, keyId, key->DefaultId, size)
                               : ReadSettingOr(language, keyId, key->Default, size);
}

std::string SettingsStore::ReadSettingOr(std::int16_t language, std::uint16_t keyId,
                                         std::string_view def, std::size_t size) const {
    std::string out;
    profile_.GetProfileString(kSectionName, KeyName(language, keyId), def, out, size);
    return out;
}

IoResult SettingsStore::Worded(IoResult result, std::int16_t language) const {
    if (!result.Ok()) {
        std::string text = MessageText(language, kTextCannotWriteSettings) + profile_.Path();
        if (result.Status == IoStatus::ForeignLink) {
            text += "\r" + WriteFailureReason(result, language);
        }
        result.Message = UserMessage{std::move(text), MessageText(language, kTextProblemCaption),
                                     kMbIconExclamation};
    }
    return result;
}

IoResult SettingsStore::WriteSetting(std::int16_t language, std::uint16_t keyId,
                                     std::string_view text) {
    const std::string value(text);
    return Worded(profile_.WriteProfileString(kSectionName, KeyName(language, keyId), &value),
                  language);
}

std::int16_t SettingsStore::ReadIntSetting(std::int16_t language, std::uint16_t keyId,
                                           std::int16_t def) const {
    std::string out;
    if (profile_.GetProfileString(kSectionName, KeyName(language, keyId), "", out, 255) == 0) {
        return def;
    }
    return StrToNum(out);
}

std::int16_t SettingsStore::ReadIntDefaulted(std::int16_t language, std::uint16_t keyId) const {
    const SettingKey* key = FindSettingKey(keyId);
    return ReadIntSetting(language, keyId, key != nullptr ? key->DefaultNumber : 0);
}

IoResult SettingsStore::WriteIntSetting(std::int16_t language, std::uint16_t keyId,
                                        std::int16_t value) {
    return WriteSetting(language, keyId, FormatInt("%i", value));
}

std::string SettingsStore::ReadPath(std::int16_t language, std::uint16_t keyId) const {
    std::string out;
    profile_.GetProfileString(kSectionName, KeyName(language, keyId), "", out, kPathSize,
                              ValueEncoding::Native);
    return out;
}

IoResult SettingsStore::WritePath(std::int16_t language, std::uint16_t keyId,
                                  std::string_view path) {
    const std::string value(path.substr(0, kMaxPathLength));
    return Worded(profile_.WriteProfileString(kSectionName, KeyName(language, keyId), &value,
                                              ValueEncoding::Native),
                  language);
}

std::optional<std::string> SettingsStore::ReadLanguageText() const {
    // A default that no value can equal tells an absent key from an empty one.
    static constexpr std::string_view kAbsent = "\x01";
    std::string out;
    profile_.GetProfileString(kSectionName, kLanguageKey, kAbsent, out, 255);
    if (out == kAbsent) {
        return std::nullopt;
    }
    return out;
}

IoResult SettingsStore::WriteLanguage(std::int16_t index) {
    const std::string value = FormatInt("%i", index);
    return Worded(profile_.WriteProfileString(kSectionName, kLanguageKey, &value), index);
}

IoResult SettingsStore::ChangeLanguage(std::int16_t oldLanguage, std::int16_t newLanguage,
                                       const std::function<void()>& buildValueLists) {
    BeginBatch();
    IoResult first;
    const auto keep = [&](IoResult r) {
        if (first.Ok()) {
            first = Worded(std::move(r), newLanguage);
        }
    };
    for (const SettingKey& key : kKeys) {
        const bool path = key.Kind == SettingKind::Path;
        const auto encoding = path ? ValueEncoding::Native : ValueEncoding::Cp1252;
        const std::string oldName = LoadText(oldLanguage, key.KeyId, 254);
        std::string value;
        if (profile_.GetProfileString(kSectionName, oldName, "", value, path ? kPathSize : 255,
                                      encoding) == 0) {
            continue;
        }
        // Read first, delete, then write under the new name: a name that is the
        // same in both languages is written again with its value.
        keep(profile_.WriteProfileString(kSectionName, oldName, nullptr, encoding));
        keep(profile_.WriteProfileString(kSectionName, KeyName(newLanguage, key.KeyId), &value,
                                         encoding));
    }
    keep(WriteLanguage(newLanguage));
    keep(CommitBatch(newLanguage));
    if (buildValueLists) {
        buildValueLists();
    }
    return first;
}

}  // namespace novek
