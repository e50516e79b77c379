/*
 * Tests the text form of a printer font, "face,style,size,flags and weight", in both directions.
 * GetField cuts out one field, FontDisplayText shortens the text for display, ParseFontString
 * turns it into a TLogFont and a style, and FontSettingText writes it. The last test sends a
 * written text back through the parser, so writer and reader must agree on the digit positions of
 * the fourth field.
 */
#include "report/print_font.hpp"

#include <gtest/gtest.h>

namespace novek {
namespace {

// Fields count from 1 and keep their blanks. A field past the last comma is still a success and
// comes back empty, so callers cannot tell "a," field 2 from a field that is not there.
TEST(GetField, FieldsBetweenCommas) {
    struct Case {
        const char* Text;
        int N;
        const char* Field;
    };
    const Case cases[] = {
        {"Arial,Standard,17,00000000", 1, "Arial"},
        {"Arial,Standard,17,00000000", 2, "Standard"},
        {"Arial,Standard,17,00000000", 3, "17"},
        {"Arial,Standard,17,00000000", 4, "00000000"},
        {"Arial,Standard,17,00000000", 5, ""},
        {"Arial", 1, "Arial"},
        {"Arial", 2, ""},
        {"Arial", 3, ""},
        {",,,", 1, ""},
        {",,,", 4, ""},
        {" a , b", 1, " a "},
        {" a , b", 2, " b"},
        {"a,", 2, ""},
    };
    for (const Case& c : cases) {
        // A preset text shows that an empty field really overwrites the destination.
        std::string field = "untouched";
        EXPECT_TRUE(GetField(c.N, c.Text, field)) << c.Text << " " << c.N;
        EXPECT_EQ(field, c.Field) << c.Text << " field " << c.N;
    }
}

// Empty text is the one input here that returns false, and the caller's old value survives.
TEST(GetField, EmptyTextLeavesTheDestination) {
    std::string field = "untouched";
    EXPECT_FALSE(GetField(1, "", field));
    EXPECT_EQ(field, "untouched");
}

// Both commas are written even when the fields are missing, so an empty setting shows as ",,".
TEST(FontDisplayText, FirstThreeFields) {
    EXPECT_EQ(FontDisplayText("Arial,Standard,17,00000000"), "Arial,Standard,17");
    EXPECT_EQ(FontDisplayText("Arial"), "Arial,,");
    EXPECT_EQ(FontDisplayText("Courier"), "Courier,,");
    EXPECT_EQ(FontDisplayText(""), ",,");
}

TEST(ParseFontString, Fields) {
    struct Case {
        const char* Setting;
        int LogPixelsY;
        TLogFont Font;
        const char* Style;
    };
    // Height is minus size times pixels per inch over 72, cut towards zero: 17 * 300 / 72 = 70.8
    // gives -70. The size is read as a whole number, so 12.5 gives the same -50 as 12. In the last
    // field three flag digits come first, and only a 1 sets a flag; the next four digits are the
    // weight, and later ones are ignored. The face name is cut to 31 characters.
    const Case cases[] = {
        {"Arial,Standard,12,00000000", 300, {-50, 0, false, false, false, "Arial"}, "Standard"},
        {"Arial,Standard,17,00000000", 300, {-70, 0, false, false, false, "Arial"}, "Standard"},
        {"Arial,Fett,14,1000700", 300, {-58, 700, true, false, false, "Arial"}, "Fett"},
        {"Arial,Fett,14,1000700", 96, {-18, 700, true, false, false, "Arial"}, "Fett"},
        {"Courier", 300, {0, 0, false, false, false, "Courier"}, ""},
        {"Times,Kursiv,10,1", 300, {-41, 0, true, false, false, "Times"}, "Kursiv"},
        {"Times,,12.5,0110400", 300, {-50, 400, false, true, true, "Times"}, ""},
        {"Times,,12,2220400", 300, {-50, 400, false, false, false, "Times"}, ""},
        {"Verdana,Standard,12,000070099",
         300,
         {-50, 700, false, false, false, "Verdana"},
         "Standard"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,x,8,0000400",
         600,
         {-66, 400, false, false, false, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setting);
        std::string setting = c.Setting;
        TLogFont font;
        // Old values in weight and style prove that missing fields are reset, as in "Courier",
        // which must end with weight 0 and an empty style.
        font.Weight = 123;
        std::string style = "old";
        ParseFontString(setting, "Arial,Standard,12,00000000", font, style, c.LogPixelsY);
        EXPECT_EQ(font, c.Font) << c.Setting << " height " << font.Height << " weight "
                                << font.Weight << " face " << font.FaceName;
        EXPECT_EQ(style, c.Style) << c.Setting;
        // A setting that is not empty must come out unchanged; the default replaces only an empty
        // one.
        EXPECT_EQ(setting, c.Setting);
    }
}

// The default is also written back into the setting, so the caller then holds the text that was
// used: 17 * 300 / 72 gives -70.
TEST(ParseFontString, EmptySettingTakesTheDefaultText) {
    std::string setting;
    TLogFont font;
    std::string style;
    ParseFontString(setting, "Arial,Standard,17,00000000", font, style, 300);
    EXPECT_EQ(setting, "Arial,Standard,17,00000000");
    EXPECT_EQ(font, (TLogFont{-70, 0, false, false, false, "Arial"}));
    EXPECT_EQ(style, "Standard");
}

// The size comes in tenths of a point and loses its fraction: 105 becomes 10 and 99 becomes 9. The
// weight is padded to four digits, since the parser finds it by position: flags 1, 1, 0 and weight
// 400 give "1100400".
TEST(FontSettingText, WhatTheChooserStores) {
    EXPECT_EQ(FontSettingText("Arial", "Fett", 140, false, false, false, 700),
              "Arial,Fett,14,0000700");
    EXPECT_EQ(FontSettingText("Liberation Sans", "Kursiv", 105, true, true, false, 400),
              "Liberation Sans,Kursiv,10,1100400");
    EXPECT_EQ(FontSettingText("X", "", 99, false, false, true, 0), "X,,9,0010000");
    // What it writes reads back as it was chosen.
    std::string setting = FontSettingText("Courier", "Standard", 120, true, false, true, 700);
    TLogFont font;
    std::string style;
    ParseFontString(setting, "", font, style, 300);
    EXPECT_EQ(font, (TLogFont{-50, 700, true, false, true, "Courier"}));
    EXPECT_EQ(style, "Standard");
}

}  // namespace
}  // namespace novek
