/*
 * Checks what the main dialog shows and does, on an application object with its own temporary
 * files and a fixed day. A test starts the fixture, adds its events, entries or settings, and then
 * builds the dialog, so the expected texts follow from the state at that moment. The dialog holds
 * its texts in CP1252, so those with umlauts are converted to UTF-8 before they are compared. Most
 * tests need no running event loop; the one that changes the language opens the real setup dialog
 * and steers it with timers.
 */
#include "dialogs/main_dialog.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QTimer>

#include "app/localize.hpp"
#include "dialog_fixture.hpp"
#include "dialogs/setup_dialog.hpp"
#include "platform/cp1252_validator.hpp"
#include "platform/tab_list_delegate.hpp"
#include "support/localized_texts.hpp"
#include "text/str_to_num.hpp"

namespace novek {
namespace {

using testing::DialogFixture;
using testing::Lines;
using testing::ScriptedPrompter;

// The expected headers follow from this date: it is day 31 + 29 + 15 = 75 of a leap year, and as 1
// January 2024 was a Monday, it falls in week 11.
const TodayDate kFriday = TodayDate::FromDate(2024, 3, 15);

TEST(MainDialog, HeaderRemindersAndToDos) {
    DialogFixture f;
    f.Start(kFriday);
    f.AddEvent(15, 3, "Geburtstag Jörg");
    f.AddEvent(17, 3, "Zahnarzt");
    f.AddToDo("brot");
    f.AddToDo("Äpfel");
    f.AddToDo("Apfelsaft");
    ScriptedPrompter prompter;
    TTermineDialog d(*f.app, prompter);
    EXPECT_EQ(d.windowTitle().toStdString(), "Was liegt an?");
    EXPECT_EQ(Cp1252ToUtf8(d.ControlText(TTermineDialog::kTitleText)), "Freitag 15.3.2024 ");
    EXPECT_EQ(d.ControlText(TTermineDialog::kWeekText), "KW11");
    EXPECT_EQ(d.ControlText(TTermineDialog::kDayOfYearText), "#75,SJ");
    EXPECT_EQ(Cp1252ToUtf8(d.ControlText(TTermineDialog::kSummaryText)),
              "Termine der nächsten 7 Tage.");
    // The tabs separate the three columns of a line: date, how near it is, and description. The
    // second event is two days ahead and so within the seven days of the summary.
    EXPECT_EQ(Lines(d, TTermineDialog::kReminderList),
              (std::vector<std::string>{"15.03.   Fr\t*HEUTE*\tGeburtstag Jörg",
                                        "17.03.   So\tÜberm.\tZahnarzt"}));
    ASSERT_EQ(d.Reminders().size(), 2u);
    // The list box sorts as a person expects, not by byte value.
    EXPECT_EQ(Lines(d, TTermineDialog::kToDoList),
              (std::vector<std::string>{"Äpfel", "Apfelsaft", "brot"}));
}

// The reminder list's columns hold every label of the language and the widest
// date: the descriptions start at one place whatever is due, in every
// language and in the fonts a desktop offers. The words come from the
// catalogue, each as a reminder keeps it (at most ten characters).
TEST(MainDialog, ColumnsHoldTheWidestWordOfTheLanguage) {
    const QFont saved = QApplication::font();
    const struct {
        const char* Family;
        int Points;
    } fonts[] = {{"DejaVu Sans", 9}, {"DejaVu Sans", 10}, {"Liberation Sans", 10}};
    for (const auto& font : fonts) {
        QApplication::setFont(QFont(QString::fromLatin1(font.Family), font.Points));
        for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
            std::vector<std::string> words;
            for (const std::uint16_t id : {1004, 1005, 1006, 1024, 1025}) {
                words.push_back(LoadText(language, id, 10));
            }
            for (int n = 3; n <= 999; ++n) {
                // The number is put in first and the result cut afterwards, since a text within
                // ten characters can grow past them once it holds a number of three digits.
                words.push_back(FormatInt(LoadText(language, 1007, 10), n).substr(0, 10));
                if (n <= 31) {
                    words.push_back(FormatInt(LoadText(language, 1026, 10), n).substr(0, 10));
                }
            }
            // Takes the description's start from three lines: two from the dialog with an event
            // today, one from the dialog without it.
            std::vector<int> descriptionX;
            for (const bool withToday : {true, false}) {
                DialogFixture f;
                f.Start(kFriday);
                // Set before the dialog is built, so that its columns are laid out for this
                // language from the start.
                f.ChangeSetup([&](TSetupTransfer& s) { s.Language = language; });
                if (withToday) {
                    f.AddEvent(15, 3, "heute");
                }
                // Five days after the fixed day, so it is due within the default lead time in both
                // rounds.
                f.AddEvent(20, 3, "in fünf Tagen");
                ScriptedPrompter prompter;
                TTermineDialog d(*f.app, prompter);
                auto* list = qobject_cast<QListView*>(d.Control(TTermineDialog::kReminderList));
                ASSERT_NE(list, nullptr);
                auto* delegate = qobject_cast<TabListDelegate*>(list->itemDelegate());
                ASSERT_NE(delegate, nullptr);
                const QFontMetrics fm = list->fontMetrics();
                const std::string where = std::string(font.Family) + " " +
                                          std::to_string(font.Points) + "pt, language " +
                                          std::to_string(language);
                for (int i = 0; i < d.ListCount(TTermineDialog::kReminderList); ++i) {
                    const QString line = FromCp1252(d.ListText(TTermineDialog::kReminderList, i));
                    const std::vector<int> x = delegate->ColumnX(line, fm);
                    // Two tabs make three columns: x[1] is where the second column starts and x[2]
                    // where the description does.
                    ASSERT_EQ(x.size(), 3u) << where;
                    descriptionX.push_back(x[2]);
                    for (const std::string& word : words) {
                        // Strictly less: a word that ended exactly where the description starts
                        // would run into it.
                        EXPECT_LT(x[1] + fm.horizontalAdvance(FromCp1252(word)), x[2])
                            << where << ": \"" << Cp1252ToUtf8(word) << "\"";
                    }
                    // Samples of the date column's forms: a single day with its weekday, and
                    // ranges in both orders of day and month.
                    for (const char* date : {"28.08.   Mi", "29.08.-30.09.", "08/28-09/30"}) {
                        EXPECT_LT(fm.horizontalAdvance(QString::fromLatin1(date)), x[1])
                            << where << ": " << date;
                    }
                }
            }
            // Makes sure that every expected line was really there; a missing reminder would
            // otherwise leave the comparisons below without their values.
            ASSERT_EQ(descriptionX.size(), 3u);
            EXPECT_EQ(descriptionX[0], descriptionX[1]) << font.Family << " " << language;
            EXPECT_EQ(descriptionX[0], descriptionX[2]) << font.Family << " " << language;
        }
    }
    QApplication::setFont(saved);
}

TEST(MainDialog, EmptyListsShowTheirPlaceholders) {
    DialogFixture f;
    f.Start(kFriday);
    ScriptedPrompter prompter;
    TTermineDialog d(*f.app, prompter);
    EXPECT_EQ(Lines(d, TTermineDialog::kReminderList),
              std::vector<std::string>{"Es liegt nichts an."});
    // The placeholder is a line of the list box but not a reminder, so a row number may not be
    // taken as an index into Reminders() without a check.
    EXPECT_TRUE(d.Reminders().empty());
    EXPECT_EQ(Lines(d, TTermineDialog::kToDoList), std::vector<std::string>{"ToDo-Liste leer."});
}

TEST(MainDialog, RollingToDoList) {
    struct Case {
        const char* name;
        int entries;
        bool rolling;
        bool selected;
        // The top line expected after each tick; the length of this list also sets how many ticks
        // are run.
        std::vector<int> tops;
    };
    const Case cases[] = {
        {"five entries", 5, true, false, {1, 1, 0, 0, 1, 1, 0, 0}},
        {"six entries", 6, true, false, {1, 2, 2, 1, 0, 0, 1}},
        {"four entries", 4, true, false, {0, 0, 0}},
        {"empty list", 0, true, false, {0, 0, 0}},
        {"rolling off", 6, false, false, {0, 0, 0}},
        {"a line selected", 6, true, true, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        DialogFixture f;
        f.Start(kFriday);
        for (int i = 0; i < c.entries; ++i) {
            f.AddToDo(("Eintrag " + std::to_string(i)).c_str());
        }
        f.ChangeSetup([&](TSetupTransfer& s) { s.RollingToDo = c.rolling; });
        ScriptedPrompter prompter;
        TTermineDialog d(*f.app, prompter);
        if (c.selected) {
            // A selected line must hold the list still, so that it does not roll away from under
            // the user.
            d.ListSetSelection(TTermineDialog::kToDoList, 2);
        }
        std::vector<int> tops;
        for (std::size_t i = 0; i < c.tops.size(); ++i) {
            // Called directly while no event loop runs, so the steps do not depend on real time.
            d.TimerTick();
            tops.push_back(d.TopIndex());
        }
        EXPECT_EQ(tops, c.tops) << c.name;
    }
}

TEST(MainDialog, OkRemembersThePosition) {
    DialogFixture f;
    f.Start(kFriday);
    ScriptedPrompter prompter;
    TTermineDialog d(*f.app, prompter);
    d.show();
    d.MoveTo(120, 80);
    d.accept();
    // Compared with the frame's actual position and not with 120 and 80, because a window manager
    // may place the window elsewhere. The default of -1 stands for a setting that was not written.
    EXPECT_EQ(f.app->Settings().ReadIntSetting(kDeutsch, kFensterX, -1), d.FrameRect().left());
    EXPECT_EQ(f.app->Settings().ReadIntSetting(kDeutsch, kFensterY, -1), d.FrameRect().top());
}

TEST(MainDialog, ChangeOfLanguageInTheSetupRelabelsEverything) {
    DialogFixture f;
    f.Start(kFriday);
    f.AddEvent(16, 3, "Geburtstag");
    ScriptedPrompter prompter;
    TTermineDialog d(*f.app, prompter);
    // The setup opens modally from button 703: choose English and press OK.
    bool sawSetup = false;
    QTimer driver;
    // While the setup is open, click() below does not return, but the setup's own event loop still
    // delivers timers. So this one looks every 20 ms for a modal setup dialog and answers it; the
    // cast gives null for any other window or none.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* setup = qobject_cast<TSetupDialog*>(QApplication::activeModalWidget())) {
            sawSetup = true;
            setup->ListSetSelection(TSetupDialog::kLanguageList, kEnglish);
            setup->accept();
        }
    });
    driver.start(20);
    d.show();
    QEventLoop loop;
    // Posted through the timer so that the click happens inside loop.exec(); quitting a loop that
    // has not started yet would have no effect.
    QTimer::singleShot(0, &d, [&] {
        if (auto* button =
                qobject_cast<QAbstractButton*>(d.Control(TTermineDialog::kSetupButton))) {
            button->click();  // returns once the setup has closed
        }
        loop.quit();
    });
    // Ends the test after ten seconds if something hangs. Another modal window is closed first,
    // because click() cannot return while it is open. With loop as its context, the timer is
    // dropped when the loop is destroyed and never touches variables that are gone.
    QTimer::singleShot(10000, &loop, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w != nullptr && w != &d) {
            w->close();
        }
        loop.quit();
    });
    loop.exec();
    driver.stop();
    // Stops here if the setup never appeared, as all the checks below rest on the change made in
    // it.
    ASSERT_TRUE(sawSetup);
    EXPECT_EQ(f.app->Setup().Language, kEnglish);
    fixture::ExpectLabelled(d, TTermineDialog::kLocalizationBlock, kEnglish);
    EXPECT_EQ(d.ControlText(TTermineDialog::kTitleText), "Friday 15.3.2024 ");
    EXPECT_EQ(d.ControlText(TTermineDialog::kWeekText), "Wk11");
    EXPECT_EQ(d.ControlText(TTermineDialog::kDayOfYearText), "#75,ly");
    EXPECT_EQ(d.ControlText(TTermineDialog::kSummaryText), "Reminders for the next 7 days.");
    EXPECT_EQ(Lines(d, TTermineDialog::kReminderList),
              std::vector<std::string>{"16.03.   Sa\tTomorr.\tGeburtstag"});
    EXPECT_EQ(Lines(d, TTermineDialog::kToDoList), std::vector<std::string>{"Nothing ToDo."});
    // The settings moved to the English key names, and the calendar was saved
    // before the setup opened.
    EXPECT_EQ(ReadLanguageSetting(f.app->Settings()), kEnglish);
    // The fixture wrote this file with no events, so finding one in it proves that the calendar
    // was saved after AddEvent.
    TTerminDatei saved;
    ASSERT_EQ(saved.LoadFile(f.Path("kalender.kal"), kFriday, kDeutsch).Status, IoStatus::Ok);
    EXPECT_EQ(saved.Events.Count(), 1);
    d.reject();
    // No window may be left open once the dialog is dismissed, neither the setup nor a message.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

}  // namespace
}  // namespace novek
