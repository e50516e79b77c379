// Number texts: every number the program keeps as text (year, duration, lead
// days, settings) is read with StrToNum, and numbers are written back with
// the printf-style formats of the catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace novek {

// Reads the leading digits of a text in 16-bit arithmetic with wrap-around.
// Blanks are skipped wherever they stand; any other character ends the
// reading. There is no sign: "-5" reads as 0, "1 2" as 12, "12ab" as 12.
// Inline: the reminder list reads three of these for every event.
inline std::int16_t StrToNum(std::string_view text) {
    std::uint16_t value = 0;
    for (char c : text) {
        if (c == ' ') {
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
    }
    return static_cast<std::int16_t>(value);
}

// A number that a file of the program's own wrote: one to six digits and
// nothing else, within lo..hi; nullopt for anything else. Unlike StrToNum it
// refuses what it does not read whole, for the journal and the sync state.
inline std::optional<int> ParseDecimal(std::string_view text, int lo, int hi) {
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < lo || value > hi) {
        return std::nullopt;
    }
    return value;
}

// Formats one integer with a printf-style format that holds one conversion
// (%d, %i or %u with the flags '-' and '0' and a width) and any literal text;
// "%%" is a percent sign. Other conversions are copied as they stand, so a
// catalogue text can never make the formatter read what it was not given.
// %u prints the value as a 16-bit unsigned number.
std::string FormatInt(std::string_view format, int value);

}  // namespace novek
