/*
 * Tests how reminders become notification rounds, what is remembered of them, and when to wake
 * next. Most tests build a list and call Plan for a fixed moment, which leaves the NotifyState as
 * it was. ShowAll then records the round in that state, so the next Plan sees what has been shown.
 * Moments are given as local time and depend on the zone that the fixture sets. Other tests check
 * the day and time helpers, the state's text form and NextWake directly.
 */
#include "notify/notify_plan.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "support/event_rows.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

using fixture::EventRow;
using fixture::MakeList;

// Local time in a zone with summer time, for every test here.
class NotifyPlan : public ::testing::Test {
protected:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
    // makes the C library take up the new zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    void TearDown() override {
        // An unset TZ and an empty one mean different things, so a variable that was not there is
        // removed again rather than set to "".
        if (oldTz_) {
            ::setenv("TZ", oldTz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Takes the time of day as minutes since midnight: 9:00 is passed on as 540.
    static std::time_t At(int y, int mo, int d, int h, int mi) {
        return LocalTimeOf(DayNumberOf(y, mo, d), h * 60 + mi);
    }
    // Day and minute both come from now, so the reminders and the round agree on what today is.
    // Call ShowAll afterwards if the round is to count as shown.
    NotifyRound Plan(const TTerminListe& list, std::time_t now, const NotifyState& state,
                     std::int16_t language = kDeutsch, int lead = 7) {
        const LocalMoment m = LocalMomentOf(now);
        ReminderSettings s;
        s.LeadDays = static_cast<std::int16_t>(lead);
        s.Language = language;
        reminders_ = BuildReminders(list, m.Today, s);
        return PlanRound(reminders_, m, now, state, language);
    }
    // Sends the whole round, as the agent does once the server took it.
    static void ShowAll(NotifyState& state, const NotifyRound& round, std::time_t now) {
        // The day recorded is the local day of now, so pass the same moment that the round was
        // planned for.
        const DayNumber day = LocalMomentOf(now).Day;
        for (const Notice& n : round.Events) {
            MarkShown(state, n, day);
        }
        if (round.Digest) {
            MarkShown(state, *round.Digest, day);
        }
    }

    std::optional<std::string> oldTz_;
    // Replaced by each Plan. Tests still read keys of an earlier round after a later Plan, so a
    // round must not point into this collection.
    ReminderCollection reminders_;
};

TEST_F(NotifyPlan, DaysAndTimesOfTheCalendar) {
    struct Case {
        int Y, M, D;
        const char* Iso;
    };
    for (const Case& c : {Case{1970, 1, 1, "1970-01-01"}, Case{2024, 2, 29, "2024-02-29"},
                          Case{2024, 12, 31, "2024-12-31"}, Case{2025, 1, 1, "2025-01-01"},
                          Case{2100, 3, 1, "2100-03-01"}}) {
        // Checks both directions, from day to text and back. 2100 is no leap year, so its first of
        // March follows the 28th of February.
        const DayNumber n = DayNumberOf(c.Y, c.M, c.D);
        EXPECT_EQ(IsoDay(n), c.Iso);
        EXPECT_EQ(ParseIsoDay(c.Iso), n) << c.Iso;
    }
    EXPECT_EQ(DayNumberOf(2025, 1, 1) - DayNumberOf(2024, 12, 31), 1);
    EXPECT_EQ(DayNumberOf(2024, 3, 1) - DayNumberOf(2024, 2, 28), 2);  // over the 29th
    EXPECT_EQ(DayNumberOf(2023, 3, 1) - DayNumberOf(2023, 2, 28), 1);
    // 2100 is divisible by 100 but not by 400 and so has no 29th of February. A month of one digit
    // is refused too.
    for (const char* bad : {"2023-02-29", "2100-02-29", "2024-13-01", "2024-1-01", "", "x"}) {
        EXPECT_FALSE(ParseIsoDay(bad)) << bad;
    }

    struct TimeCase {
        const char* Text;
        std::optional<int> Minute;
    };
    // The result is minutes since midnight: 8:05 is 8 * 60 + 5 = 485. The hour may have one digit,
    // the minute needs two, and 24:00 is out of range.
    for (const TimeCase& c :
         {TimeCase{"08:00", 480}, TimeCase{"8:05", 485}, TimeCase{"00:00", 0},
          TimeCase{"23:59", 1439}, TimeCase{"24:00", std::nullopt}, TimeCase{"07:60", std::nullopt},
          TimeCase{"0800", std::nullopt}, TimeCase{"08:0", std::nullopt},
          TimeCase{" 8:00", std::nullopt}, TimeCase{"", std::nullopt}}) {
        EXPECT_EQ(ParseNotifyTime(c.Text), c.Minute) << '"' << c.Text << '"';
    }
    EXPECT_EQ(LaterMinutes("60"), 60);
    EXPECT_EQ(LaterMinutes("5"), 5);
    // Zero and text that is no number fall back to 60 minutes.
    EXPECT_EQ(LaterMinutes("0"), 60);
    EXPECT_EQ(LaterMinutes("abc"), 60);

    // Local time: the hour that summer time skips, and the last day of a year.
    std::tm tm{};
    // In Berlin the clock jumps from 2:00 to 3:00 on this day, so 2:30 does not exist and has to
    // come out as 3:30.
    const std::time_t skipped = At(2024, 3, 31, 2, 30);
    ::localtime_r(&skipped, &tm);
    EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, 3 * 60 + 30);
    const LocalMoment m = LocalMomentOf(At(2024, 12, 31, 23, 59));
    EXPECT_EQ(IsoDay(m.Day), "2024-12-31");
    EXPECT_EQ(m.Minute, 23 * 60 + 59);
    // DayOfYear counts from 1, and 2024 is a leap year.
    EXPECT_EQ(m.Today.DayOfYear, 366);
}

TEST_F(NotifyPlan, TodaysEventsAndTheDigestInTwoLanguages) {
    const TTerminListe list = MakeList({{.Day = 15, .Month = 3, .Description = "Geburtstag Anna"},
                                        {.Day = 16, .Month = 3, .Description = "Zahnarzt"},
                                        {.Day = 14,
                                         .Month = 3,
                                         .Duration = "3",
                                         .Description = "Urlaub & Meer"},  // 14th to 16th: running
                                        {.Day = 20, .Month = 3, .Description = "Konzert"}});
    const std::time_t now = At(2024, 3, 15, 9, 0);  // a Friday
    const NotifyRound de = Plan(list, now, {});
    ASSERT_EQ(de.Events.size(), 2u);
    // Running events come first in the reminder list; then those of today.
    EXPECT_EQ(de.Events[0].Summary, "Urlaub & Meer");
    EXPECT_EQ(de.Events[0].Body, "14.03.-16.03.  *HEUTE*");
    // The duration includes the first day: 14 + 3 - 1 = 16.
    EXPECT_EQ(de.Events[0].LastDay, DayNumberOf(2024, 3, 16));
    EXPECT_EQ(de.Events[1].Summary, "Geburtstag Anna");
    EXPECT_EQ(de.Events[1].Body, "15.03.   Fr  *HEUTE*");
    ASSERT_TRUE(de.Digest);
    EXPECT_EQ(de.Digest->Summary, "Demnächst");
    // What is not yet running goes into the digest, one line for each event. The 20th is 20 - 15 =
    // 5 days off, within the lead of 7.
    EXPECT_EQ(de.Digest->Body, "16.03.   Sa  Morgen  Zahnarzt\n20.03.   Mi  in 5 T.  Konzert");

    const NotifyRound en = Plan(list, now, {}, kEnglish);
    ASSERT_EQ(en.Events.size(), 2u);
    EXPECT_EQ(en.Events[1].Body, "15.03.   Fr  *Today*");
    ASSERT_TRUE(en.Digest);
    EXPECT_EQ(en.Digest->Summary, "Coming up");
    EXPECT_EQ(en.Digest->Body, "16.03.   Sa  Tomorr.  Zahnarzt\n20.03.   We  in 5 d.  Konzert");
}

TEST_F(NotifyPlan, ALongDigestSaysHowManyMore) {
    std::vector<EventRow> rows;
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    for (int i = 0; i < 11; ++i) {
        // The events fall on the 2nd to the 12th of January. Seen from the 1st with a lead of 14
        // days, all lie ahead and none is today's.
        rows.push_back({.Day = 2 + i, .Month = 1, .Description = names[i]});
    }
    const NotifyRound round = Plan(MakeList(rows), At(2025, 1, 1, 8, 0), {}, kDeutsch, 14);
    ASSERT_TRUE(round.Digest);
    EXPECT_TRUE(round.Events.empty());
    const std::string& body = round.Digest->Body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n') + 1, static_cast<long>(kDigestLines));
    EXPECT_TRUE(body.ends_with("\nund 4 weitere")) << body;
    EXPECT_EQ(round.Digest->DigestKeys.size(), 11u);  // the cut ones count as listed
    const NotifyRound fr = Plan(MakeList(rows), At(2025, 1, 1, 8, 0), {}, kFrancais, 14);
    EXPECT_TRUE(fr.Digest->Body.ends_with("\net 4 de plus")) << fr.Digest->Body;
}

TEST_F(NotifyPlan, AnOccurrenceComesOnceADayUnlessPutOff) {
    const TTerminListe list = MakeList({{.Day = 15, .Month = 3, .Description = "Anna"},
                                        {.Day = 17, .Month = 3, .Description = "Ben"}});
    NotifyState state;
    const std::time_t nine = At(2024, 3, 15, 9, 0);
    const NotifyRound first = Plan(list, nine, state);
    ASSERT_EQ(first.Events.size(), 1u);
    ASSERT_TRUE(first.Digest);
    ShowAll(state, first, nine);

    // Later the same day nothing is new: no event, no digest.
    EXPECT_TRUE(Plan(list, At(2024, 3, 15, 18, 0), state).Empty());

    // An event added for the rest of the window brings the digest back.
    const TTerminListe more = MakeList({{.Day = 15, .Month = 3, .Description = "Anna"},
                                        {.Day = 17, .Month = 3, .Description = "Ben"},
                                        {.Day = 19, .Month = 3, .Description = "Cleo"}});
    // Ben was listed in the morning already; one unlisted key, Cleo's, is enough to bring the
    // digest back on the same day.
    const NotifyRound added = Plan(more, At(2024, 3, 15, 18, 0), state);
    EXPECT_TRUE(added.Events.empty());
    ASSERT_TRUE(added.Digest);
    EXPECT_NE(added.Digest->Body.find("Cleo"), std::string::npos);

    // Later: again once its time has come, and then not again that day.
    const std::string anna = first.Events[0].Key;
    // Putting off overrides the mark that Anna was already shown today, but only from the given
    // time on: nothing at 9:59, again at exactly 10:00.
    MarkLater(state, anna, At(2024, 3, 15, 10, 0));
    EXPECT_TRUE(Plan(list, At(2024, 3, 15, 9, 59), state).Events.empty());
    const NotifyRound again = Plan(list, At(2024, 3, 15, 10, 0), state);
    ASSERT_EQ(again.Events.size(), 1u);
    // Showing it must also use up the Later, or the plan for 11:00 would bring it once more.
    ShowAll(state, again, At(2024, 3, 15, 10, 0));
    EXPECT_TRUE(Plan(list, At(2024, 3, 15, 11, 0), state).Events.empty());

    // Ben's day: his notification, and a digest for the new day.
    const std::time_t ben = At(2024, 3, 17, 8, 0);
    state.Prune(LocalMomentOf(ben).Day);
    // Ben's day is not past, so this also shows that being listed in a digest makes no entry in
    // Occurrences.
    EXPECT_TRUE(state.Occurrences.empty());  // Anna's day is past
    const NotifyRound next = Plan(list, ben, state);
    ASSERT_EQ(next.Events.size(), 1u);
    EXPECT_EQ(next.Events[0].Summary, "Ben");
}

TEST_F(NotifyPlan, DoneIsNeverAgainEvenForARunningEvent) {
    const TTerminListe list =
        MakeList({{.Day = 14, .Month = 3, .Duration = "3", .Description = "Messe"}});
    NotifyState state;
    const std::time_t day1 = At(2024, 3, 14, 9, 0);
    const NotifyRound r = Plan(list, day1, state);
    ASSERT_EQ(r.Events.size(), 1u);
    ShowAll(state, r, day1);
    // The next day of the same occurrence is a new day: shown again...
    const NotifyRound day2 = Plan(list, At(2024, 3, 15, 9, 0), state);
    ASSERT_EQ(day2.Events.size(), 1u);
    // The key belongs to the occurrence, not to the day it is shown on, so a single Done covers
    // the days that remain.
    EXPECT_EQ(day2.Events[0].Key, r.Events[0].Key);
    // ...unless it is done; Later no longer revives it.
    MarkDone(state, r.Events[0].Key);
    MarkLater(state, r.Events[0].Key, At(2024, 3, 15, 9, 30));
    EXPECT_TRUE(Plan(list, At(2024, 3, 15, 10, 0), state).Events.empty());
    EXPECT_TRUE(Plan(list, At(2024, 3, 16, 9, 0), state).Events.empty());
    // Next year's occurrence is another one.
    state.Prune(DayNumberOf(2025, 3, 14));
    // The key is made from the occurrence's day and the description, so the Done of 2024 does not
    // match the one of 2025.
    EXPECT_EQ(Plan(list, At(2025, 3, 14, 9, 0), state).Events.size(), 1u);
}

TEST_F(NotifyPlan, TheRecordSurvivesARestartAndSkipsWhatItCannotRead) {
    NotifyState state;
    // A byte outside ASCII, and below a key with a space in it, must come through a text format
    // whose fields are separated by spaces.
    const std::string key = OccurrenceKey(DayNumberOf(2024, 2, 29), "Schalttag \xE4");
    // The values are the last day, the day shown, the time of a Later and whether it is done. A 0
    // as the day shown means not shown yet.
    state.Occurrences[key] = {DayNumberOf(2024, 2, 29), DayNumberOf(2024, 2, 29), 1709200000,
                              false};
    state.Occurrences[OccurrenceKey(DayNumberOf(2024, 3, 1), "x y")] = {DayNumberOf(2024, 3, 2), 0,
                                                                        0, true};
    state.DigestDay = DayNumberOf(2024, 2, 29);
    state.DigestKeys = {OccurrenceKey(DayNumberOf(2024, 3, 1), "x y")};
    const std::string text = state.Serialize();
    EXPECT_NE(text.find(" 2024-02-29 "), std::string::npos) << text;

    const NotifyState back = NotifyState::Parse(text);
    ASSERT_EQ(back.Occurrences.size(), 2u);
    EXPECT_EQ(back.Occurrences.at(key).LaterAt, 1709200000);
    EXPECT_EQ(back.Occurrences.at(key).ShownDay, DayNumberOf(2024, 2, 29));
    EXPECT_TRUE(back.Occurrences.at(OccurrenceKey(DayNumberOf(2024, 3, 1), "x y")).Done);
    EXPECT_EQ(back.DigestDay, state.DigestDay);
    EXPECT_EQ(back.DigestKeys, state.DigestKeys);
    // Writing what was read gives the same text, so repeated restarts do not change the record.
    EXPECT_EQ(back.Serialize(), text);

    // Damaged lines go; the sound ones stay.
    std::string damaged = text;
    damaged += "o 2024-02-30 - 0 0 2024-03-01 41\n";  // no such day
    damaged += "o 2024-03-01 - zz 0 2024-03-01 41\n";
    damaged += "o 2024-03-01\n";
    damaged += "garbage\n";
    EXPECT_EQ(NotifyState::Parse(damaged).Serialize(), text);
    // The first line carries the format's version. With an unknown one the whole record is
    // dropped, although the lines after it are sound.
    EXPECT_TRUE(NotifyState::Parse("novek-notify 9\n" + text.substr(text.find('\n') + 1))
                    .Occurrences.empty());

    // The first of March: the leap day's occurrence is over, the digest too.
    NotifyState pruned = back;
    pruned.Prune(DayNumberOf(2024, 3, 1));
    // The entry that stays has the 2nd of March as its last day. Prune goes by the last day, so an
    // occurrence still running is kept.
    EXPECT_EQ(pruned.Occurrences.size(), 1u);
    EXPECT_EQ(pruned.DigestDay, 0);
    EXPECT_TRUE(pruned.DigestKeys.empty());
}

TEST_F(NotifyPlan, TheNextWakeIsTheNotificationTimeOrAnEarlierLater) {
    NotifyState state;
    const int eight = 8 * 60;
    EXPECT_EQ(NextWake(At(2024, 3, 15, 7, 0), eight, state), At(2024, 3, 15, 8, 0));
    // The next wake lies strictly after now. If eight o'clock itself counted, an agent woken at
    // 8:00 would be told to wake again at once.
    EXPECT_EQ(NextWake(At(2024, 3, 15, 8, 0), eight, state), At(2024, 3, 16, 8, 0));
    EXPECT_EQ(NextWake(At(2024, 12, 31, 9, 0), eight, state), At(2025, 1, 1, 8, 0));
    EXPECT_EQ(NextWake(At(2024, 2, 28, 9, 0), eight, state), At(2024, 2, 29, 8, 0));
    // Over the change to summer time: 23 hours later, still at eight.
    EXPECT_EQ(NextWake(At(2024, 3, 30, 9, 0), eight, state) - At(2024, 3, 30, 8, 0), 23 * 3600);

    const std::string key = OccurrenceKey(DayNumberOf(2024, 3, 15), "Anna");
    state.Occurrences[key] = {DayNumberOf(2024, 3, 15), DayNumberOf(2024, 3, 15), 0, false};
    MarkLater(state, key, At(2024, 3, 15, 10, 0));
    // The earlier moment wins: the Later at 10:00 today comes before 8:00 tomorrow.
    EXPECT_EQ(NextWake(At(2024, 3, 15, 9, 0), eight, state), At(2024, 3, 15, 10, 0));
    // A Later that has passed is no reason to wake at once.
    EXPECT_EQ(NextWake(At(2024, 3, 15, 10, 0), eight, state), At(2024, 3, 16, 8, 0));
    MarkDone(state, key);
    // Done cancels the Later that was still to come, so 10:00 is no longer a reason to wake.
    EXPECT_EQ(NextWake(At(2024, 3, 15, 9, 0), eight, state), At(2024, 3, 16, 8, 0));
}

}  // namespace
}  // namespace novek
