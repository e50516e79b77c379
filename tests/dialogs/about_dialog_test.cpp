/*
 * Checks the about box: its version line, the greeting that changes with a timer, its language and
 * its closing. Most tests call Tick() directly, so the order of greetings can be verified without
 * waiting, and one test lets the real timer run. A greeting with index n is text number n + 199,
 * which links the expected indices to the LoadText calls.
 */
#include "dialogs/about_dialog.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "platform/qt_test_support.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

constexpr int kGreetingLine = TAboutDialog::kGreetingLine;

class AboutDialogTest : public ::testing::Test {
protected:
    // Runs after the test body's local dialogs are destroyed, so a top-level widget still counted
    // here was leaked.
    void TearDown() override { EXPECT_EQ(novek::test::TopLevelWidgetsLeft(), 0); }
};

TEST_F(AboutDialogTest, ShowsVersionAndFirstGreetingAtOnce) {
    TAboutDialog dialog(kDeutsch, nullptr);
    EXPECT_EQ(dialog.ControlText(TAboutDialog::kVersionLine), "Novek V4.0");
    // The box opens at index 69, not at the start of the list; 69 + 199 gives text 268.
    EXPECT_EQ(dialog.GreetingIndex(), 69);
    EXPECT_EQ(dialog.ControlText(kGreetingLine), LoadText(kDeutsch, 268, 40));
}

TEST_F(AboutDialogTest, GreetingsCycleThroughAllSeventyOneLines) {
    TAboutDialog dialog(kDeutsch, nullptr);
    // After 71 the index wraps to 1, as 0 is not a valid greeting.
    const std::vector<int> first = {70, 71, 1, 2};
    for (int expected : first) {
        SCOPED_TRACE(::testing::Message() << "the tick to line " << expected);
        dialog.Tick();
        EXPECT_EQ(dialog.GreetingIndex(), expected);
    }
    EXPECT_EQ(dialog.ControlText(kGreetingLine), LoadText(kDeutsch, 201, 40));
    // The rest of one round: every index once, each with a text of its own.
    std::set<int> seen = {70, 71, 1, 2};
    // Index 69 was shown first but is not yet in the set. The last tick of the round adds it, so 4
    // + 67 entries make 71.
    while (dialog.GreetingIndex() != 69) {
        dialog.Tick();
        const int index = dialog.GreetingIndex();
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 71);
        EXPECT_TRUE(seen.insert(index).second) << index;
        const std::string text = dialog.ControlText(kGreetingLine);
        EXPECT_EQ(text, LoadText(kDeutsch, static_cast<std::uint16_t>(index + 199), 40));
        // The comparison above takes both sides from the catalogue and would also pass for a
        // missing text. This rules out the number followed by "?" in place of a greeting.
        EXPECT_NE(text, std::to_string(index + 199) + "?") << "no greeting for " << index;
    }
    EXPECT_EQ(seen.size(), 71u);
}

TEST_F(AboutDialogTest, GreetingsAreTheSameInEveryLanguage) {
    // Collects the window title and five greetings, indices 69, 70, 71, 1 and 2, so the wrap is
    // included.
    const auto greetings = [](Language language) {
        TAboutDialog dialog(language, nullptr);
        std::vector<std::string> lines = {dialog.ControlText(kGreetingLine)};
        for (int i = 0; i < 4; ++i) {
            dialog.Tick();
            lines.push_back(dialog.ControlText(kGreetingLine));
        }
        return std::make_pair(dialog.windowTitle().toStdString(), lines);
    };
    const auto german = greetings(kDeutsch);
    for (Language language : {kEnglish, kFrancais, kItaliano, kEspanol, kPlattdeutsch}) {
        const auto other = greetings(language);
        // The catalogue returns CP1252 while the title arrives as UTF-8, so the expected text is
        // converted first.
        EXPECT_EQ(other.second, german.second) << language;
        // The rest of the box does follow the language.
        EXPECT_EQ(other.first, Cp1252ToUtf8(LoadText(language, 832, 80))) << language;
    }
    TAboutDialog english(kEnglish, nullptr);
    EXPECT_EQ(english.ControlText(TAboutDialog::kGreetingLabel), "Hi to:");
}

TEST_F(AboutDialogTest, TimerMovesTheGreetingOn) {
    TAboutDialog dialog(kDeutsch, nullptr);
    dialog.show();
    // Waiting keeps the event loop running, without which the timer could not fire. Three periods
    // leave room for a slow machine, and the wait ends as soon as index 70 appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.GreetingIndex() == 70; },
                                TAboutDialog::kTimerPeriodMs * 3));
    EXPECT_EQ(dialog.ControlText(kGreetingLine), LoadText(kDeutsch, 269, 40));
}

TEST_F(AboutDialogTest, RunAboutClosesWithOk) {
    bool wasAbout = false;
    // RunAbout blocks until the box closes, so the click has to come from the second function
    // while the box is open.
    const bool acted =
        novek::test::WhileModal([] { RunAbout(kDeutsch, nullptr); },
                                [&](QWidget* modal) {
                                    auto* about = qobject_cast<TAboutDialog*>(modal);
                                    // Recorded before the assertion, because a failed ASSERT
                                    // leaves just this lambda and not the test.
                                    wasAbout = about != nullptr;
                                    ASSERT_NE(about, nullptr);
                                    QTest::mouseClick(about->Control(kIdOkButton), Qt::LeftButton);
                                });
    EXPECT_TRUE(acted);
    EXPECT_TRUE(wasAbout);
}

}  // namespace
}  // namespace novek
