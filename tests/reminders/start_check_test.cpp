/*
 * Tests the check made when the program starts: a question when the last run seems too long ago,
 * and the removal of one-time events that ended long enough ago. The two parts are first tested on
 * their own, then together through CheckStartDate, where the question comes first and a No ends
 * the check before the purge. Event builds list entries from calendar values, and ScriptedPrompter
 * plays the user. Apart from the boundary test, the tests share one fixed today, so their expected
 * day counts depend on it.
 */
#include "reminders/start_check.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "text/catalogue.hpp"

namespace novek {
namespace {

// Ask keeps a copy of the message and gives the same answer each time, so a test can look
// afterwards at how often it was asked as well as at what the answer led to.
class ScriptedPrompter : public Prompter {
public:
    explicit ScriptedPrompter(int answer) : answer_(answer) {}
    int Ask(const UserMessage& message) override {
        asked.push_back(message);
        return answer_;
    }
    std::vector<UserMessage> asked;

private:
    int answer_;
};

// Takes day and month as on a calendar, from 1, and stores them from 0: 10 February becomes
// DayIndex 9 and MonthIndex 1. Year and duration stay text, because entries such as "jedes" or an
// empty year must be testable too.
std::unique_ptr<TTermin> Event(int day, int month, const char* year, const char* duration,
                               const char* description) {
    auto t = std::make_unique<TTermin>(kDeutsch);
    t->DayIndex = static_cast<std::int16_t>(day - 1);
    t->MonthIndex = static_cast<std::int16_t>(month - 1);
    t->YearText.Set(year);
    t->DurationText.Set(duration);
    t->Description.Set(description);
    return t;
}

// 2024 is a leap year, so 31 + 29 + 15 = 75.
const TodayDate kMarch15 = TodayDate::FromDate(2024, 3, 15);  // day 75

// The limit is strict: day 47 is 28 days back and passes, day 46 is 29 and asks. A last run later
// in the year than today counts as last year's, with 365 added even though 2024 has 366 days: 75 -
// 300 + 365 = 140.
TEST(StartDateQuestion, AsksAfterMoreThan28Days) {
    struct Case {
        int lastRunDay;
        int diff;  // 0: no question
    };
    const Case cases[] = {{75, 0}, {47, 0}, {46, 29}, {300, 140}, {76, 364}, {69, 0}, {-5, 80}};
    for (const auto& c : cases) {
        const auto q =
            StartDateQuestion(kMarch15, static_cast<std::int16_t>(c.lastRunDay), false, kDeutsch);
        EXPECT_EQ(q.has_value(), c.diff != 0) << c.lastRunDay;
        // The text is read only when there is a question, so a failed expectation above does not
        // lead to reading an empty optional.
        if (q && c.diff != 0) {
            EXPECT_NE(q->Text.find("vor ca. " + std::to_string(c.diff) + " Tagen"),
                      std::string::npos)
                << q->Text;
        }
    }
}

TEST(StartDateQuestion, Wording) {
    const auto q = StartDateQuestion(kMarch15, 40, false, kDeutsch);
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->Text,
              "Ist es richtig, daß Sie dieses Programm zuletzt vor ca. 35 Tagen gestartet "
              "haben?Evtl. stimmt Ihr Systemdatum  15.3.2024  nicht. Fortfahren?");
    EXPECT_EQ(q->Caption, "Nanu?");
    EXPECT_EQ(q->Flags, kMbYesNo);
    const auto us = StartDateQuestion(kMarch15, 40, true, kDeutsch);
    EXPECT_NE(us->Text.find(" 3/15/2024 "), std::string::npos);
}

TEST(PurgeExpired, RemovesOneTimeEventsEndedMoreThan31DaysAgo) {
    struct Case {
        int day, month;
        const char* year;
        const char* duration;
        bool purged;
    };
    // The last day of an event is its start plus duration minus one. 10.2. is day 41, 34 days
    // back, and goes; 13.2. is day 44, exactly 31 back, and stays. 50 days from 31.12.2023 end on
    // day 49 of 2024, 26 back. Years that are not a positive number never expire.
    const Case cases[] = {
        {10, 2, "2024", "1", true},    {13, 2, "2024", "1", false}, {20, 12, "2023", "1", true},
        {31, 12, "2023", "50", false}, {1, 1, "2022", "1", true},   {1, 1, "2025", "1", false},
        {1, 1, "jedes", "1", false},   {1, 1, "", "1", false},      {1, 1, "0", "1", false},
        {1, 1, "-2000", "1", false},   {13, 2, "2024", "0", true},  // no duration ends a day early
    };
    TTerminListe list;
    for (const auto& c : cases) {
        list.Insert(Event(c.day, c.month, c.year, c.duration, "x"));
    }
    // The expected order is read from the list itself before the purge, so the test does not
    // depend on where Insert puts an event. Duration is part of the match because two cases share
    // the date 13.2.2024 and differ only in it.
    std::vector<std::string> expectKept;
    list.ForEach([&](const TTermin& t) {
        for (const auto& c : cases) {
            if (t.DayIndex == c.day - 1 && t.MonthIndex == c.month - 1 &&
                t.YearText.Text() == c.year && t.DurationText.Text() == c.duration && !c.purged) {
                expectKept.push_back(std::string(t.YearText.Text()) + "/" +
                                     std::to_string(t.MonthIndex + 1) + "/" +
                                     std::to_string(t.DayIndex + 1));
            }
        }
    });
    int expectRemoved = 0;
    for (const auto& c : cases) {
        expectRemoved += c.purged ? 1 : 0;
    }
    EXPECT_EQ(PurgeExpired(list, kMarch15), expectRemoved);
    std::vector<std::string> kept;
    list.ForEach([&](const TTermin& t) {
        kept.push_back(std::string(t.YearText.Text()) + "/" + std::to_string(t.MonthIndex + 1) +
                       "/" + std::to_string(t.DayIndex + 1));
    });
    EXPECT_EQ(kept, expectKept);
}

// Each event is purged on its 32nd day after the end and not one day before. 13.2. is day 44, so
// 16 March, day 76, is the first; the 50-day event ends on day 49, so it is 21 March, day 81.
TEST(PurgeExpired, BoundaryMovesWithToday) {
    struct Case {
        int day, month;
        const char* year;
        const char* duration;
        TodayDate firstPurgeDay;
    };
    const Case cases[] = {
        {13, 2, "2024", "1", TodayDate::FromDate(2024, 3, 16)},
        {31, 12, "2023", "50", TodayDate::FromDate(2024, 3, 21)},
    };
    for (const auto& c : cases) {
        for (int back : {1, 0}) {
            // Taking one from Day alone gives a valid date only because neither first purge day is
            // the first of a month.
            const auto day = back ? TodayDate::FromDate(c.firstPurgeDay.Year, c.firstPurgeDay.Month,
                                                        c.firstPurgeDay.Day - 1)
                                  : c.firstPurgeDay;
            TTerminListe list;
            list.Insert(Event(c.day, c.month, c.year, c.duration, "x"));
            EXPECT_EQ(PurgeExpired(list, day), back ? 0 : 1)
                << c.day << "." << c.month << " on " << day.Day << "." << day.Month;
        }
    }
}

// Last run day 40 is 35 days back, so the question is asked once. No returns false and leaves all
// three events; Yes removes the two from 2022 and keeps the yearly one.
TEST(CheckStartDate, NoEndsWithoutPurgingAndYesGoesOn) {
    for (int answer : {kIdNo, kIdYes}) {
        TTerminListe list;
        list.Insert(Event(1, 1, "2022", "1", "old"));
        list.Insert(Event(2, 1, "2022", "1", "older"));
        list.Insert(Event(3, 1, "jedes", "1", "yearly"));
        ScriptedPrompter prompter(answer);
        const bool goOn = CheckStartDate(list, kMarch15, 40, false, kDeutsch, prompter);
        EXPECT_EQ(goOn, answer == kIdYes);
        EXPECT_EQ(prompter.asked.size(), 1u);
        EXPECT_EQ(list.Count(), answer == kIdYes ? 1 : 3);
    }
    TTerminListe list;
    list.Insert(Event(1, 1, "2022", "1", "old"));
    // Would answer No, but with the last run on the same day nothing is asked, so the purge goes
    // ahead and empties the list.
    ScriptedPrompter never(kIdNo);
    EXPECT_TRUE(CheckStartDate(list, kMarch15, 75, false, kDeutsch, never));
    EXPECT_TRUE(never.asked.empty());
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace novek
