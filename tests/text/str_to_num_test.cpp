/*
 * Pins, with tables of cases, a lenient reader that wraps to 16 bits, a strict reader that refuses
 * bad input, and a formatter for one number. Failure messages carry the input or format to
 * identify the row.
 */
#include "text/str_to_num.hpp"

#include <gtest/gtest.h>

namespace novek {
namespace {

TEST(StrToNum, ReadsLeadingDigitsSkippingBlanks) {
    struct Case {
        const char* text;
        int value;
    };
    // Results wrap to signed 16 bits: 70000 - 65536 = 4464, and 32768 becomes -32768. Spaces are
    // skipped even between digits, but a tab is not, so "\t5" gives 0.
    const Case cases[] = {
        {"", 0},         {"0", 0},        {"7", 7},         {"1 ", 1},         {" 12", 12},
        {"1 2", 12},     {"12ab", 12},    {"-5", 0},        {"a1996", 0},      {"1996a", 1996},
        {"19 96", 1996}, {"jedes", 0},    {"32767", 32767}, {"32768", -32768}, {"65535", -1},
        {"65536", 0},    {"70000", 4464}, {"999", 999},     {"1,5", 1},        {"\t5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToNum(c.text), c.value) << '"' << c.text << '"';
    }
}

// What the program's own files hold is read whole or not at all.
TEST(ParseDecimal, AcceptsOnlyWholeNumbersInRange) {
    struct Case {
        const char* text;
        int lo, hi;
        int value;  // -1: refused
    };
    // 1234567 is refused although it lies within its limits, so the range is not the only bound.
    const Case cases[] = {
        {"0", 0, 30, 0},    {"30", 0, 30, 30},          {"31", 0, 30, -1},
        {"", 0, 30, -1},    {"1 ", 0, 30, -1},          {"-1", 0, 30, -1},
        {"12a", 0, 30, -1}, {"65535", 0, 65535, 65535}, {"1234567", 0, 9999999, -1},
        {"007", 0, 11, 7},
    };
    for (const auto& c : cases) {
        // -1 can mark a refusal because every lo in the table is 0.
        const auto got = ParseDecimal(c.text, c.lo, c.hi);
        EXPECT_EQ(got.value_or(-1), c.value) << '"' << c.text << '"';
    }
}

TEST(FormatInt, FormatsLikeThePrintfFamily) {
    struct Case {
        const char* format;
        int value;
        const char* text;
    };
    // %u shows the low 16 bits, so -1 prints as 65535, while %s passes through unchanged.
    const Case cases[] = {
        {"%02d.", 5, "05."},   {"%02d", 24, "24"},
        {"%-2i", 1, "1 "},     {"%-2i", 31, "31"},
        {"%4i", 2025, "2025"}, {"%4d", 996, " 996"},
        {"%3d", 365, "365"},   {"%i", -1, "-1"},
        {"%02d", -5, "-5"},    {"%u?", 19001, "19001?"},
        {"%u?", -1, "65535?"}, {"in %d T.", 12, "in 12 T."},
        {"KW%i", 5, "KW5"},    {"100%%", 0, "100%"},
        {"%s", 3, "%s"},       {"no number", 3, "no number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatInt(c.format, c.value), c.text) << c.format;
    }
}

}  // namespace
}  // namespace novek
