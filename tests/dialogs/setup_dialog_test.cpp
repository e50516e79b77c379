/*
 * Drives the setup dialog over a running application with a calendar open, and checks what reaches
 * the settings, the open calendar and the files on disk. A test sets controls by their ids, runs
 * ValidateSetup() or accept(), then passes TakeChange() to ApplySetup(), the step after which the
 * application's state is compared. Message boxes are replaced by a prompter that answers from a
 * queue and records what was asked in Asked, so wording and order can be checked too. Files live
 * in the fixture's own folder, and several tests compare their bytes before and after to show that
 * a refused setup leaves them alone.
 */
#include "dialogs/setup_dialog.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QScreen>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "dialog_fixture.hpp"
#include "platform/qt_test_support.hpp"
#include "support/localized_texts.hpp"

namespace novek {
namespace {

using testing::DialogFixture;
using testing::ScriptedPrompter;

// A fixed day keeps the results independent of the clock. It is also handed to LoadFile() when a
// written calendar is read back.
const TodayDate kToday = TodayDate::FromDate(2024, 3, 15);

class SetupDialogTest : public ::testing::Test {
protected:
    // Gives each test an open calendar with one event, dated today, and one to-do entry. Later
    // counts of 1 mean that this calendar is still the open one.
    void SetUp() override {
        f.Start(kToday);
        f.AddEvent(15, 3, "Geburtstag");
        f.AddToDo("Brot");
    }
    // Reads the whole file in binary, so that two calls can be compared byte for byte. A file that
    // cannot be opened gives an empty string, which is why the permission test makes its file
    // readable again before it compares.
    std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // GoogleTest builds a new test object for each TEST_F, so no test sees the application or the
    // folder contents of another.
    DialogFixture f;
};

TEST_F(SetupDialogTest, ShowsTheSettingsAndStartsWithEraseOff) {
    // The erase flag is set in the record on purpose: only then does the unticked box below show
    // that the dialog ignores the stored value and starts with erasing off.
    f.ChangeSetup([](TSetupTransfer& s) {
        s.EraseCalendar = true;
        s.VorlaufText = "14";
        // Weekday index 6 is the one shown by the Saturday box. The box after Sunday's is checked
        // as well, to catch flags that land on a neighbouring day.
        s.FreeWeekdays[6] = true;
    });
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    EXPECT_EQ(dialog.ControlText(TSetupDialog::kLeadCombo), "14");
    EXPECT_EQ(dialog.ControlText(TSetupDialog::kBackCombo), "0");
    EXPECT_EQ(dialog.FileNameText(), f.Path("kalender.kal"));
    EXPECT_FALSE(dialog.IsChecked(TSetupDialog::kEraseCheck));
    EXPECT_TRUE(dialog.IsChecked(TSetupDialog::kSaturdayCheck));
    EXPECT_FALSE(dialog.IsChecked(TSetupDialog::kSundayCheck + 1));
    EXPECT_TRUE(dialog.IsChecked(TSetupDialog::kRememberRadio));
    // The list position equals the language constant, so the order of the list's lines must stay
    // that of the language numbers.
    EXPECT_EQ(dialog.ListSelection(TSetupDialog::kLanguageList), kDeutsch);
    EXPECT_EQ(dialog.ListCount(TSetupDialog::kLanguageList), 6);
    // Relabelled in German, the language in effect while it was built.
    EXPECT_EQ(Cp1252ToUtf8(dialog.ControlText(TSetupDialog::kEraseCheck)), "Kalender &löschen");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Setup");

    // After a change to English the next dialog selects it and speaks it.
    f.ChangeSetup([](TSetupTransfer& s) { s.Language = kEnglish; });
    // The first dialog is still alive here; the language is picked up when a dialog is built, so a
    // second one is needed to see the change.
    TSetupDialog english(*f.app, prompter, nullptr, true);
    EXPECT_EQ(english.ListSelection(TSetupDialog::kLanguageList), kEnglish);
    fixture::ExpectLabelled(english, TSetupDialog::kLocalizationBlock, kEnglish);
}

TEST_F(SetupDialogTest, CapsLeadAndBackDaysAtOnce) {
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    // Both numbers are above their limits: 400 becomes 365 and 40 becomes 31, the latter written
    // as " 31" with a leading space, three characters like "365".
    dialog.SetText(TSetupDialog::kLeadCombo, "400");
    dialog.SetText(TSetupDialog::kBackCombo, "40");
    dialog.SetFileNameText("");
    EXPECT_FALSE(dialog.ValidateSetup());  // the empty name keeps it open
    EXPECT_EQ(dialog.ControlText(TSetupDialog::kLeadCombo), "365");
    EXPECT_EQ(dialog.ControlText(TSetupDialog::kBackCombo), " 31");
    // Even a dialog that failed validation and was then cancelled hands over its capped day
    // numbers. TakeChange() therefore has to be applied after reject() as well, or the reminders
    // in effect would differ from what the dialog showed.
    dialog.reject();
    f.app->ApplySetup(dialog.TakeChange());
    EXPECT_EQ(f.app->ReminderSettingsInEffect().LeadDays, 365);
    EXPECT_EQ(f.app->ReminderSettingsInEffect().BackDays, 31);
    // The record keeps its texts until a validation succeeds.
    EXPECT_EQ(f.app->Setup().VorlaufText, "7");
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
        // Tells the outcomes apart: 1 is the original calendar, kept or copied, 0 an erased one,
        // and 2 the calendar loaded from the existing file.
        int eventsAfter;      // events of the open calendar afterwards
        const char* caption;  // of the message asked first
    };
    // The cases cross three questions: does the file exist, can it be read as a calendar, and is
    // erasing ticked. A new name asks before creating, an existing one asks only when it is to be
    // erased, and a name that is empty or belongs to a foreign file ends in a message and a
    // refusal.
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
        SCOPED_TRACE(c.name);
        // Each case gets its own application and folder, since an accepted change swaps the open
        // calendar and leaves files behind that would turn "new file" into "existing file" for the
        // next case.
        DialogFixture g;
        g.Start(kToday);
        g.AddEvent(15, 3, "Geburtstag");
        // An empty name has to reach the dialog as empty; run through Path() it would no longer
        // test the case.
        const std::string path = c.file.empty() ? "" : g.Path(c.file);
        if (c.exists && c.foreign) {
            std::ofstream(path) << "no calendar";
        } else if (c.exists) {
            // Two events make this file distinguishable from the open calendar, which has one. The
            // values 1 and 2 are zero-based day indices, hence the 2nd and 3rd of the month.
            TTerminDatei other;
            for (int day : {1, 2}) {
                auto t = std::make_unique<TTermin>(kDeutsch);
                t->DayIndex = static_cast<std::int16_t>(day);
                other.Events.Insert(std::move(t));
            }
            ASSERT_TRUE(other.SaveFile(path).Ok());
        }
        // Taken before the dialog exists, so that anything validation writes to the file shows up
        // in the comparison below.
        const std::string before = c.exists ? Bytes(path) : "";
        ScriptedPrompter prompter(c.answers);
        TSetupDialog dialog(*g.app, prompter, nullptr, true);
        dialog.SetFileNameText(path);
        // Set in each case, including to false, so that the outcome does not lean on the state in
        // which the dialog opens.
        dialog.SetChecked(TSetupDialog::kEraseCheck, c.erase);
        EXPECT_EQ(dialog.ValidateSetup(), c.accepted) << c.name;
        // Applied for refused cases too: the change taken from a refused dialog must leave the
        // open calendar with its one event.
        g.app->ApplySetup(dialog.TakeChange());
        EXPECT_EQ(g.app->Document().Events.Count(), c.eventsAfter) << c.name;
        // A null caption means that nothing may be asked at all. Otherwise only the first message
        // counts here; the ASSERT guards the access to element 0.
        if (c.caption) {
            ASSERT_FALSE(prompter.Asked.empty()) << c.name;
            EXPECT_EQ(prompter.Asked[0].Caption, c.caption) << c.name;
        } else {
            EXPECT_TRUE(prompter.Asked.empty()) << c.name;
        }
        // Reads the new file back from disk instead of trusting the calendar in memory: "new file,
        // OK" must give 1 event and "new file, OK, erase" 0.
        if (c.accepted && !c.exists) {
            // The new file holds what is now the open calendar.
            TTerminDatei written;
            ASSERT_EQ(written.LoadFile(path, kToday, kDeutsch).Status, IoStatus::Ok) << c.name;
            EXPECT_EQ(written.Events.Count(), c.eventsAfter) << c.name;
        }
        // A refusal, whether by No or because the file is no calendar, must leave an existing file
        // unchanged to the byte.
        if (!c.accepted && c.exists) {
            EXPECT_EQ(Bytes(path), before) << c.name;
        }
        // After Cancel the new name must not exist, not even as an empty file. The case without a
        // name is left out, as there is no path to look for.
        if (!c.accepted && !c.exists && !path.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
        }
    }
}

// A calendar that exists but cannot be read is not "missing": the setup
// must not offer to create it anew and then save over it.
TEST_F(SetupDialogTest, ExistingFileWithoutReadPermissionIsNeverSavedOver) {
    // Permission bits do not stop root from reading, so the file would simply load and the branch
    // under test would not be reached.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may read any file";
    }
    const std::string path = f.Path("gesperrt.kal");
    TTerminDatei other;
    other.Events.Insert(std::make_unique<TTermin>(kDeutsch));
    ASSERT_TRUE(other.SaveFile(path).Ok());
    const std::string before = Bytes(path);
    // permissions() replaces the whole mode by default, so the file can now be written but not
    // read. Saving over it would thus succeed, and only the dialog's own check prevents it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write);
    // OK is queued although no question is expected: should the dialog offer to create the
    // calendar after all, the offer is accepted and the changed bytes give it away.
    ScriptedPrompter prompter({kIdOk});
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(path);
    EXPECT_FALSE(dialog.ValidateSetup());
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Caption, "Problem!");  // cannot be read, not "does not exist"
    // Bytes() needs read permission; without this step it would return an empty string and the
    // comparison would fail for the wrong reason.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Bytes(path), before);
}

TEST_F(SetupDialogTest, ErasingAHardLinkedCalendarSaysSo) {
    const std::string path = f.Path("geteilt.kal");
    TTerminDatei other;
    other.Events.Insert(std::make_unique<TTermin>(kDeutsch));
    ASSERT_TRUE(other.SaveFile(path).Ok());
    const std::string before = Bytes(path);
    const std::string second = f.Path("zweiter-name.kal");
    // Gives the same file a second name. Erasing must then put the new calendar under the typed
    // name only, while the second name goes on showing the old bytes, which the last check
    // confirms.
    ASSERT_EQ(::link(path.c_str(), second.c_str()), 0);
    ScriptedPrompter prompter({kIdYes});
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(path);
    dialog.SetChecked(TSetupDialog::kEraseCheck, true);
    EXPECT_TRUE(dialog.ValidateSetup());
    // The warning, then what became of the other name.
    ASSERT_EQ(prompter.Asked.size(), 2u);
    EXPECT_EQ(prompter.Asked[1].Text, path +
                                          " hatte weitere Namen (harte Links). Nur unter diesem "
                                          "Namen steht jetzt der neue Stand; die anderen Namen "
                                          "zeigen den alten.");
    EXPECT_EQ(Bytes(second), before);
}

TEST_F(SetupDialogTest, MessagesNameTheFile) {
    const std::string path = f.Path("neu.kal");
    ScriptedPrompter prompter({kIdCancel});
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(path);
    dialog.ValidateSetup();
    ASSERT_EQ(prompter.Asked.size(), 1u);
    // The recorded texts compare directly with UTF-8 literals, unlike ControlText(), whose result
    // is Windows-1252 and needs converting first.
    EXPECT_EQ(prompter.Asked[0].Text,
              "Möchten Sie einen neuen Terminkalender mit dem Namen " + path + " anlegen?");
    EXPECT_EQ(prompter.Asked[0].Flags, kMbOkCancel | kMbIconQuestion);
}

TEST_F(SetupDialogTest, NewerFormatKeepsTheOldCalendar) {
    std::string newer("\x01\x30", 2);
    newer += std::string(80, '\0');
    // The length is given because the literal ends in a zero byte; built from a plain C string,
    // the text would stop before it.
    newer += std::string("\x06\x00", 2);
    std::ofstream(f.Path("neu6.kal"), std::ios::binary) << newer;
    ScriptedPrompter prompter;
    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    dialog.SetFileNameText(f.Path("neu6.kal"));
    EXPECT_FALSE(dialog.ValidateSetup());
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_NE(prompter.Asked[0].Text.find("jedoch vom Format 6."), std::string::npos);
    // Applying the change of the refused dialog must not empty or replace the open calendar: its
    // single event from SetUp() is still there.
    f.app->ApplySetup(dialog.TakeChange());
    EXPECT_EQ(f.app->Document().Events.Count(), 1);
}

TEST_F(SetupDialogTest, OkTransfersTheControlsAndFirstRunHasNoCancel) {
    ScriptedPrompter prompter;
    // The last argument says whether the dialog may be cancelled. With false, as on a first run,
    // the button is disabled and reject() has no effect, so ForceClose() is the way to close it
    // without a valid setup.
    TSetupDialog first(*f.app, prompter, nullptr, false);
    EXPECT_FALSE(first.Control(kIdCancelButton)->isEnabled());
    first.show();
    first.reject();  // Escape and the close button do the same
    EXPECT_TRUE(first.isVisible());
    first.ForceClose();
    EXPECT_FALSE(first.isVisible());

    TSetupDialog dialog(*f.app, prompter, nullptr, true);
    EXPECT_TRUE(dialog.Control(kIdCancelButton)->isEnabled());
    // The trailing space is deliberate: the record keeps the text as typed, "1 ", while the
    // reminder settings get the number 1.
    dialog.SetText(TSetupDialog::kLeadCombo, "1 ");
    dialog.SetChecked(TSetupDialog::kUsDateCheck, true);
    dialog.SetChecked(TSetupDialog::kCenterRadio, true);
    dialog.SetChecked(TSetupDialog::kRememberRadio, false);  // as a click on 808 would
    dialog.SetChecked(TSetupDialog::kHolidayCheck, true);
    dialog.SetChecked(TSetupDialog::kSundayCheck, true);
    dialog.SetChecked(TSetupDialog::kSaturdayCheck, false);
    dialog.SetChecked(TSetupDialog::kRollingCheck, true);
    dialog.ListSetSelection(TSetupDialog::kLanguageList, kItaliano);
    // accept() goes the whole way that the OK button takes: validation, transfer of the controls
    // and closing with Accepted. ValidateSetup() alone is what the branch tests use.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    f.app->ApplySetup(dialog.TakeChange());
    const TSetupTransfer& s = f.app->Setup();
    EXPECT_EQ(s.VorlaufText, "1 ");
    EXPECT_TRUE(s.UsDate);
    EXPECT_TRUE(s.Center);
    EXPECT_FALSE(s.RememberPosition);
    // Eight flags in one string: the two ones stand for the holiday and Sunday boxes, and the
    // zeros include Saturday, cleared above.
    EXPECT_EQ(s.HolidayText(), "11000000");
    EXPECT_TRUE(s.RollingToDo);
    EXPECT_EQ(s.Language, kItaliano);
    EXPECT_EQ(f.app->ReminderSettingsInEffect().LeadDays, 1);
}

// The first run's setup opens alone, after the welcome: centred on the
// screen, as the welcome is; opened from a dialog, it keeps its place there.
TEST_F(SetupDialogTest, FirstRunSetupOpensCentred) {
    ScriptedPrompter prompter;
    QRect frame;
    QRect screen;
    // WhileModal() runs the first function, which blocks in the dialog's own event loop, and calls
    // the second with the dialog once it is up. The positions are copied out because the dialog is
    // gone when RunSetup() returns.
    const bool ran = test::WhileModal([&] { RunSetup(*f.app, prompter, nullptr, false); },
                                      [&](QWidget* modal) {
                                          auto* setup = qobject_cast<TSetupDialog*>(modal);
                                          ASSERT_NE(setup, nullptr);
                                          // The window's own area: the frame that a window manager
                                          // adds is known only once the window is mapped.
                                          frame = setup->geometry();
                                          screen = setup->screen()->geometry();
                                          setup->ForceClose();
                                      });
    ASSERT_TRUE(ran);
    // The room left and right, above and below, alike to a pixel.
    const int left = frame.left() - screen.left();
    // QRect's right() and bottom() are the last pixel inside, so both sides count alike. On a
    // screen of pixels 0 to 799, a window 401 wide at 200 ends at 600: 200 left, 199 right, a
    // difference of 1 that the check allows.
    const int right = screen.right() - frame.right();
    const int top = frame.top() - screen.top();
    const int bottom = screen.bottom() - frame.bottom();
    EXPECT_LE(std::abs(left - right), 1) << left << " and " << right;
    EXPECT_LE(std::abs(top - bottom), 1) << top << " and " << bottom;
    // Equal margins alone would also hold for a window that fills the screen, with 0 on both
    // sides.
    EXPECT_GT(left, 0);
    EXPECT_GT(top, 0);

    QWidget owner;
    owner.setGeometry(10, 20, 600, 400);
    TSetupDialog fromOwner(*f.app, prompter, &owner, true);
    EXPECT_EQ(fromOwner.pos(), owner.mapToGlobal(QPoint(0, 0)));
}

// A name typed without a folder is resolved against the current folder when
// the setup accepts it, and kept so: a later start from elsewhere (the
// autostart runs in the home folder) opens the same file.
TEST_F(SetupDialogTest, RelativeNamesAreStoredAbsolute) {
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow. The checks in between are EXPECTs, which carry on after a failure and so still
    // reach that line.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(f.Path("sub"));
    std::filesystem::current_path(f.Path("sub"));
    // Asked back from the system instead of reusing Path("sub"): if the folder is reached through
    // a symbolic link, the two spellings differ, and the expected names are built from this one.
    const std::string cwd = std::filesystem::current_path().string();
    std::ofstream(cwd + "/alt.kal", std::ios::binary) << Bytes(f.Path("kalender.kal"));
    struct Case {
        const char* Typed;
        std::deque<int> Answers;  // OK to "create a new calendar?"
        std::string Stored;
    };
    // The expected names show how far the resolving goes: a leading "./" is dropped, but ".."
    // stays in the stored name. All three are accepted in turn by one application, so each starts
    // with the previous calendar open.
    const Case cases[] = {
        {"neu.kal", {kIdOk}, cwd + "/neu.kal"},  // a new file
        {"./alt.kal", {}, cwd + "/alt.kal"},     // an existing one, loaded
        {"../sub/neu2.kal", {kIdOk}, cwd + "/../sub/neu2.kal"},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompter(c.Answers);
        TSetupDialog dialog(*f.app, prompter, nullptr, true);
        dialog.SetFileNameText(c.Typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.Typed;
        EXPECT_EQ(dialog.FileNameText(), c.Stored) << c.Typed;
        f.app->ApplySetup(dialog.TakeChange());
        EXPECT_EQ(f.app->Setup().FileName, c.Stored) << c.Typed;
        EXPECT_TRUE(std::filesystem::exists(c.Stored)) << c.Typed;
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace novek
