#include "dialogs/setup_dialog.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "dialog_fixture.hpp"

namespace novek {
namespace {

using testing::DialogFixture;
using testing::ScriptedPrompter;

const TodayDate kToday = TodayDate::FromDate(2024, 3, 15);

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.Start(kToday);
        f.AddEvent(15, 3, "Geburtstag");
        f.AddToDo("Brot");
    }
    std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    DialogFixture f;
};

TEST_F(SetupDialogTest, ShowsTheSettingsAndStartsWithEraseOff) {
    f.app->Setup.EraseCalendar = true;
    f.app->Setup.VorlaufText = "14";
    f.app->Setup.FreeWeekdays[6] = true;
    f.app->Setup.Language = kEnglish;
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    EXPECT_EQ(dialog.ControlText(801), "14");
    EXPECT_EQ(dialog.ControlText(812), "0");
    EXPECT_EQ(dialog.FileNameText(), f.Path("kalender.kal"));
    EXPECT_FALSE(dialog.IsChecked(804));
    EXPECT_TRUE(dialog.IsChecked(820));
    EXPECT_FALSE(dialog.IsChecked(815));
    EXPECT_TRUE(dialog.IsChecked(809));
    EXPECT_EQ(dialog.ListSelection(811), kEnglish);
    EXPECT_EQ(dialog.ListCount(811), 6);
    // Relabelled in German, the language in effect while it was built.
    EXPECT_EQ(Cp1252ToUtf8(dialog.ControlText(804)), "Kalender &löschen");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Setup");
}

TEST_F(SetupDialogTest, CapsLeadAndBackDaysAtOnce) {
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetText(801, "400");
    dialog.SetText(812, "40");
    dialog.SetFileNameText("");
    EXPECT_FALSE(dialog.ValidateSetup());  // the empty name keeps it open
    EXPECT_EQ(dialog.ControlText(801), "365");
    EXPECT_EQ(dialog.ControlText(812), " 31");
    EXPECT_EQ(f.app->LeadDays, 365);
    EXPECT_EQ(f.app->BackDays, 31);
    // The record keeps its texts until a validation succeeds.
    EXPECT_EQ(f.app->Setup.VorlaufText, "7");
}

TEST_F(SetupDialogTest, ValidationBranches) {
    struct Case {
        const char* name;
        std::string file;  // the name typed; "" for an empty one
        bool exists;       // a calendar file of one event is there
        bool foreign;      // it is no calendar file
        bool erase;
        std::deque<int> answers;
        bool accepted;
        int eventsAfter;      // events of the open calendar afterwards
        const char* caption;  // of the message asked first
    };
    const Case cases[] = {
        {"empty name", "", false, false, false, {}, false, 1, "Kein Dateiname!"},
        {"new file, Cancel",
         "neu.kal",
         false,
         false,
         false,
         {kIdCancel},
         false,
         1,
         "Datei existiert nicht."},
        {"new file, OK: a copy",
         "neu.kal",
         false,
         false,
         false,
         {kIdOk},
         true,
         1,
         "Datei existiert nicht."},
        {"new file, OK, erase: empty",
         "neu.kal",
         false,
         false,
         true,
         {kIdOk},
         true,
         0,
         "Datei existiert nicht."},
        {"existing, erase, No", "alt.kal", true, false, true, {kIdNo}, false, 1, "Warnung!"},
        {"existing, erase, Yes", "alt.kal", true, false, true, {kIdYes}, true, 0, "Warnung!"},
        {"existing, loaded", "alt.kal", true, false, false, {}, true, 2, nullptr},
        {"foreign file", "fremd.kal", true, true, false, {}, false, 1, "Problem!"},
    };
    for (const auto& c : cases) {
        DialogFixture g;
        g.Start(kToday);
        g.AddEvent(15, 3, "Geburtstag");
        const std::string path = c.file.empty() ? "" : g.Path(c.file);
        if (c.exists && c.foreign) {
            std::ofstream(path) << "no calendar";
        } else if (c.exists) {
            TTerminDatei other;
            for (int day : {1, 2}) {
                auto t = std::make_unique<TTermin>(kDeutsch);
                t->DayIndex = static_cast<std::int16_t>(day);
                other.Events.Insert(std::move(t));
            }
            ASSERT_TRUE(other.SaveFile(path, kDeutsch).Ok());
        }
        const std::string before = c.exists ? Bytes(path) : "";
        ScriptedPrompter prompter(c.answers);
        TSetupDialog dialog(*g.app, prompter, nullptr, true);
        dialog.SetFileNameText(path);
        dialog.SetChecked(804, c.erase);
        EXPECT_EQ(dialog.ValidateSetup(), c.accepted) << c.name;
        EXPECT_EQ(g.app->Document().Events.Count(), c.eventsAfter) << c.name;
        if (c.caption) {
            ASSERT_FALSE(prompter.Asked.empty()) << c.name;
            EXPECT_EQ(prompter.Asked[0].Caption, c.caption) << c.name;
        } else {
            EXPECT_TRUE(prompter.Asked.empty()) << c.name;
        }
        if (c.accepted && !c.exists) {
            // The new file holds what is now the open calendar.
            TTerminDatei written;
            ASSERT_EQ(written.LoadFile(path, kToday, kDeutsch).Status, IoStatus::Ok) << c.name;
            EXPECT_EQ(written.Events.Count(), c.eventsAfter) << c.name;
        }
        if (!c.accepted && c.exists) {
            EXPECT_EQ(Bytes(path), before) << c.name;
        }
        if (!c.accepted && !c.exists && !path.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        }
    }
}

TEST_F(SetupDialogTest, MessagesNameTheFile) {
    const std::string path = f.Path("neu.kal");
    ScriptedPrompter prompter({kIdCancel});
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(path);
    dialog.ValidateSetup();
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text,
              "Möchten Sie einen neuen Terminkalender mit dem Namen " + path + " anlegen?");
    EXPECT_EQ(prompter.Asked[0].Flags, kMbOkCancel | kMbIconQuestion);
}

TEST_F(SetupDialogTest, NewerFormatKeepsTheOldCalendar) {
    std::string newer("\x01\x30", 2);
    newer += std::string(80, '\0');
    newer += std::string("\x06\x00", 2);
    std::ofstream(f.Path("neu6.kal"), std::ios::binary) << newer;
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(f.Path("neu6.kal"));
    EXPECT_FALSE(dialog.ValidateSetup());
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_NE(prompter.Asked[0].Text.find("jedoch vom Format 6."), std::string::npos);
    EXPECT_EQ(f.app->Document().Events.Count(), 1);
}

TEST_F(SetupDialogTest, OkTransfersTheControlsAndFirstRunHasNoCancel) {
    ScriptedPrompter prompter;
    TSetupDialog first(*f.app, prompter, nullptr, false);
    EXPECT_FALSE(first.Control(kIdCancelButton)->isEnabled());
    first.show();
    first.reject();  // Escape and the close button do the same
    EXPECT_TRUE(first.isVisible());
    first.ForceClose();
    EXPECT_FALSE(first.isVisible());

    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    EXPECT_TRUE(dialog.Control(kIdCancelButton)->isEnabled());
    dialog.SetText(801, "1 ");
    dialog.SetChecked(805, true);
    dialog.SetChecked(808, true);
    dialog.SetChecked(809, false);  // as a click on 808 would
    dialog.SetChecked(813, true);
    dialog.SetChecked(814, true);
    dialog.SetChecked(820, false);
    dialog.SetChecked(822, true);
    dialog.ListSetSelection(811, kItaliano);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TSetupTransfer& s = f.app->Setup;
    EXPECT_EQ(s.VorlaufText, "1 ");
    EXPECT_TRUE(s.UsDate);
    EXPECT_TRUE(s.Center);
    EXPECT_FALSE(s.RememberPosition);
    EXPECT_EQ(s.HolidayText(), "11000000");
    EXPECT_TRUE(s.RollingToDo);
    EXPECT_EQ(s.Language, kItaliano);
    EXPECT_EQ(f.app->LeadDays, 1);
}

}  // namespace
}  // namespace novek
