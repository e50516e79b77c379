/*
 * Takes comma-separated font settings apart and puts them together. GetField does the splitting,
 * both for the text FontDisplayText shows and for the device font ParseFontString fills.
 * FontSettingText writes the four fields in the layout that ParseFontString reads, so the two must
 * change together.
 */
#include "report/print_font.hpp"

#include <cmath>
#include <cstdio>

#include "text/str_to_num.hpp"

namespace novek {

bool GetField(int n, std::string_view text, std::string& destination) {
    const long length = static_cast<long>(text.size());
    if (length == 0) {
        return false;
    }
    long i = -1;
    long start = 0;
    // Runs one field beyond n, so that i ends just after the comma that closes field n; the end of
    // the text counts as such a comma. For n = 2 in "Arial,Standard,12", start is 6 and i ends at
    // 15, which gives 15 - 1 - 6 = 8 characters.
    for (int j = 1; j <= n + 1; ++j) {
        if (i >= 0) {
            while (i < length && text[static_cast<std::size_t>(i)] != ',') {
                ++i;
            }
        }
        ++i;
        if (j == n) {
            start = i;
        }
    }
    destination.clear();
    const long count = i - 1 - start;
    if (count > 0 && start < length) {
        destination.assign(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
    }
    return true;
}

std::string FontDisplayText(std::string_view fontSetting) {
    std::string face;
    std::string style;
    std::string size;
    GetField(1, fontSetting, face);
    GetField(2, fontSetting, style);
    GetField(3, fontSetting, size);
    return face + "," + style + "," + size;
}

void ParseFontString(std::string& fontSetting, std::string_view defaultText, TLogFont& font,
                     std::string& styleName, int logPixelsY) {
    font = TLogFont();
    std::string face;
    std::string sizeText;
    std::string flags;
    const auto takeFields = [&] {
        bool all = GetField(1, fontSetting, face);
        // The call stands before "&& all" so that this field is taken whatever the earlier result
        // was.
        all = GetField(2, fontSetting, styleName) && all;
        all = GetField(3, fontSetting, sizeText) && all;
        all = GetField(4, fontSetting, flags) && all;
        return all;
    };
    if (!takeFields()) {
        fontSetting.assign(defaultText);
        takeFields();
    }
    const auto flagOn = [&](std::size_t k) { return flags.size() > k && flags[k] == '1'; };
    font.Italic = flagOn(0);
    font.Underline = flagOn(1);
    font.StrikeOut = flagOn(2);
    // In "0000700" the first three characters are the flags and "0700" is the weight 700.
    font.Weight = flags.size() > 3 ? StrToNum(std::string_view(flags).substr(3, 4)) : 0;
    // 12 points at 600 pixels per inch make 100 pixels, so Height becomes -100.
    const double pixels = static_cast<double>(StrToNum(sizeText)) * logPixelsY / 72.0;
    font.Height = static_cast<std::int16_t>(-static_cast<long>(std::trunc(pixels)));
    font.FaceName = face.substr(0, kMaxFaceNameLength);
}

std::string FontSettingText(std::string_view face, std::string_view style, int sizeTenths,
                            bool italic, bool underline, bool strikeOut, int weight) {
    char tail[48];
    // The weight must lie within 0 to 9999, since ParseFontString reads back just four characters.
    std::snprintf(tail, sizeof tail, ",%i,%c%c%c%04d", sizeTenths / 10, italic ? '1' : '0',
                  underline ? '1' : '0', strikeOut ? '1' : '0', weight);
    std::string text(face);
    text += ",";
    text += style;
    text += tail;
    return text;
}

}  // namespace novek
