#include "app/settings_store.hpp"

#include <algorithm>
#include <array>

#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

constexpr std::array<SettingKey, 16> kKeys = {{
    {kFensterZentrieren, SettingKind::Number, 0, "", 0},
    {kLetzterStart, SettingKind::Number, 0, "", 0},  // default: today's day of the year
    {kUSDatum, SettingKind::Number, 0, "", 0},
    {kVorlauf, SettingKind::Text, 0, "7", 0},
    {kDateiname, SettingKind::Path, 0, "", 0},
    {kFensterX, SettingKind::Number, 0, "", -1},
    {kFensterY, SettingKind::Number, 0, "", -1},
    {kNachlauf, SettingKind::Text, 0, "0", 0},
    {kToDoRollt, SettingKind::Number, 0, "", 0},
    {kFeiertage, SettingKind::Text, 1310, "", 0},
    {kDruckUeberschriftFont, SettingKind::Text, 1353, "", 0},
    {kDruckDatumFont, SettingKind::Text, 1354, "", 0},
    {kDruckBeschrFont, SettingKind::Text, 1355, "", 0},
    {kDruckMonate, SettingKind::Number, 0, "", 0},
    {kDruckLinien, SettingKind::Number, 0, "", 1},  // the print dialog's default
    {kDruckRand, SettingKind::Text, 1360, "", 0},
}};

std::string KeyName(std::uint16_t keyId) {
    return LoadText(keyId, 255);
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

std::string SettingsStore::ReadSetting(std::uint16_t keyId, std::uint16_t defaultId,
                                       std::size_t size) {
    return ReadSettingOr(keyId, defaultId != 0 ? LoadText(defaultId, 255) : std::string(), size);
}

std::string SettingsStore::ReadSettingOr(std::uint16_t keyId, std::string_view def,
                                         std::size_t size) {
    std::string out;
    profile_.GetProfileString(kSectionName, KeyName(keyId), def, out, size);
    return out;
}

void SettingsStore::WriteSetting(std::uint16_t keyId, std::string_view text) {
    const std::string value(text);
    profile_.WriteProfileString(kSectionName, KeyName(keyId), &value);
}

std::int16_t SettingsStore::ReadIntSetting(std::uint16_t keyId, std::int16_t def) {
    std::string out;
    if (profile_.GetProfileString(kSectionName, KeyName(keyId), "", out, 255) == 0) {
        return def;
    }
    return StrToNum(out);
}

void SettingsStore::WriteIntSetting(std::uint16_t keyId, std::int16_t value) {
    WriteSetting(keyId, FormatInt("%i", value));
}

std::string SettingsStore::ReadPath(std::uint16_t keyId) {
    std::string out;
    profile_.GetProfileString(kSectionName, KeyName(keyId), "", out, kPathSize,
                              ValueEncoding::Native);
    return out;
}

void SettingsStore::WritePath(std::uint16_t keyId, std::string_view path) {
    const std::string value(path.substr(0, kMaxPathLength));
    profile_.WriteProfileString(kSectionName, KeyName(keyId), &value, ValueEncoding::Native);
}

std::optional<std::string> SettingsStore::ReadLanguageText() {
    // A default that no value can equal tells an absent key from an empty one.
    static constexpr std::string_view kAbsent = "\x01";
    std::string out;
    profile_.GetProfileString(kSectionName, kLanguageKey, kAbsent, out, 255);
    if (out == kAbsent) {
        return std::nullopt;
    }
    return out;
}

void SettingsStore::WriteLanguage(std::int16_t index) {
    const std::string value = FormatInt("%i", index);
    profile_.WriteProfileString(kSectionName, kLanguageKey, &value);
}

int SettingsStore::ChangeLanguage(std::int16_t oldLanguage,
                                  const std::function<void()>& buildValueLists) {
    const std::int16_t current = LanguageIndex();
    BeginBatch();
    for (const SettingKey& key : kKeys) {
        const bool path = key.Kind == SettingKind::Path;
        const auto encoding = path ? ValueEncoding::Native : ValueEncoding::Cp1252;
        SetLanguageIndex(oldLanguage);
        const std::string oldName = LoadText(key.KeyId, 254);
        SetLanguageIndex(current);
        std::string value;
        if (profile_.GetProfileString(kSectionName, oldName, "", value, path ? kPathSize : 255,
                                      encoding) == 0) {
            continue;
        }
        // Read first, delete, then write under the new name: a name that is the
        // same in both languages is written again with its value.
        profile_.WriteProfileString(kSectionName, oldName, nullptr, encoding);
        profile_.WriteProfileString(kSectionName, KeyName(key.KeyId), &value, encoding);
    }
    WriteLanguage(current);
    const int err = CommitBatch();
    if (buildValueLists) {
        buildValueLists();
    }
    return err;
}

}  // namespace novek
