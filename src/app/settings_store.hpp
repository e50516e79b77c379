// The program's settings: one section "Novek" of the profile file, with key
// names in the language that the caller passes (only "Language" is the same
// in all).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os/io_result.hpp"
#include "os/profile_file.hpp"
#include "reminders/reminder_list.hpp"

namespace novek {

inline constexpr std::string_view kSectionName = "Novek";
inline constexpr std::string_view kLanguageKey = "Language";

// Key ids of the settings; the key name is the catalogue text of the id.
enum SettingId : std::uint16_t {
    kFensterZentrieren = 1300,
    kLetzterStart = 1301,
    kUSDatum = 1302,
    kVorlauf = 1303,
    kDateiname = 1304,
    kFensterX = 1305,
    kFensterY = 1306,
    kNachlauf = 1307,
    kToDoRollt = 1308,
    kFeiertage = 1309,
    kDruckUeberschriftFont = 1350,
    kDruckDatumFont = 1351,
    kDruckBeschrFont = 1352,
    kDruckMonate = 1357,
    kDruckLinien = 1358,
    kDruckRand = 1359,
    kNotifyTime = 1370,
    kNotifyLater = 1372,
    // Where novek-ical syncs; the same key name in every language.
    kSyncUrl = 1380,
    kSyncUser = 1381,
    kSyncPasswordCommand = 1382,
};

// Vorlauf's default as the settings file stores it.
static_assert(kDefaultLeadDays >= 0 && kDefaultLeadDays <= 9, "one digit");
inline constexpr char kDefaultLeadDaysText[] = {static_cast<char>('0' + kDefaultLeadDays), '\0'};

enum class SettingKind {
    Number,  // written "%i", read with StrToNum
    Text,    // a Windows-1252 text, stored as it is
    Path,    // a native path: neither converted nor cut below the platform's limit
};

struct SettingKey {
    std::uint16_t KeyId;
    SettingKind Kind;
    std::uint16_t DefaultId;     // catalogue text of the default, or 0
    std::string_view Default;    // a text's default when it is no catalogue text
    std::int16_t DefaultNumber;  // a number's default
};

// Every localized setting, in the order in which a change of language moves them.
std::span<const SettingKey> SettingKeys();
const SettingKey* FindSettingKey(std::uint16_t keyId);

// The longest path the settings keep (the platform's limit, without the zero).
inline constexpr std::size_t kMaxPathLength = 4095;

class SettingsStore {
public:
    explicit SettingsStore(ProfileFile& profile) : profile_(profile) {}

    // The value under the key name of `language`, or the default (`LoadText`
    // of `defaultId` in `language`, none for 0) when the key is absent; at
    // most size - 1 characters.
    std::string ReadSetting(std::int16_t language, std::uint16_t keyId, std::uint16_t defaultId,
                            std::size_t size) const;
    // The same with the key's own default from the key table.
    std::string ReadDefaulted(std::int16_t language, std::uint16_t keyId, std::size_t size) const;
    // The same with a literal default.
    std::string ReadSettingOr(std::int16_t language, std::uint16_t keyId, std::string_view def,
                              std::size_t size) const;
    // Every write says whether it failed; its message, in `language`, names
    // the settings file.
    IoResult WriteSetting(std::int16_t language, std::uint16_t keyId, std::string_view text);
    // `def` when the key is absent or empty, else StrToNum of its value.
    std::int16_t ReadIntSetting(std::int16_t language, std::uint16_t keyId, std::int16_t def) const;
    // The same with the key's own default from the key table.
    std::int16_t ReadIntDefaulted(std::int16_t language, std::uint16_t keyId) const;
    IoResult WriteIntSetting(std::int16_t language, std::uint16_t keyId, std::int16_t value);

    // The calendar file's path, kept as the file system's bytes.
    std::string ReadPath(std::int16_t language, std::uint16_t keyId) const;
    IoResult WritePath(std::int16_t language, std::uint16_t keyId, std::string_view path);

    // The unlocalized "Language" key: the text and whether the key exists.
    std::optional<std::string> ReadLanguageText() const;
    // The message of a failure is in the language `index`.
    IoResult WriteLanguage(std::int16_t index);

    // After the language index has changed from `oldLanguage` to
    // `newLanguage`: moves every setting that has a value to its key name in
    // the new language, writes "Language", then lets the caller rebuild its
    // value lists. All of it is one replacement of the file: a failed write
    // leaves every old value, and the result is that failure.
    IoResult ChangeLanguage(std::int16_t oldLanguage, std::int16_t newLanguage,
                            const std::function<void()>& buildValueLists);

    // Every write up to the matching CommitBatch goes into one replacement of
    // the settings file, all or nothing. The commit's failure is worded in
    // `language`.
    void BeginBatch() { profile_.BeginBatch(); }
    IoResult CommitBatch(std::int16_t language) { return Worded(profile_.CommitBatch(), language); }

private:
    // `result` with the message for a failed write, in `language`.
    IoResult Worded(IoResult result, std::int16_t language) const;

    ProfileFile& profile_;
};

}  // namespace novek
