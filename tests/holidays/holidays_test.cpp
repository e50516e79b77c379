/*
 * Checks the holiday code from the bottom up: date arithmetic and Easter, then the days of a
 * region, their names, the events built from them, and last the event list and the reminders read
 * from it. A region found by its code goes with a year or years into HolidaysOf or
 * HolidayEventsOf; AddHolidayEvents puts the resulting events into a TTerminListe, which
 * BuildReminders then reads. The counts hang together: the 8 yearly and 10 one-time events found
 * for Bavaria are the 18 that the adding test expects, so a rule change there affects both tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "holidays/holiday_events.hpp"
#include "holidays/holiday_names.hpp"
#include "holidays/holiday_rules.hpp"
#include "model/termin_datei.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/text_ids.hpp"

namespace novek {
namespace {

// Easter by Gauss's rule with its two exceptions, independent of the
// algorithm the program uses.
CivilDate GaussEaster(int year) {
    const int k = year / 100;
    // Corrections that change only with the century. For 2027, k is 20, so m = 15 + 15 - 6 = 24
    // and s = 2 - 15 = -13; integer division is essential throughout.
    const int m = 15 + (3 * k + 3) / 4 - (8 * k + 13) / 25;
    const int s = 2 - (3 * k + 3) / 4;
    const int a = year % 19;
    // Days from 21 March to the spring full moon, 0 to 29. For 2027, a is 13 and d = 271 % 30 = 1.
    const int d = (19 * a + m) % 30;
    // The two exceptions: r is 1 when d is 29, or when d is 28 and a is at least 11, and 0
    // otherwise. It pulls the full moon back one day so that Easter can't pass 25 April.
    const int r = (d + a / 11) / 29;
    const int og = 21 + d - r;
    // The first Sunday of March as a day from 1 to 7; 2027 gives 7 - 2520 % 7 = 7.
    const int sz = 7 - (year + year / 4 + s) % 7;
    // Days from the full moon to the next Sunday, 1 to 7 and not 0, so a full moon on a Sunday
    // moves Easter a week on. og is at least 21 and sz at most 7, so the remainder can't be
    // negative. For 2027: 7 - 15 % 7 = 6, and 22 + 6 gives 28 March.
    const int oe = 7 - (og - sz) % 7;
    const int os = og + oe;  // the day of March; past 31, of April
    return os <= 31 ? CivilDate{year, 3, os} : CivilDate{year, 4, os - 31};
}

TEST(HolidayRules, EasterAgreesWithGaussOverFiveCenturies) {
    for (int year = 1700; year <= 2300; ++year) {
        const CivilDate ours = EasterSunday(year);
        const CivilDate gauss = GaussEaster(year);
        ASSERT_EQ(ours, gauss) << year;
        // Weekday counts from 0 for Sunday, so this also ties the weekday code to the Easter code.
        ASSERT_EQ(Weekday(ours), 0) << year;
    }
    // The earliest and the latest dates Easter can fall on.
    EXPECT_EQ(EasterSunday(2285), (CivilDate{2285, 3, 22}));
    EXPECT_EQ(EasterSunday(2038), (CivilDate{2038, 4, 25}));
}

TEST(HolidayRules, WeekdaysAndDayArithmeticAcrossYearEndsAndLeapDays) {
    EXPECT_EQ(Weekday({2000, 1, 1}), 6);
    EXPECT_EQ(Weekday({2024, 2, 29}), 4);
    EXPECT_EQ(AddDays({2024, 2, 28}, 1), (CivilDate{2024, 2, 29}));
    // 2100 is divisible by 100 but not by 400, so it has no 29 February.
    EXPECT_EQ(AddDays({2100, 2, 28}, 1), (CivilDate{2100, 3, 1}));
    EXPECT_EQ(AddDays({2026, 12, 31}, 1), (CivilDate{2027, 1, 1}));
    EXPECT_EQ(AddDays({2027, 1, 1}, -1), (CivilDate{2026, 12, 31}));
}

struct DayCase {
    const char* Region;
    CivilDate Date;
    bool Expected;
};

// Days that a typo in a rule would move: the Wednesday before 23 November,
// the moving days of Bavaria, substitute days at the turn of the year.
class HolidayDayTest : public ::testing::TestWithParam<DayCase> {};

TEST_P(HolidayDayTest, IsAHolidayOrNot) {
    const DayCase& c = GetParam();
    const HolidayRegion* region = FindHolidayRegion(c.Region);
    ASSERT_NE(region, nullptr);
    bool found = false;
    // Only the list for the date's own year is searched, so a substitute day that falls in the
    // previous December must appear under that earlier year.
    for (const Holiday& h : HolidaysOf(*region, c.Date.Year)) {
        found = found || h.Date == c.Date;
    }
    EXPECT_EQ(found, c.Expected) << c.Region << " " << c.Date.Year << "-" << c.Date.Month << "-"
                                 << c.Date.Day;
}

// Rows sit on the edges of rules. 23 November 2022 is itself a Wednesday, so the Saxon day must be
// the 16th, a week earlier. Easter 2027 is 28 March, which puts Whit Monday 50 days later on 17
// May and Corpus Christi 60 days later on 27 May. New Year 2022 is a Saturday, so the US day off
// is 31 December 2021. Christmas 2027 falls on a weekend, pushing the second English substitute to
// the 28th. The lower-case code checks that the lookup ignores case.
INSTANTIATE_TEST_SUITE_P(
    Days, HolidayDayTest,
    ::testing::Values(DayCase{"DE-SN", {2027, 11, 17}, true},
                      DayCase{"DE-SN", {2026, 11, 18}, true},
                      DayCase{"DE-SN", {2022, 11, 16}, true},
                      DayCase{"DE-BY", {2027, 11, 17}, false},
                      DayCase{"DE-BY", {2027, 5, 17}, true}, DayCase{"DE-BY", {2027, 5, 27}, true},
                      DayCase{"de-by", {2027, 8, 15}, true}, DayCase{"DE-BE", {2027, 3, 8}, true},
                      DayCase{"DE-BE", {2018, 3, 8}, false}, DayCase{"DE-HH", {2017, 10, 31}, true},
                      DayCase{"DE-HH", {2016, 10, 31}, false},
                      DayCase{"GB-SCT", {2027, 1, 4}, true}, DayCase{"GB-ENG", {2027, 1, 4}, false},
                      DayCase{"GB-ENG", {2027, 12, 28}, true}, DayCase{"US", {2021, 12, 31}, true},
                      DayCase{"US", {2028, 2, 21}, true}, DayCase{"CH-VD", {2027, 9, 20}, true},
                      DayCase{"IT", {2025, 10, 4}, false}, DayCase{"IT", {2026, 10, 4}, true}),
    [](const ::testing::TestParamInfo<DayCase>& info) {
        std::string name = info.param.Region;
        for (char& c : name) {
            // GoogleTest accepts only letters, digits and underscores in these names, and they
            // must be unique within the suite.
            c = c == '-' ? '_' : c;
        }
        return name + "_" + std::to_string(info.param.Date.Year) + "_" +
               std::to_string(info.param.Date.Month) + "_" + std::to_string(info.param.Date.Day);
    });

TEST(HolidayNames, EveryNameFitsTheDescriptionInEveryLanguage) {
    for (const HolidayRegion& region : HolidayRegions()) {
        for (int year : {2020, 2022, 2027}) {
            for (const Holiday& h : HolidaysOf(region, year)) {
                for (int l = 0; l < kLanguageCount; ++l) {
                    const auto language = static_cast<HolidayLanguage>(l);
                    // Substitute days are measured with their longer wording, since that is the
                    // text that has to fit.
                    const std::string name =
                        h.Substitute
                            ? SubstituteName(h.NameId, language, region.OwnLanguage)
                            : std::string(HolidayName(h.NameId, language, region.OwnLanguage));
                    const auto bytes = Utf8ToCp1252(name);
                    ASSERT_TRUE(bytes.has_value()) << name;
                    EXPECT_FALSE(bytes->empty()) << region.Code;
                    // The limit counts bytes after conversion, where a character such as â takes
                    // one byte instead of the two it has in UTF-8.
                    EXPECT_LE(bytes->size(), 50u) << name;
                }
            }
        }
    }
}

TEST(HolidayNames, TheUsersLanguageWhereItHasANameElseTheRegions) {
    // Arguments are the name, the user's language, then the region's language as the fallback.
    EXPECT_EQ(HolidayName(kHolEasterMonday, kFr, kDe), "Lundi de Pâques");
    EXPECT_EQ(HolidayName(kHolBerchtold, kEn, kDe), "Berchtoldstag");
    EXPECT_EQ(HolidayName(kHolSpringBank, kDe, kEn), "Spring Bank Holiday");
    EXPECT_EQ(SubstituteName(kHolChristmasDay, kEn, kEn), "Christmas Day (substitute day)");
}

TEST(HolidayEvents, FixedDaysAreYearlyAndMovingDaysOneTimeOncePerYear) {
    const HolidayRegion* bavaria = FindHolidayRegion("DE-BY");
    ASSERT_NE(bavaria, nullptr);
    const auto events = HolidayEventsOf(*bavaria, std::vector<int>{2027, 2028}, kDeutsch);
    int yearly = 0;
    int once = 0;
    std::set<std::pair<int, int>> yearlyDays;
    for (const HolidayEvent& e : events) {
        if (e.EveryYear) {
            ++yearly;
            // insert reports false for a day and month already seen, so a yearly event repeated
            // for 2028 fails here.
            EXPECT_TRUE(yearlyDays.insert({e.Date.Month, e.Date.Day}).second) << e.Description;
        } else {
            ++once;
        }
    }
    // Neujahr, Drei Könige, 1. Mai, 15.8., 3.10., 1.11., 25. and 26.12.
    EXPECT_EQ(yearly, 8);
    // Karfreitag, Ostermontag, Himmelfahrt, Pfingstmontag, Fronleichnam: twice.
    EXPECT_EQ(once, 10);
    // A day that the law gave only once is a one-time event.
    const auto berlin =
        HolidayEventsOf(*FindHolidayRegion("DE-BE"), std::vector<int>{2025}, kDeutsch);
    const auto liberation = std::find_if(berlin.begin(), berlin.end(), [](const HolidayEvent& e) {
        return e.Date == CivilDate{2025, 5, 8};
    });
    // Stops the test before the iterator is dereferenced if the day is missing.
    ASSERT_NE(liberation, berlin.end());
    EXPECT_FALSE(liberation->EveryYear);
}

class HolidayAddTest : public ::testing::Test {
protected:
    const HolidayRegion& Bavaria() const { return *FindHolidayRegion("DE-BY"); }
    std::string Yearly(std::int16_t language) const {
        return LoadText(language, kTextEveryYear, 6);
    }
    // GoogleTest builds a new fixture object for each test, so this list starts empty every time.
    TTerminListe events_;
};

TEST_F(HolidayAddTest, ASecondAddAddsNothingEvenInAnotherLanguage) {
    const std::vector<int> years{2027, 2028};
    const auto german = HolidayEventsOf(Bavaria(), years, kDeutsch);
    const HolidayAddReport first = AddHolidayEvents(events_, Bavaria(), german, Yearly(kDeutsch));
    // 8 yearly events plus 5 moving days in each of two years.
    EXPECT_EQ(first.Added, 18);
    EXPECT_TRUE(first.Present.empty());
    EXPECT_EQ(events_.Count(), 18);

    const HolidayAddReport again = AddHolidayEvents(events_, Bavaria(), german, Yearly(kDeutsch));
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Present.size(), 18u);

    // The English events carry other descriptions and another yearly word, so recognising a day as
    // present can't depend on its text.
    const auto english = HolidayEventsOf(Bavaria(), years, kEnglish);
    const HolidayAddReport other = AddHolidayEvents(events_, Bavaria(), english, Yearly(kEnglish));
    EXPECT_EQ(other.Added, 0);
    EXPECT_EQ(events_.Count(), 18);

    // Every added event is a holiday, yearly ones with the yearly word.
    int yearly = 0;
    events_.ForEach([&](const TTermin& t) {
        EXPECT_EQ(t.Holiday, 1);
        EXPECT_EQ(t.DurationText.Text(), "1");
        // The comparison adds 1 or 0. Expecting the German word after the English pass also shows
        // that the entries kept their first wording.
        yearly += t.YearText.Text() == "jedes";
    });
    EXPECT_EQ(yearly, 8);
}

TEST_F(HolidayAddTest, AnEventOfTheUsersOwnIsKeptAndReportedWhenUnflagged) {
    auto own = std::make_unique<TTermin>(kDeutsch);
    // Day and month indexes count from zero, so 28 and 2 mean 29 March.
    own->DayIndex = 28;  // 29.03.2027, Easter Monday
    own->MonthIndex = 2;
    own->YearText.Set("2027");
    own->Description.Set("Ostermontag");
    // The list takes ownership; own is null after the move.
    events_.Insert(std::move(own));
    const auto days = HolidayEventsOf(Bavaria(), std::vector<int>{2027}, kDeutsch);
    const HolidayAddReport report = AddHolidayEvents(events_, Bavaria(), days, Yearly(kDeutsch));
    ASSERT_EQ(report.PresentUnflagged.size(), 1u);
    EXPECT_EQ(report.PresentUnflagged[0], "29.03.2027 Ostermontag");
    // One year gives 13 events, 8 yearly and 5 moving, and the user's own entry takes the place of
    // one, leaving 12 added.
    EXPECT_EQ(report.Added, static_cast<int>(days.size()) - 1);
}

// On the Tuesday after Whit Monday the reminders still show the birthday of
// the Saturday before: Saturday, Sunday and the holiday are free days.
TEST_F(HolidayAddTest, TheLongWeekendWidensTheBackWindow) {
    const auto days = HolidayEventsOf(Bavaria(), std::vector<int>{2027, 2028}, kDeutsch);
    // The holidays have to be in the list before BuildReminders runs, because they are what makes
    // Monday 17 May a free day.
    AddHolidayEvents(events_, Bavaria(), days, Yearly(kDeutsch));
    auto birthday = std::make_unique<TTermin>(kDeutsch);
    birthday->DayIndex = 14;  // 15 May, a Saturday in 2027
    birthday->MonthIndex = 4;
    birthday->Description.Set("Geburtstag Oma");
    events_.Insert(std::move(birthday));

    ReminderSettings settings;
    settings.LeadDays = 7;
    // With no back days set, the Saturday can be reached only by stepping over the free days:
    // Monday 17, Sunday 16, Saturday 15 May.
    settings.BackDays = 0;
    settings.SetHolidayFlags("11000001");
    const auto reminders = BuildReminders(events_, TodayDate::FromDate(2027, 5, 18), settings);
    bool shown = false;
    // Looks for the birthday by its text, as the same list also holds the holiday events.
    for (const auto& r : reminders) {
        shown = shown || r->Event->Description.Text() == "Geburtstag Oma";
    }
    EXPECT_TRUE(shown);
    // Without the Whit Monday the Saturday lies outside the window.
    TTerminListe without;
    // A second birthday is needed because the first now belongs to events_. Date and settings stay
    // the same, so the missing holidays are the only difference, and an empty result is enough to
    // prove the point.
    auto copy = std::make_unique<TTermin>(kDeutsch);
    copy->DayIndex = 14;
    copy->MonthIndex = 4;
    copy->Description.Set("Geburtstag Oma");
    without.Insert(std::move(copy));
    EXPECT_TRUE(BuildReminders(without, TodayDate::FromDate(2027, 5, 18), settings).empty());
}

}  // namespace
}  // namespace novek
