// The font setting text of the three print fonts ("Arial,Standard,12,0000700"),
// its comma fields, and the font description it gives for a device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace novek {

// The font description a report creates its fonts from. Height < 0 is the
// character height in device pixels, 0 the device's default height.
struct TLogFont {
    std::int16_t Height = 0;
    std::int16_t Weight = 0;  // 0 the default weight, 400 normal, 700 bold
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::string FaceName;  // at most 31 characters, Windows-1252

    bool operator==(const TLogFont&) const = default;
};

inline constexpr std::size_t kMaxFaceNameLength = 31;

// Copies the n-th comma-separated field of `text` (n counts from 1) into
// `destination`. Returns false, leaving `destination` as it was, only when
// `text` is empty; a field beyond the last comma is empty. Blanks are kept.
// REQUIRES: n >= 1.
bool GetField(int n, std::string_view text, std::string& destination);

// The form the fonts dialog shows: the first three fields joined by ",".
std::string FontDisplayText(std::string_view fontSetting);

// Fills `font` for a device with `logPixelsY` pixels per inch. An empty
// `fontSetting` is replaced by `defaultText` first (the caller sees the
// replacement). `styleName` receives field 2.
void ParseFontString(std::string& fontSetting, std::string_view defaultText, TLogFont& font,
                     std::string& styleName, int logPixelsY);

// The font setting text the font chooser's result is stored as: face, style,
// the size in whole points (from tenths, truncated), then the italic,
// underline and strike-out flags as "1" or "0" and the weight as "%04d".
std::string FontSettingText(std::string_view face, std::string_view style, int sizeTenths,
                            bool italic, bool underline, bool strikeOut, int weight);

}  // namespace novek
