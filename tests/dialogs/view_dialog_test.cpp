/*
 * Tests the event list dialog together with the dialogs reached from it: the event editor, the
 * setup, printing, the message boxes and the main dialog behind it. Most tests open a dialog
 * through the same call or click that a user would trigger, act on it inside a WhileModal()
 * callback while it blocks, and compare calendar and list lines after it has closed. The calendar
 * is sorted by month and day, and an event that is added or edited goes before the others of its
 * day, which many expected orders rest on. Dialogs share the one application object of the
 * fixture, so a change made in one must show in the others.
 */
#include "dialogs/view_dialog.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.hpp"
#include "dialogs/main_dialog.hpp"
#include "dialogs/setup_dialog.hpp"
#include "dialogs/todo_dialog.hpp"
#include "platform/qt_prompter.hpp"
#include "platform/qt_test_support.hpp"
#include "support/localized_texts.hpp"
#include "support/scripted_choosers.hpp"

namespace novek {
namespace {

using testing::DialogFixture;
using testing::Lines;
using testing::PdfText;
using testing::ScriptedChoosers;
using testing::ScriptedPrompter;

// The weekday matters: reminder lines and the main dialog's title spell it out, and reminders are
// counted from this day.
const TodayDate kFriday = TodayDate::FromDate(2024, 3, 15);

// Lists the events in calendar order, converted to UTF-8 so that they compare with the literals in
// the tests.
std::vector<std::string> Descriptions(const TTerminListe& list) {
    std::vector<std::string> out;
    list.ForEach([&](const TTermin& t) { out.push_back(Cp1252ToUtf8(t.Description.Text())); });
    return out;
}

// Runs `open`, which opens the event editor, and lets `fill` set its controls
// before it is closed with `result`.
bool WithEditor(const std::function<void()>& open, const std::function<void(TEditDialog&)>& fill,
                int result) {
    // Returns whether a dialog came up, not how it was closed. An ASSERT inside the callback
    // leaves only the callback, so callers check the returned value as well.
    return test::WhileModal(open, [&](QWidget* w) {
        auto* editor = qobject_cast<TEditDialog*>(w);
        ASSERT_NE(editor, nullptr);
        fill(*editor);
        // Any result other than kIdOk cancels the editor.
        if (result == kIdOk) {
            editor->accept();
        } else {
            editor->reject();
        }
    });
}

class ViewDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The events are added out of order, so a list in the right order shows that the calendar
        // sorted them itself.
        f.Start(kFriday);
        f.AddEvent(24, 12, "Heiligabend");
        f.AddEvent(15, 3, "Geburtstag Jörg");
        // The year does not take part in the order: 1 January 2025 is listed before 15 March,
        // although it comes later than the coming birthday.
        f.AddEvent(1, 1, "Neujahr", "2025");
    }
    // Runs while the fixture still exists, so the dialogs must have been closed and destroyed by
    // the tests themselves and not by the application's end.
    void TearDown() override { EXPECT_EQ(test::TopLevelWidgetsLeft(), 0); }
    // Asks the application anew at each call, so the list returned is that of the document open at
    // that moment.
    const TTerminListe& Events() const { return f.app->Document().Events; }
    DialogFixture f;
};

TEST_F(ViewDialogTest, LinesFollowTheCalendarAndNoneIsSelected) {
    ScriptedPrompter prompter;
    TViewDialog view(*f.app, prompter, nullptr);
    EXPECT_EQ(Lines(view, TViewDialog::kEventList),
              (std::vector<std::string>{"01.01.25\tD01\tNeujahr", "15.03.\tD01\tGeburtstag Jörg",
                                        "24.12.\tD01\tHeiligabend"}));
    // No line is selected at first, so Edit and Delete need a choice by the user before they act.
    EXPECT_EQ(view.ListSelection(TViewDialog::kEventList), -1);
    EXPECT_EQ(view.windowTitle().toStdString(), "Terminkalender bearbeiten");
    EXPECT_EQ(Cp1252ToUtf8(view.ControlText(TViewDialog::kDeleteButton)), "&Löschen");
}

TEST_F(ViewDialogTest, NewEvent) {
    struct Case {
        const char* name;
        std::string description;
        std::string lead;
        int result;
        int added;
        // Null where no event is stored; it is read only when added is 1.
        const char* storedLead;
    };
    const Case cases[] = {
        {"OK", "Zahnarzt", "0", kIdOk, 1, "0"},
        {"empty description", "", "0", kIdOk, 0, nullptr},
        {"Cancel", "Zahnarzt", "0", kIdCancel, 0, nullptr},
        {"lead days capped", "Urlaub", "999", kIdOk, 1, "365"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture g;
        g.Start(kFriday);
        g.AddEvent(20, 6, "Sommer");
        ScriptedPrompter prompter;
        TViewDialog view(*g.app, prompter, nullptr);
        // True for the cancelled case too, since it only says that the editor opened.
        ASSERT_TRUE(WithEditor([&] { view.New(); },
                               [&](TEditDialog& e) {
                                   // The defaults of a new event.
                                   EXPECT_EQ(e.ListSelection(TEditDialog::kDayList), 0) << c.name;
                                   EXPECT_EQ(e.ListSelection(TEditDialog::kMonthList), 0) << c.name;
                                   EXPECT_EQ(e.ControlText(TEditDialog::kYearCombo), "jedes")
                                       << c.name;
                                   EXPECT_EQ(e.ControlText(TEditDialog::kDurationCombo), "1")
                                       << c.name;
                                   EXPECT_EQ(e.ControlText(TEditDialog::kLeadCombo), "0") << c.name;
                                   e.SetText(TEditDialog::kDescriptionEdit, c.description);
                                   // Indices count from 0, so 19 and 5 mean 20 June, the very day
                                   // of "Sommer". That makes the position of the new event a test
                                   // of the order within one day.
                                   e.ListSetSelection(TEditDialog::kDayList, 19);
                                   e.ListSetSelection(TEditDialog::kMonthList, 5);
                                   e.SetText(TEditDialog::kLeadCombo, c.lead);
                               },
                               c.result));
        const TTerminListe& events = g.app->Document().Events;
        // Stops before At(0) is taken for the new event when the count is not as expected: 1 with
        // nothing added, 2 otherwise.
        ASSERT_EQ(events.Count(), 1 + c.added) << c.name;
        if (c.added) {
            // A new event goes before the events of its day.
            const TTermin& added = *events.At(0);
            EXPECT_EQ(added.Description.Text(), c.description) << c.name;
            EXPECT_EQ(added.DayIndex, 19);
            EXPECT_EQ(added.MonthIndex, 5);
            // "999" typed must be stored as "365", the same limit that the setup puts on its lead
            // days.
            EXPECT_EQ(added.LeadDaysText.Text(), c.storedLead) << c.name;
            EXPECT_EQ(view.ListCount(TViewDialog::kEventList), 2) << c.name;
        }
    }
}

TEST_F(ViewDialogTest, OkWithoutChangesKeepsTheEvent) {
    // Year, duration and lead days differ from the editor's defaults "jedes", "1" and "0", so a
    // field that the editor failed to load or write back would show as changed.
    auto added = std::make_unique<TTermin>(kDeutsch);
    added->Description.Set("Urlaub");
    added->YearText.Set("2025");
    added->DurationText.Set("3");
    added->LeadDaysText.Set("12");
    added->Holiday = 1;
    const TTermin before = *added;
    // Moving the unique_ptr hands over the pointer, not the object, so this reference follows the
    // event into the calendar. The copy above holds the values to compare with.
    const TTermin& event = *added;
    ASSERT_TRUE(f.app->AddEvent(std::move(added)));
    ScriptedPrompter prompter;
    ASSERT_TRUE(
        WithEditor([&] { EditTermin(*f.app, event, nullptr); }, [](TEditDialog&) {}, kIdOk));
    EXPECT_EQ(event.Description.Text(), before.Description.Text());
    EXPECT_EQ(event.DayIndex, before.DayIndex);
    EXPECT_EQ(event.MonthIndex, before.MonthIndex);
    EXPECT_EQ(event.YearText.Text(), before.YearText.Text());
    EXPECT_EQ(event.DurationText.Text(), before.DurationText.Text());
    EXPECT_EQ(event.LeadDaysText.Text(), before.LeadDaysText.Text());
    EXPECT_EQ(event.Holiday, before.Holiday);
    // The three events of SetUp() and this one: taking the event out and putting it back must
    // neither lose nor double it.
    EXPECT_EQ(Events().Count(), 4);
}

TEST_F(ViewDialogTest, EditingToAnotherDateMovesTheEvent) {
    ScriptedPrompter prompter;
    TViewDialog view(*f.app, prompter, nullptr);
    view.ListSetSelection(TViewDialog::kEventList, 2);  // Heiligabend
    ASSERT_TRUE(WithEditor([&] { view.Edit(); },
                           [](TEditDialog& e) {
                               // Day and month are set one after the other; the event moves only
                               // when the editor closes, from 24 December to 1 February, between
                               // New Year and 15 March.
                               e.ListSetSelection(TEditDialog::kDayList, 0);  // 1 February
                               e.ListSetSelection(TEditDialog::kMonthList, 1);
                               e.SetText(TEditDialog::kLeadCombo, "999");
                           },
                           kIdOk));
    EXPECT_EQ(Descriptions(Events()),
              (std::vector<std::string>{"Neujahr", "Heiligabend", "Geburtstag Jörg"}));
    // The cap applies to an edited event just as to a new one.
    EXPECT_EQ(Events().At(1)->LeadDaysText.Text(), "365");
    EXPECT_EQ(Lines(view, TViewDialog::kEventList)[1], "01.02.\tD01\tHeiligabend");
    // The lines are rebuilt after the edit, and an index kept from before could now point to
    // another event; the selection is therefore dropped.
    EXPECT_EQ(view.ListSelection(TViewDialog::kEventList), -1);
}

TEST_F(ViewDialogTest, CancelPutsTheEventFirstOfItsDay) {
    f.AddEvent(15, 3, "Später eingefügt");  // goes before "Geburtstag Jörg"
    ASSERT_EQ(Descriptions(Events())[1], "Später eingefügt");
    // Index 2, as "Neujahr" and the event just added come before it.
    const TTermin& joerg = *Events().At(2);
    ASSERT_TRUE(WithEditor(
        [&] { EditTermin(*f.app, joerg, nullptr); },
        [](TEditDialog& e) { e.SetText(TEditDialog::kDescriptionEdit, "changed"); }, kIdCancel));
    // Cancel discards the new text, yet the event changes places with its neighbour: it is put
    // back like a newly added one, in front of its day.
    EXPECT_EQ(Descriptions(Events()),
              (std::vector<std::string>{"Neujahr", "Geburtstag Jörg", "Später eingefügt",
                                        "Heiligabend"}));
}

// The session's end saves over the open dialogs: while the editor is open,
// the event it edits is still in the calendar.
TEST_F(ViewDialogTest, TheEditedEventStaysInTheCalendarWhileTheEditorIsOpen) {
    const TTermin& joerg = *Events().At(1);
    std::vector<std::string> whileOpen;
    // The names are read inside the callback, the moment at which a save during the session's end
    // would happen.
    ASSERT_TRUE(WithEditor([&] { EditTermin(*f.app, joerg, nullptr); },
                           [&](TEditDialog&) { whileOpen = Descriptions(Events()); }, kIdCancel));
    EXPECT_EQ(whileOpen, Descriptions(Events()));
    // Equal lists alone would also pass if the event were gone both times; the count of 3 rules
    // that out.
    EXPECT_EQ(whileOpen.size(), 3u);
}

// A file may store the events' duplicates byte as 0: the edited event still
// comes back beside another of its day, on OK and on Cancel, and the byte is
// kept for the save.
TEST_F(ViewDialogTest, EditedEventComesBackWhenTheFileAllowsNoDuplicates) {
    for (const int answer : {kIdOk, kIdCancel}) {
        SCOPED_TRACE(answer == kIdOk ? "OK" : "Cancel");
        DialogFixture g;
        g.Start(kFriday);
        // Built by hand and not through the fixture's AddEvent(), because the duplicates byte has
        // to be part of the calendar before it is opened.
        auto document = std::make_unique<TTerminDatei>();
        for (const char* description : {"Geburtstag Jörg", "Zahnarzt"}) {
            auto t = std::make_unique<TTermin>(kDeutsch);
            t->DayIndex = 14;
            t->MonthIndex = 2;
            t->Description.Set(*Utf8ToCp1252(description));
            document->Events.Insert(std::move(t));
        }
        // Comes after the inserts, since both events fall on 15 March and the second has to get in
        // beside the first.
        document->Events.SetDuplicatesByte(0);
        g.OpenCalendar(std::move(document));
        const TTerminListe& events = g.app->Document().Events;
        // "Zahnarzt" was inserted later and stands first, so the birthday is at index 1.
        const TTermin& joerg = *events.At(1);
        ASSERT_TRUE(WithEditor(
            [&] { EditTermin(*g.app, joerg, nullptr); },
            [](TEditDialog& e) { e.SetText(TEditDialog::kDescriptionEdit, "Joerg 50"); }, answer));
        ASSERT_EQ(events.Count(), 2) << answer;
        // Compares addresses: the very same object must come back, now in front. References that
        // other code holds to the event, like the one in this test, stay good that way.
        EXPECT_EQ(events.At(0), &joerg) << answer;
        EXPECT_EQ(Cp1252ToUtf8(joerg.Description.Text()),
                  answer == kIdOk ? "Joerg 50" : "Geburtstag Jörg");
        // If the byte has to be got round while the event is put back, it must read 0 again
        // afterwards, or the next save would change the file.
        EXPECT_EQ(events.DuplicatesByte(), 0);
    }
}

TEST_F(ViewDialogTest, DeleteAsksWithTheDescription) {
    for (int answer : {kIdCancel, kIdOk}) {
        DialogFixture g;
        g.Start(kFriday);
        g.AddEvent(15, 3, "Geburtstag Jörg");
        g.AddEvent(16, 3, "Zahnarzt");
        // One answer is queued for the single question that Delete asks.
        ScriptedPrompter prompter({answer});
        TViewDialog view(*g.app, prompter, nullptr);
        view.ListSetSelection(TViewDialog::kEventList, 0);
        view.Delete();
        ASSERT_EQ(prompter.Asked.size(), 1u);
        EXPECT_EQ(prompter.Asked[0].Text,
                  "Sie sind im Begriff, Eintrag Geburtstag Jörg zu löschen!");
        EXPECT_EQ(prompter.Asked[0].Caption, "Löschen eines Termines");
        // The second button, Cancel, is the default, so a hasty Enter deletes nothing.
        EXPECT_EQ(prompter.Asked[0].Flags, kMbOkCancel | kMbIconStop | kMbDefButton2);
        const std::vector<std::string> expected =
            answer == kIdOk ? std::vector<std::string>{"Zahnarzt"}
                            : std::vector<std::string>{"Geburtstag Jörg", "Zahnarzt"};
        EXPECT_EQ(Descriptions(g.app->Document().Events), expected);
        // The list must follow the calendar in both cases: one line after OK, two after Cancel.
        EXPECT_EQ(view.ListCount(TViewDialog::kEventList), g.app->Document().Events.Count());
    }
}

TEST_F(ViewDialogTest, NothingSelected) {
    ScriptedPrompter prompter;
    TViewDialog view(*f.app, prompter, nullptr);
    view.Edit();
    view.Delete();
    // One message for each call. Neither opened the editor nor asked for a confirmation, and the
    // flags name an icon but no choice of buttons.
    ASSERT_EQ(prompter.Asked.size(), 2u);
    EXPECT_EQ(prompter.Asked[0].Text, "Bitte wählen Sie einen Eintrag zum Bearbeiten!");
    EXPECT_EQ(prompter.Asked[1].Text, "Bitte wählen Sie einen Eintrag zum Löschen!");
    for (const auto& m : prompter.Asked) {
        EXPECT_EQ(m.Caption, "Kein Ereignis markiert.");
        EXPECT_EQ(m.Flags, kMbIconExclamation);
    }
    EXPECT_EQ(Events().Count(), 3);
}

// A full list says so when New is pressed, before the editor opens, so
// that nothing the user types is thrown away; one place short of full, the
// editor opens as always.
// The program's message boxes have no fixed owner: each belongs to the
// dialog that asks, over which it appears, and the Delete question starts
// on Cancel.
TEST_F(ViewDialogTest, BoxesBelongToTheDialogThatAsks) {
    // The real prompter is used here in place of the scripted one, as parent and default button
    // exist only on an actual message box.
    QtPrompter prompter;
    TViewDialog view(*f.app, prompter, nullptr);
    QWidget* owner = nullptr;
    QString defaultText;
    const bool shown =
        test::WhileModal([&] { view.exec(); },
                         [&](QWidget* modal) {
                             ASSERT_EQ(modal, &view);
                             view.ListSetSelection(TViewDialog::kEventList, 0);
                             test::WhileModal([&] { view.Delete(); },
                                              [&](QWidget* box) {
                                                  owner = box->parentWidget();
                                                  auto* b = qobject_cast<QMessageBox*>(box);
                                                  ASSERT_NE(b, nullptr);
                                                  defaultText = b->defaultButton()->text();
                                                  // Clicking the default button has the effect of
                                                  // Enter. It also ends the box, without which
                                                  // Delete() would not return.
                                                  b->defaultButton()->click();
                                              });
                             // Closes the event list, so that exec() and with it the outer
                             // WhileModal() can return.
                             view.accept();
                         });
    EXPECT_TRUE(shown);
    EXPECT_EQ(owner, &view);
    EXPECT_EQ(defaultText, QStringLiteral("Cancel"));
    EXPECT_EQ(Events().Count(), 3) << "Enter on the question deletes nothing";
}

TEST_F(ViewDialogTest, FullListsSayItBeforeTheEditorOpens) {
    const struct {
        const char* Name;
        // 0 fills the list to the limit, and 1 leaves exactly one place, to check both sides of
        // the boundary.
        int Missing;  // places short of the limit
        bool ToDo;
        bool EditorOpens;
    } cases[] = {
        {"full_calendar", 0, false, false},
        {"calendar_with_one_place", 1, false, true},
        {"full_todo_list", 0, true, false},
        {"todo_list_with_one_place", 1, true, true},
    };
    for (const auto& c : cases) {
        DialogFixture g;
        g.Start(kFriday);
        auto full = std::make_unique<TTerminDatei>();
        const int count = MaxCollectionSize - c.Missing;
        for (int i = 0; i < count; ++i) {
            if (c.ToDo) {
                full->ToDos.Append(std::make_unique<std::string>("Eintrag " + std::to_string(i)));
            } else {
                // The events keep the default date and differ only in their description, so the
                // limit is reached by many events of a single day.
                auto t = std::make_unique<TTermin>(kDeutsch);
                t->Description.Set("Termin " + std::to_string(i));
                full->Events.Append(std::move(t));
            }
        }
        g.OpenCalendar(std::move(full));
        const TTerminDatei& doc = g.app->Document();
        ScriptedPrompter prompter;
        TViewDialog view(*g.app, prompter, nullptr);
        // Whatever opens is rejected at once. The result thus says only whether the editor came
        // up, and the number of entries stays the same either way.
        const bool opened = test::WhileModal(
            [&] {
                if (c.ToDo) {
                    NewToDo(*g.app, &view);
                } else {
                    view.New();
                }
            },
            [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        EXPECT_EQ(opened, c.EditorOpens) << c.Name;
        // A full list reports exactly one error, which carries the limit; with a place left there
        // must be none.
        const std::vector<std::pair<int, int>> expected =
            c.EditorOpens ? std::vector<std::pair<int, int>>{}
                          : std::vector<std::pair<int, int>>{{-2, MaxCollectionSize}};
        EXPECT_EQ(g.listErrors, expected) << c.Name;
        EXPECT_EQ(c.ToDo ? doc.ToDos.Count() : doc.Events.Count(), count) << c.Name;
    }
}

TEST_F(ViewDialogTest, SetupFromTheEventListRelabelsBothDialogs) {
    ScriptedPrompter prompter;
    TTermineDialog main(*f.app, prompter);
    TViewDialog view(*f.app, prompter, &main);
    // The event list is built directly here and not opened by the main dialog's button, so the two
    // are connected by hand.
    main.ConnectEventList(view);
    view.show();
    auto* setupButton = qobject_cast<QAbstractButton*>(view.Control(TViewDialog::kSetupButton));
    ASSERT_NE(setupButton, nullptr);
    // The click returns only after the setup has closed, so the checks that follow see both
    // dialogs as the change left them.
    ASSERT_TRUE(test::WhileModal([&] { setupButton->click(); },
                                 [](QWidget* w) {
                                     auto* setup = qobject_cast<TSetupDialog*>(w);
                                     ASSERT_NE(setup, nullptr);
                                     setup->SetChecked(TSetupDialog::kUsDateCheck,
                                                       true);  // US dates
                                     setup->ListSetSelection(TSetupDialog::kLanguageList, kEnglish);
                                     setup->accept();
                                 }));
    fixture::ExpectLabelled(view, TViewDialog::kLocalizationBlock, kEnglish);
    EXPECT_EQ(Lines(view, TViewDialog::kEventList)[0], "01/01/25\tD01\tNeujahr");
    fixture::ExpectLabelled(main, TTermineDialog::kLocalizationBlock, kEnglish);
    // The title writes month and day without leading zeros and ends in a space, whereas the
    // reminder lines pad them: 3/15/2024 against 03/15.
    EXPECT_EQ(main.ControlText(TTermineDialog::kTitleText), "Friday 3/15/2024 ");
    EXPECT_EQ(Lines(main, TTermineDialog::kReminderList)[0],
              "03/15   Fr\t*Today*\tGeburtstag Jörg");
    view.hide();
}

// Print in the event list makes its report from the calendar as it is then:
// after a Delete, a New or an Edit there, the current reminders are those
// that the main dialog shows once the list closes, and none is an event that
// the list has deleted meanwhile.
TEST_F(ViewDialogTest, CurrentRemindersPrintTheCalendarAsTheEventListLeftIt) {
    // The environment belongs to the process, so this stays in force for tests that run later. It
    // is set before any print dialog exists.
    qputenv("CUPS_SERVER", "/nonexistent/novek-test/cups.sock");  // no default printer
    const struct {
        const char* Name;
        std::function<void(TViewDialog&)> Change;
        // Names expected in the report and, in this same order, in the reminder list of the main
        // dialog.
        std::vector<std::string> Printed;
        // Names that must not be printed, although they were reminders before the change.
        std::vector<std::string> Gone;
    } cases[] = {
        {"delete",
         [](TViewDialog& view) {
             // The list reads Neujahr, Geburtstag, Zahnarzt, Heiligabend, so index 1 is the
             // birthday and index 2 below the dentist.
             view.ListSetSelection(TViewDialog::kEventList, 1);  // Geburtstag Jörg
             view.Delete();
         },
         {"Zahnarzt"},
         {"Geburtstag"}},
        {"new",
         [](TViewDialog& view) {
             ASSERT_TRUE(WithEditor([&] { view.New(); },
                                    [](TEditDialog& e) {
                                        e.SetText(TEditDialog::kDescriptionEdit, "Friseur");
                                        // Indices 15 and 2 are 16 March, which puts the new event
                                        // between the reminders of the 15th and the 17th.
                                        e.ListSetSelection(TEditDialog::kDayList, 15);
                                        e.ListSetSelection(TEditDialog::kMonthList, 2);
                                    },
                                    kIdOk));
         },
         {"Geburtstag", "Friseur", "Zahnarzt"},
         {}},
        {"edit to another month",
         [](TViewDialog& view) {
             view.ListSetSelection(TViewDialog::kEventList, 2);  // Zahnarzt
             // Only the month changes: 17 March becomes 17 June, far outside the reminders' range.
             ASSERT_TRUE(WithEditor(
                 [&] { view.Edit(); },
                 [](TEditDialog& e) { e.ListSetSelection(TEditDialog::kMonthList, 5); }, kIdOk));
         },
         {"Geburtstag"},
         {"Zahnarzt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DialogFixture g;
        g.Start(kFriday);
        // Two of these four are near enough to be reminders, those of 15 and 17 March. The other
        // two show that the report picks the reminders and does not print the whole calendar.
        g.AddEvent(24, 12, "Heiligabend");
        g.AddEvent(17, 3, "Zahnarzt");
        g.AddEvent(15, 3, "Geburtstag Jörg");
        g.AddEvent(1, 1, "Neujahr", "2025");
        ScriptedPrompter prompter;  // OK to the question of the Delete
        ScriptedChoosers choosers;
        choosers.PdfFile = g.Path("erinnerungen.pdf");
        TTermineDialog main(*g.app, prompter, nullptr, choosers);
        main.show();
        // Checks the starting state, so that a difference later on comes from the change under
        // test.
        ASSERT_EQ(main.Reminders().size(), 2u);
        auto* events = qobject_cast<QAbstractButton*>(main.Control(TTermineDialog::kEventsButton));
        ASSERT_NE(events, nullptr);
        bool printed = false;
        // Three dialogs are nested: the main dialog's button opens the event list, whose Print()
        // opens the print dialog. Printing happens while the list is still open, before the main
        // dialog has had its chance to refresh on the list's closing.
        ASSERT_TRUE(test::WhileModal([&] { events->click(); },
                                     [&](QWidget* w) {
                                         auto* view = qobject_cast<TViewDialog*>(w);
                                         ASSERT_NE(view, nullptr);
                                         c.Change(*view);
                                         printed = test::WhileModal(
                                             [&] { view->Print(); },
                                             [](QWidget* d) {
                                                 auto* druck = qobject_cast<TDruckDialog*>(d);
                                                 ASSERT_NE(druck, nullptr);
                                                 // Choosing the printer comes first: the scripted
                                                 // chooser then supplies the PDF file that is read
                                                 // below.
                                                 druck->PrinterSetup();
                                                 druck->SetChecked(kIdRemindersRadio, true);
                                                 // Called through QDialog, where done() is public;
                                                 // being virtual, it still runs the derived class's
                                                 // version, if there is one.
                                                 static_cast<QDialog*>(druck)->done(kIdOkButton);
                                             });
                                         view->accept();
                                     }));
        ASSERT_TRUE(printed);
        const std::string text = PdfText(choosers.PdfFile);
        // Makes sure that a report was read at all. With an empty text the search for names that
        // must be absent would succeed for nothing.
        ASSERT_NE(text.find("Termine der"), std::string::npos) << text;
        for (const std::string& shown : c.Printed) {
            EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
        }
        for (const std::string& gone : c.Gone) {
            EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
        }
        // The main dialog shows the same reminders, in the order of the cases.
        const std::vector<std::string> lines = Lines(main, TTermineDialog::kReminderList);
        // Same length first, then line by line, so an extra reminder or a different order fails as
        // well as a wrong name.
        ASSERT_EQ(lines.size(), c.Printed.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.Printed[i]), std::string::npos) << lines[i];
        }
        main.hide();
    }
}

TEST_F(ViewDialogTest, DoubleClickOnAReminderEditsItsEvent) {
    ScriptedPrompter prompter;
    TTermineDialog main(*f.app, prompter);
    main.show();
    // Only the event of today is near enough; the list has one line, and it is the one clicked
    // below.
    ASSERT_EQ(Lines(main, TTermineDialog::kReminderList),
              std::vector<std::string>{"15.03.   Fr\t*HEUTE*\tGeburtstag Jörg"});
    auto* list = qobject_cast<QListView*>(main.Control(TTermineDialog::kReminderList));
    ASSERT_NE(list, nullptr);
    // visualRect() is in viewport coordinates, so the mouse events go to the viewport and not to
    // the list widget.
    const QPoint line = list->visualRect(list->model()->index(0, 0)).center();
    main.ListSetSelection(TTermineDialog::kReminderList, 0);
    ASSERT_TRUE(WithEditor(
        [&] {
            // A double-click is a press and release, then the double-click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
        },
        [](TEditDialog& e) {
            EXPECT_EQ(Cp1252ToUtf8(e.ControlText(TEditDialog::kDescriptionEdit)),
                      "Geburtstag Jörg");
            e.ListSetSelection(TEditDialog::kDayList, 15);  // the 16th: tomorrow
        },
        kIdOk));
    // The reminder list refreshes itself when the editor closes: moving the event from the 15th to
    // the 16th turns *HEUTE* into Morgen and Fr into Sa.
    EXPECT_EQ(Lines(main, TTermineDialog::kReminderList),
              std::vector<std::string>{"16.03.   Sa\tMorgen\tGeburtstag Jörg"});
    main.hide();
}

TEST_F(ViewDialogTest, DoubleClickOnThePlaceholderLineDoesNothing) {
    DialogFixture g;
    g.Start(kFriday);
    ScriptedPrompter prompter;
    TTermineDialog main(*g.app, prompter);
    main.show();
    auto* list = qobject_cast<QListView*>(main.Control(TTermineDialog::kReminderList));
    ASSERT_NE(list, nullptr);
    // Without events the list still has one line, the placeholder, so there is something to
    // double-click that belongs to no event.
    ASSERT_EQ(list->model()->rowCount(), 1);
    const QPoint line = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line);
    // The clicks are made without WithEditor(), as no dialog is expected; after them none may be
    // open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    main.hide();
}

// The keyboard path of a user who tabs into a list: Enter before anything is
// selected does nothing, the first Down selects the first line, and Enter
// then opens that line's event instead of closing the dialog.
TEST_F(ViewDialogTest, KeyboardInAListOpensItsLinesAndNeverClosesTheDialog) {
    ScriptedPrompter prompter;
    TTermineDialog main(*f.app, prompter);
    main.show();
    TViewDialog view(*f.app, prompter, &main);
    // The same steps run against both dialogs. FirstEvent is what the first line stands for in
    // each: today's birthday among the reminders, New Year in the full calendar.
    const struct {
        const char* Name;
        TemplateDialog* Dialog;
        int List;
        const char* FirstEvent;
    } cases[] = {
        {"reminders", &main, TTermineDialog::kReminderList, "Geburtstag Jörg"},
        {"event_list", &view, TViewDialog::kEventList, "Neujahr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Dialog->show();
        // A widget gets the keyboard focus only in the active window, so the dialog has to be made
        // active before setFocus().
        QApplication::setActiveWindow(c.Dialog);
        auto* list = qobject_cast<QListView*>(c.Dialog->Control(c.List));
        ASSERT_NE(list, nullptr) << c.Name;
        list->setFocus(Qt::TabFocusReason);
        // A plain dialog passes Enter on to its default button. The list has to keep the key to
        // itself even when it has no line to open, or the dialog would close here.
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_TRUE(c.Dialog->isVisible()) << c.Name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.Name;

        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(c.Dialog->ListSelection(c.List), 0) << c.Name;
        std::string edited;
        // Closed with Cancel, so the event keeps its content for the second round. The description
        // is copied out, because the editor no longer exists at the comparison.
        EXPECT_TRUE(WithEditor([&] { QTest::keyClick(list, Qt::Key_Return); },
                               [&](TEditDialog& e) {
                                   edited =
                                       Cp1252ToUtf8(e.ControlText(TEditDialog::kDescriptionEdit));
                               },
                               kIdCancel))
            << c.Name;
        EXPECT_EQ(edited, c.FirstEvent) << c.Name;
        EXPECT_TRUE(c.Dialog->isVisible()) << c.Name;
    }
    view.hide();
    main.hide();
}

TEST_F(ViewDialogTest, TheEditorsDayAndMonthListsShowTheirFocus) {
    TEditTransfer record;
    // Stands for 24 December, so both lists have a line selected that is not their first.
    record.DayIndex = 23;
    record.MonthIndex = 11;
    TEditDialog editor(f.app->Lists(), record, f.app->Language(), nullptr);
    editor.show();
    QApplication::setActiveWindow(&editor);
    for (const int id : {TEditDialog::kDayList, TEditDialog::kMonthList}) {
        auto* list = qobject_cast<QListView*>(editor.Control(id));
        ASSERT_NE(list, nullptr);
        const QRect line = list->visualRect(list->currentIndex());
        ASSERT_TRUE(line.isValid()) << id;
        // The focus mark is recognised by this colour, taken from the palette so that the test
        // does not depend on a particular style's shades.
        const QRgb mark = list->palette().color(QPalette::Active, QPalette::HighlightedText).rgb();
        // The right edge of the selected line, where no text reaches.
        const auto edgeHasMark = [&] {
            // Draws the list as it is at the time of the call, so the function can be used before
            // and after the focus changes.
            const QImage image = list->viewport()->grab().toImage();
            // Leaves out the line's first and last pixel rows and needs a single match, so a
            // dotted edge with gaps also counts.
            for (int y = line.top() + 1; y < line.bottom(); ++y) {
                if (image.pixel(line.right(), y) == mark) {
                    return true;
                }
            }
            return false;
        };
        // Checked without focus first: only if the colour is absent then does finding it
        // afterwards prove that the focus put it there.
        list->clearFocus();
        EXPECT_FALSE(edgeHasMark()) << id;
        list->setFocus(Qt::TabFocusReason);
        // If the window system refused the focus, the check below would say nothing about the
        // drawing, so the test stops here.
        ASSERT_TRUE(list->hasFocus()) << id;
        EXPECT_TRUE(edgeHasMark()) << id;
    }
    editor.hide();
}

}  // namespace
}  // namespace novek
