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

}  // namespace
}  // namespace novek
