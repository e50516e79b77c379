// The box that shows a list's own error.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/calendar_file_messages.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

TEST(ListError, Text) {
    EXPECT_EQ(ListErrorText(-1, 7), "Code : -1,  Info : 7 ");
}

// The box of a list's error speaks the language in effect; the code and info
// stay as they are in every language.
TEST(ListError, BoxCaptionInEveryLanguage) {
    const char* captions[] = {"Fehler", "Error", "Erreur", "Errore", "Error", "Fehler"};
    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        SCOPED_TRACE(::testing::Message() << "language " << language);
        const UserMessage box = ListErrorMessage(-2, 16380, language);
        EXPECT_EQ(box.Caption, captions[language]);
        EXPECT_EQ(box.Text, "Code : -2,  Info : 16380 ");
        EXPECT_EQ(box.Flags, kMbOk);
    }
}

}  // namespace
}  // namespace novek
