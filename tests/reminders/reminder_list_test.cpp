/*
 * Checks how calendar events turn into reminder lines: which events show on a given day, in what
 * order, and with what date and label. Most tests build a list from short rows, pass it through
 * BuildReminders and ReminderLines with the help of Lines, and compare the text in UTF-8. Others
 * call MakeReminder, EffectiveBackDays or HeaderSentence directly to pin down one stage. Today's
 * date is passed in as a fixed value each time, so the expected offsets can be counted by hand.
 * The last test joins the stages: filtering a list with IsDue first must leave the finished lines
 * unchanged.
 */
#include "reminders/reminder_list.hpp"

#include <gtest/gtest.h>

#include "support/event_rows.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

using fixture::EventRow;
using fixture::MakeList;

// "date<TAB>label" of every line, in UTF-8, without the descriptions.
std::vector<std::string> Lines(const std::vector<EventRow>& rows, const TodayDate& today,
                               const ReminderSettings& settings) {
    const TTerminListe list = MakeList(rows);
    std::vector<std::string> out;
    for (const auto& line :
         ReminderLines(BuildReminders(list, today, settings), settings.Language)) {
        std::string utf8 = Cp1252ToUtf8(line);
        // A row without a description still ends in the tab that would precede it. Removing that
        // one tab keeps the expected strings short; the "Es liegt nichts an." line has no tab and
        // passes through as it is.
        if (utf8.size() > 0 && utf8.back() == '\t') {
            utf8.pop_back();
        }
        out.push_back(utf8);
    }
    return out;
}

// In the flag string the first character switches on the widening of the back window over free
// days, and the other seven mark free weekdays. The default therefore has the weekend marked but
// the widening off, so tests that don't pass flags see exactly the back days they ask for.
ReminderSettings Settings(int lead, int back, bool us = false, const char* holidays = "01000001") {
    ReminderSettings s;
    s.LeadDays = static_cast<std::int16_t>(lead);
    s.BackDays = static_cast<std::int16_t>(back);
    s.UsDate = us;
    s.SetHolidayFlags(holidays);
    return s;
}

class ReminderListTest : public ::testing::Test {
protected:
    // The weekday matters: the expected two-letter day names and the weekend cases are counted
    // from this Friday.
    const TodayDate march15 = TodayDate::FromDate(2024, 3, 15);  // a Friday
};

TEST_F(ReminderListTest, SingleEventsAroundFriday15March2024) {
    struct Case {
        // Fields in order: day, month, year ("jedes" for every year), duration in days, the
        // event's own lead time, holiday flag, description. Trailing fields may be left out; a
        // bare day and month acts as a one-day event in every year.
        EventRow event;
        int back;
        const char* line;  // nullptr: no reminder
    };
    // With a lead of 7, 22 March is 7 days off and shows, while 23 March is 8 off and needs its
    // own lead of 10. An event lead replaces the setting: 10 April is 26 days away, so 30 shows it
    // and 20 does not. Ranges count their first day, so 1 February plus 60 days ends on 31 March.
    // A range that is over is measured from its last day: 12 to 14 March counts as yesterday.
    const Case cases[] = {
        {{15, 3}, 0, "15.03.   Fr\t*HEUTE*"},
        {{16, 3}, 0, "16.03.   Sa\tMorgen"},
        {{17, 3}, 0, "17.03.   So\tÜberm."},
        {{22, 3}, 0, "22.03.   Fr\tin 7 T."},
        {{23, 3}, 0, nullptr},
        {{23, 3, "jedes", "1", "10"}, 0, "23.03.   Sa\tin 8 T."},
        {{14, 3}, 0, nullptr},
        {{14, 3}, 5, "14.03.   Do\tGestern"},
        {{13, 3}, 5, "13.03.   Mi\tVorg."},
        {{10, 3}, 5, "10.03.   So\tvor 5 T."},
        {{10, 3, "jedes", "7"}, 0, "10.03.-16.03.\t*HEUTE*"},
        {{1, 2, "jedes", "60"}, 0, "01.02.-31.03.\t*HEUTE*"},
        {{12, 3, "2024", "3"}, 0, nullptr},
        {{12, 3, "2024", "3"}, 5, "12.03.-14.03.\tGestern"},
        {{12, 3, "2023", "3"}, 5, nullptr},
        {{10, 4, "jedes", "1", "30"}, 0, "10.04.   Mi\tin 26 T."},
        {{10, 4, "jedes", "1", "20"}, 0, nullptr},
        {{13, 2}, 31, "13.02.   Di\tvor 31 T."},
        {{14, 2}, 31, "14.02.   Mi\tvor 30 T."},
        // A duration of 0 never runs, and its offset is one day further back.
        {{14, 3, "jedes", "0"}, 5, "14.03.   Mi\tVorg."},
        {{15, 3, "jedes", ""}, 0, "15.03.   Fr\t*HEUTE*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.event.Day << "." << c.event.Month << " back " << c.back);
        const auto lines = Lines({c.event}, march15, Settings(7, c.back));
        // Even a case without a reminder gives one line, the "nothing due" text. The assertion
        // stops the test before lines[0] could be read from an empty vector.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line ? c.line : "Es liegt nichts an.")
            << c.event.Day << "." << c.event.Month << " back " << c.back;
    }
}

// Sorting goes by Offset first and EveOffset second, both ascending, so past events lead, running
// ones follow and future ones close the list.
TEST_F(ReminderListTest, OrdersByOffsetThenEveOffset) {
    const std::vector<EventRow> events = {
        {12, 3, "2024", "3"},  {14, 3}, {1, 2, "jedes", "60"},
        {10, 3, "jedes", "7"}, {15, 3}, {16, 3},
    };
    EXPECT_EQ(Lines(events, march15, Settings(7, 5)),
              (std::vector<std::string>{"12.03.-14.03.\tGestern", "14.03.   Do\tGestern",
                                        "01.02.-31.03.\t*HEUTE*", "10.03.-16.03.\t*HEUTE*",
                                        "15.03.   Fr\t*HEUTE*", "16.03.   Sa\tMorgen"}));
    const TTerminListe list = MakeList(events);
    const auto reminders = BuildReminders(list, march15, Settings(7, 5));
    // Offset is 0 while an event runs, otherwise the distance to its last day if past or its first
    // day if ahead. EveOffset is the distance to the day before the start. For 12 to 14 March,
    // seen from the 15th, that gives -1 and -4; for 1 February it gives 0 and -44.
    std::vector<std::pair<int, int>> keys;
    for (const auto& r : reminders) {
        keys.emplace_back(r->Offset, r->EveOffset);
    }
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{
                        {-1, -4}, {-1, -2}, {0, -44}, {0, -6}, {0, -1}, {1, 0}}));
}

TEST_F(ReminderListTest, CompleteTiesListTheLaterEventFirst) {
    // Insertion order puts "b" before "a" in the event list (newest first),
    // so among equal reminders "a", the later one in the list, comes first.
    const TTerminListe list = MakeList({{16, 3, "jedes", "1", "", false, "a"},
                                        {16, 3, "jedes", "1", "", false, "b"},
                                        {15, 3, "jedes", "1", "", false, "today"}});
    // "a" and "b" share Offset 1 and EveOffset 0, so neither sort key can separate them and the
    // list position decides. "today" has Offset 0 and comes before both, although it was given
    // last.
    const auto reminders = BuildReminders(list, march15, Settings(7, 0));
    ASSERT_EQ(reminders.size(), 3u);
    EXPECT_EQ(reminders[0]->Event->Description.Text(), "today");
    EXPECT_EQ(reminders[1]->Event->Description.Text(), "a");
    EXPECT_EQ(reminders[2]->Event->Description.Text(), "b");
}

// The flag changes the date part alone: month first, with a slash and no closing dot. Weekday and
// label stay German because the language is a separate setting.
TEST_F(ReminderListTest, UsDateFlag) {
    EXPECT_EQ(Lines({{15, 3}}, march15, Settings(7, 0, true))[0], "03/15   Fr\t*HEUTE*");
    EXPECT_EQ(Lines({{10, 3, "jedes", "7"}}, march15, Settings(7, 0, true))[0],
              "03/10-03/16\t*HEUTE*");
}

TEST_F(ReminderListTest, AcrossTheYearEnd) {
    struct Case {
        TodayDate today;
        int lead;
        EventRow event;
        const char* line;
    };
    // A yearly event must be matched with the right year: seen from 30 December, 2 January is 3
    // days ahead, and a range begun on 30 December still runs on 2 January. The fixed year 2026
    // lies 381 days ahead, beyond even a lead of 365. In the last case 10 January passed 10 days
    // ago; its next occurrence is 356 days away and within the lead, yet nothing is shown.
    const Case cases[] = {
        {TodayDate::FromDate(2024, 12, 30), 7, {2, 1}, "02.01.   Do\tin 3 T."},
        {TodayDate::FromDate(2024, 12, 31), 7, {30, 12, "jedes", "5"}, "30.12.-03.01.\t*HEUTE*"},
        {TodayDate::FromDate(2024, 12, 20), 30, {5, 1, "2025"}, "05.01.   So\tin 16 T."},
        {TodayDate::FromDate(2024, 12, 20), 30, {5, 1, "2026", "1", "365"}, nullptr},
        {TodayDate::FromDate(2025, 1, 2), 7, {30, 12, "2024", "5"}, "30.12.-03.01.\t*HEUTE*"},
        {TodayDate::FromDate(2025, 1, 2), 7, {31, 12, "2024"}, nullptr},
        {TodayDate::FromDate(2024, 1, 20), 365, {10, 1}, nullptr},
    };
    for (const auto& c : cases) {
        const auto lines = Lines({c.event}, c.today, Settings(c.lead, 0));
        EXPECT_EQ(lines[0], c.line ? c.line : "Es liegt nichts an.")
            << c.today.Year << "-" << c.today.Month << "-" << c.today.Day;
    }
    // A day that passed less than 31 days ago is shown as past, never as next year's.
    EXPECT_EQ(Lines({{10, 1}}, TodayDate::FromDate(2024, 1, 20), Settings(365, 10))[0],
              "10.01.   Mi\tvor 10 T.");
    // 31 days and more: next year's occurrence.
    EXPECT_EQ(Lines({{10, 1}}, TodayDate::FromDate(2024, 2, 11), Settings(365, 0))[0],
              "10.01.   Fr\tin 334 T.");
}

// The setting allows no back days here, so any past line comes from the widening. It lets events
// that fell on free days still appear on the next working day.
TEST_F(ReminderListTest, BackWindowWidensOverFreeDays) {
    const TodayDate april2 = TodayDate::FromDate(2024, 4, 2);  // Tuesday after Easter
    const std::vector<EventRow> easter = {
        {28, 3}, {29, 3, "jedes", "1", "", true}, {30, 3}, {31, 3}, {1, 4, "jedes", "1", "", true},
    };
    // Going back from 2 April, Easter Monday, the weekend and Good Friday are free without a gap.
    // A holiday also brings in the day before it, which is why Thursday 28 March appears at 5
    // days.
    EXPECT_EQ(Lines(easter, april2, Settings(7, 0, false, "11000001")),
              (std::vector<std::string>{"28.03.   Do\tvor 5 T.", "29.03.   Fr\tvor 4 T.",
                                        "30.03.   Sa\tvor 3 T.", "31.03.   So\tVorg.",
                                        "01.04.   Mo\tGestern"}));
    EXPECT_EQ(Lines(easter, april2, Settings(7, 0, false, "01000001")),
              (std::vector<std::string>{"Es liegt nichts an."}));

    // A plain weekend has no such extra day, so Friday the 15th stays out when seen from Monday.
    const std::vector<EventRow> weekend = {{15, 3}, {16, 3}, {17, 3}};
    EXPECT_EQ(Lines(weekend, TodayDate::FromDate(2024, 3, 18), Settings(7, 0, false, "11000001")),
              (std::vector<std::string>{"16.03.   Sa\tVorg.", "17.03.   So\tGestern"}));
    // From Tuesday, the one back day covers Monday and reaches the weekend, which then joins the
    // window.
    EXPECT_EQ(Lines(weekend, TodayDate::FromDate(2024, 3, 19), Settings(7, 1, false, "11000001")),
              (std::vector<std::string>{"16.03.   Sa\tvor 3 T.", "17.03.   So\tVorg."}));
}

TEST_F(ReminderListTest, EffectiveBackDays) {
    struct Case {
        const char* name;
        TodayDate today;
        std::vector<EventRow> events;
        int back;
        const char* flags;
        int expected;
    };
    const std::vector<EventRow> easter = {{29, 3, "jedes", "1", "", true},
                                          {1, 4, "jedes", "1", "", true}};
    // Worked through for 2 April: the holiday on 1 April covers days 1 and 2 back, Saturday is day
    // 3, and the holiday on 29 March covers days 4 and 5. Without free weekdays the chain breaks
    // at Saturday, leaving 2. If every day is free the widening stops at 31, but a larger back
    // setting such as 500 is kept.
    const Case cases[] = {
        {"extension off", TodayDate::FromDate(2024, 4, 2), easter, 0, "01000001", 0},
        {"holidays and weekend", TodayDate::FromDate(2024, 4, 2), easter, 0, "11000001", 5},
        {"no free weekdays", TodayDate::FromDate(2024, 4, 2), easter, 0, "10000000", 2},
        {"monday after a weekend", TodayDate::FromDate(2024, 3, 18), {{18, 3}}, 0, "11000001", 2},
        {"back days join the weekend",
         TodayDate::FromDate(2024, 3, 19),
         {{19, 3}},
         1,
         "11000001",
         3},
        {"a larger setting wins", TodayDate::FromDate(2024, 3, 18), {{18, 3}}, 9, "11000001", 9},
        {"every day free", TodayDate::FromDate(2024, 3, 18), {{18, 3}}, 0, "11111111", 31},
        {"back days beyond the table",
         TodayDate::FromDate(2024, 3, 18),
         {{18, 3}},
         500,
         "11000001",
         500},
    };
    for (const auto& c : cases) {
        const TTerminListe list = MakeList(c.events);
        const auto s = Settings(7, c.back, false, c.flags);
        ReminderCollection all;
        list.ForEach([&](const TTermin& t) {
            // MakeReminder returns null for events that give no reminder. It must still return
            // past holidays when the back setting is 0, because EffectiveBackDays finds the
            // holidays in this collection; without them the Easter case could not reach 5.
            if (auto r = MakeReminder(t, c.today, s)) {
                all.push_back(std::move(r));
            }
        });
        EXPECT_EQ(EffectiveBackDays(all, c.today, s), c.expected) << c.name;
    }
}

// Leads of 0, 1 and 2 days have their own German wording, and 10 shows the general form with the
// number. Sentences with umlauts are converted first because the catalogue text is in CP1252;
// plain ASCII ones compare equal either way.
TEST_F(ReminderListTest, HeaderSentences) {
    EXPECT_EQ(HeaderSentence(0, kDeutsch), "Termine von Heute.");
    EXPECT_EQ(HeaderSentence(1, kDeutsch), "Termine von Heute und Morgen.");
    EXPECT_EQ(Cp1252ToUtf8(HeaderSentence(2, kDeutsch)), "Termine bis Übermorgen.");
    EXPECT_EQ(Cp1252ToUtf8(HeaderSentence(10, kDeutsch)), "Termine der nächsten 10 Tage.");
    EXPECT_EQ(HeaderSentence(365, kEnglish), "Reminders for the next 365 days.");
}

TEST_F(ReminderListTest, EnglishLabels) {
    const std::vector<EventRow> events = {{10, 3}, {13, 3}, {14, 3}, {15, 3},
                                          {16, 3}, {17, 3}, {20, 3}};
    // English has no special word for two days away, so 13 and 17 March fall back to the counted
    // form where German has "Vorg." and "Überm.". The date keeps its day-first form, since UsDate
    // is still off.
    ReminderSettings english = Settings(7, 5);
    english.Language = kEnglish;
    EXPECT_EQ(Lines(events, march15, english),
              (std::vector<std::string>{"10.03.   Su\t5 d. ago", "13.03.   We\t2 d. ago",
                                        "14.03.   Th\tYesterd.", "15.03.   Fr\t*Today*",
                                        "16.03.   Sa\tTomorr.", "17.03.   Su\tin 2 d.",
                                        "20.03.   We\tin 5 d."}));
}

// The "nothing due" text is added when the lines are made, not as a reminder: the collection stays
// empty while both output forms hold one entry.
TEST_F(ReminderListTest, EmptyListGivesTheSingleLine) {
    const TTerminListe empty;
    const auto reminders = BuildReminders(empty, march15, Settings(7, 0));
    EXPECT_TRUE(reminders.empty());
    EXPECT_EQ(ReminderLines(reminders, kDeutsch),
              (std::vector<std::string>{"Es liegt nichts an."}));
    const LineBlock block = ReminderLineBlock(reminders, kDeutsch);
    ASSERT_EQ(block.Count(), 1u);
    EXPECT_EQ(block.Line(0), "Es liegt nichts an.");
}

TEST_F(ReminderListTest, LinesCarryTheDescription) {
    const TTerminListe list = MakeList({{15, 3, "jedes", "1", "", false, "Geburtstag"},
                                        {16, 3, "jedes", "1", "", false, "Namenstag"}});
    const auto reminders = BuildReminders(list, march15, Settings(7, 0));
    const std::vector<std::string> expected = {"15.03.   Fr\t*HEUTE*\tGeburtstag",
                                               "16.03.   Sa\tMorgen\tNamenstag"};
    EXPECT_EQ(ReminderLines(reminders, kDeutsch), expected);
    // The list box's buffer holds the same lines.
    const LineBlock block = ReminderLineBlock(reminders, kDeutsch);
    // Equal counts are required before the loop, so Line(i) is not asked for an entry past the end
    // of the block.
    ASSERT_EQ(block.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(block.Line(i), expected[i]) << i;
    }
}

// IsDue lets a reader keep only the events that can give a line; it must say
// yes exactly where MakeReminder makes a reminder, and the list built from
// the kept events must equal the list built from all of them.
TEST_F(ReminderListTest, IsDueAgreesWithMakeReminder) {
    // Gives 132 rows: 12 months with 11 days each. The cycle lengths differ, so years, durations,
    // leads and holiday flags meet in many combinations. Day 31 is used in the short months too,
    // which puts dates such as 31 February through both functions.
    std::vector<EventRow> rows;
    const char* years[] = {"jedes", "2023", "2024", "2025", "2026", ""};
    const char* durations[] = {"1", "0", "3", "14", "60"};
    const char* leads[] = {"", "10", "40"};
    int i = 0;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 31; day += 3) {
            rows.push_back({day, month, years[i % 6], durations[i % 5], leads[i % 3], i % 4 == 0});
            ++i;
        }
    }
    const TTerminListe all = MakeList(rows);
    // Leap day, the last and first day of a year, and an ordinary day: the places where matching
    // an event to a year is most likely to differ.
    const TodayDate days[] = {TodayDate::FromDate(2024, 2, 29), TodayDate::FromDate(2024, 12, 31),
                              TodayDate::FromDate(2025, 1, 1), TodayDate::FromDate(2024, 3, 15)};
    for (const TodayDate& today : days) {
        for (const ReminderSettings& settings :
             {Settings(7, 0), Settings(0, 31, true, "11000001"), Settings(365, 5, false, "1")}) {
            SCOPED_TRACE(testing::Message() << today.Year << "-" << today.Month << "-" << today.Day
                                            << " ahead " << settings.LeadDays);
            TTerminListe kept;
            int due = 0;
            all.ForEach([&](const TTermin& e) {
                const bool made = MakeReminder(e, today, settings) != nullptr;
                EXPECT_EQ(IsDue(e, today, settings), made);
                if (made) {
                    ++due;
                    // The new list takes ownership of a copy, as the original still belongs to the
                    // full list. Appending in visiting order matters because complete ties are
                    // settled by list position.
                    kept.Append(std::make_unique<TTermin>(e));
                }
            });
            // Guards against an empty proof: if no event or every event were due, the comparison
            // below would say little about the filter.
            EXPECT_GT(due, 0);
            EXPECT_LT(due, all.Count());
            std::vector<std::string> fromAll;
            std::vector<std::string> fromKept;
            for (const auto& line : ReminderLines(BuildReminders(all, today, settings), kDeutsch)) {
                fromAll.push_back(line);
            }
            for (const auto& line :
                 ReminderLines(BuildReminders(kept, today, settings), kDeutsch)) {
                fromKept.push_back(line);
            }
            // Also covers the widening, which depends on past holidays: if IsDue dropped one that
            // the window needs, the two lists could differ even though each remaining event was
            // judged correctly.
            EXPECT_EQ(fromKept, fromAll);
        }
    }
}

}  // namespace
}  // namespace novek
