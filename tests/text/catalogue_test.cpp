#include "text/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/cp1252.hpp"

namespace novek {
namespace {

class CatalogueTest : public ::testing::Test {};

TEST_F(CatalogueTest, LoadsByLanguage) {
    EXPECT_EQ(LoadText(kDeutsch, 1004, 10), "*HEUTE*");
    EXPECT_EQ(Cp1252ToUtf8(LoadText(kDeutsch, 1006, 10)), "Überm.");
    EXPECT_EQ(LoadText(kEnglish, 1004, 10), "*Today*");
    EXPECT_EQ(Cp1252ToUtf8(LoadText(kEnglish, 833, 255)), "What´s up?");
}

TEST_F(CatalogueTest, CutsToTheMaximum) {
    EXPECT_EQ(LoadText(kDeutsch, 833, 5), "Was l");
    EXPECT_EQ(LoadText(kDeutsch, 833, 0), "");
    EXPECT_EQ(LoadText(kDeutsch, 833, 255), "Was liegt an?");
}

TEST_F(CatalogueTest, MissingTextShowsItsShiftedId) {
    EXPECT_EQ(LoadText(9, 1001, 255), "19001?");
    EXPECT_EQ(LoadText(kEnglish, 1999, 255), "3999?");
    EXPECT_EQ(LoadText(kEnglish, 1999, 3), "399");
}

TEST_F(CatalogueTest, SharedRangeIsNotShifted) {
    EXPECT_EQ(ShiftedTextId(205, kPlattdeutsch), 205);
    EXPECT_EQ(ShiftedTextId(199, kEnglish), 2199);
    EXPECT_EQ(ShiftedTextId(300, kEnglish), 2300);
    EXPECT_EQ(ShiftedTextId(1001, 40), static_cast<std::uint16_t>(1001 + 80000));
}

TEST_F(CatalogueTest, MessagesKeepTheirLineBreaksAndQuotes) {
    EXPECT_EQ(LoadText(kEnglish, 1210, 255), " is not a \"Reminder\" file.");
    EXPECT_EQ(Cp1252ToUtf8(LoadText(kDeutsch, 1208, 255)),
              "Fehler beim Öffnen der Datei.\rKein Lesezugriff möglich auf ");
}

TEST_F(CatalogueTest, TableIsSortedWithoutRepeats) {
    const auto entries = CatalogueEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(std::adjacent_find(entries.begin(), entries.end(),
                                   [](auto& a, auto& b) { return a.Id >= b.Id; }) == entries.end());
}

}  // namespace
}  // namespace novek
