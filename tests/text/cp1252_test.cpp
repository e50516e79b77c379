#include "text/cp1252.hpp"

#include <gtest/gtest.h>

namespace novek {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const auto back = Utf8ToCp1252(Cp1252ToUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1252, ConvertsTheCharactersOfTheCatalogue) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"Über",
         "\xDC"
         "ber"},
        {"daß", "da\xDF"},
        {"What´s up?", "What\xB4s up?"},
        {"€ „x“ – …", "\x80 \x84x\x93 \x96 \x85"},
        {"¿Qué?", "\xBFQu\xE9?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToCp1252(c.utf8), std::optional<std::string>(c.bytes)) << c.utf8;
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(Cp1252, RefusesWhatItCannotHold) {
    const char* cases[] = {
        "\xE2\x82",          // cut short
        "\xC3\x28",          // bad continuation
        "\xC0\xAF",          // overlong
        "\xFF",              // never valid
        "\xE6\x97\xA5",      // CJK, not in the code page
        "\xF0\x9F\x98\x80",  // emoji
        "\xC2\x80",          // U+0080: byte 0x80 is the euro sign
    };
    for (const char* c : cases) {
        EXPECT_FALSE(Utf8ToCp1252(c).has_value()) << c;
    }
}

// The one UTF-8 decoder that the settings file, the import and the
// conversion share: the boundaries of each sequence length and every kind
// of malformed input.
TEST(Cp1252, DecodesOneUtf8CharacterAtATime) {
    struct Case {
        std::string_view in;
        std::optional<char32_t> codePoint;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\x7F", 0x7F, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC1\xBF", std::nullopt, 0},          // overlong two bytes
        {"\xE0\x9F\xBF", std::nullopt, 0},      // overlong three bytes
        {"\xF0\x8F\xBF\xBF", std::nullopt, 0},  // overlong four bytes
        {"\xED\xA0\x80", std::nullopt, 0},      // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt, 0},  // past U+10FFFF
        {"\x80", std::nullopt, 0},              // a stray continuation
        {"\xE2\x82", std::nullopt, 0},          // cut short
        {"\xC3(", std::nullopt, 0},             // no continuation
    };
    for (const auto& c : cases) {
        const auto got = DecodeUtf8At(c.in, 0);
        ASSERT_EQ(got.has_value(), c.codePoint.has_value()) << testing::PrintToString(c.in);
        if (got) {
            EXPECT_EQ(got->CodePoint, *c.codePoint) << testing::PrintToString(c.in);
            EXPECT_EQ(got->Length, c.length) << testing::PrintToString(c.in);
        }
    }
}

}  // namespace
}  // namespace novek
