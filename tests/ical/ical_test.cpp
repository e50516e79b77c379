/*
 * Checks that a calendar survives the way out to iCalendar text and back, and that foreign
 * iCalendar data either comes in with a known meaning or is named in the import report. Tests fill
 * a TTerminDatei through Add or build a text with Calendar and Event, run the export or import,
 * and compare through Meanings, which ignores spelling; the stricter round trips compare
 * serialized bytes. The fixtures set the time zone first, because timed events are placed on their
 * local date. The tool tests work in a private folder and replace the lock by a callback, except
 * for two that start the real program against the real lock file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ical/ical_dates.hpp"
#include "ical/ical_export.hpp"
#include "ical/ical_import.hpp"
#include "ical/ical_tool.hpp"
#include "os/atomic_file.hpp"
#include "os/instance_lock.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// Day and Month count from 1 here, while TTermin counts from 0; Add converts. Year, duration and
// lead days stay strings because spellings such as " 2025", "1 " or an empty text are part of what
// the tests store.
struct Ev {
    int Day;
    int Month;
    std::string Year;  // "jedes" for yearly
    std::string Duration;
    std::string Lead;
    int Holiday;
    std::string Text;  // UTF-8
};

// What an event means, as the reminders read it; the words for "every year"
// and the blanks of the editor's lists do not count.
struct Meaning {
    // Year 0 means yearly, whichever word the event holds. Holiday is 0 or 1 here, even if the
    // event stores another nonzero number.
    int Day, Month, Year, Duration, Lead, Holiday;
    std::string Text;
    // Sorting looks at the text alone while equality looks at each field. Events with the same
    // text therefore have no fixed order among themselves, so a test needs distinct texts or, as
    // with "Twice", identical twins.
    bool operator<(const Meaning& o) const { return Text < o.Text; }
    bool operator==(const Meaning&) const = default;
};

// GoogleTest finds this through the namespace of Meaning, so it has to stay beside that type. A
// failure then prints like "15.3.0 D1 L3 Geburtstag Jörg" instead of raw bytes.
void PrintTo(const Meaning& m, std::ostream* os) {
    *os << m.Day << "." << m.Month << "." << m.Year << " D" << m.Duration << " L" << m.Lead
        << (m.Holiday ? " H " : " ") << m.Text;
}

Meaning MeaningOf(const TTermin& t) {
    // A duration below 1, such as "0", counts as one day; the return below maps it so that "0" and
    // "1" compare equal.
    const int d = StrToNum(t.DurationText.Text());
    return {t.DayIndex + 1,
            t.MonthIndex + 1,
            StrToNum(t.YearText.Text()),
            d < 1 ? 1 : d,
            StrToNum(t.LeadDaysText.Text()),
            t.Holiday != 0,
            Cp1252ToUtf8(t.Description.Text())};
}

// Sorted so that two calendars compare equal even if their events were inserted in a different
// order; tests that care about order compare serialized bytes or unsorted texts instead.
std::vector<Meaning> Meanings(const TTerminDatei& doc) {
    std::vector<Meaning> all;
    doc.Events.ForEach([&](const TTermin& t) { all.push_back(MeaningOf(t)); });
    std::sort(all.begin(), all.end());
    return all;
}

// Stores the strings exactly as given, blanks included, through the setters of a fresh German
// event. The text must have a Windows-1252 form, since the converted result is dereferenced
// without a check.
void Add(TTerminDatei& doc, const Ev& e) {
    auto t = std::make_unique<TTermin>(kDeutsch);
    t->DayIndex = static_cast<std::int16_t>(e.Day - 1);
    t->MonthIndex = static_cast<std::int16_t>(e.Month - 1);
    t->YearText.Set(e.Year);
    t->DurationText.Set(e.Duration);
    t->LeadDaysText.Set(e.Lead);
    t->Holiday = static_cast<std::int16_t>(e.Holiday);
    t->Description.Set(*Utf8ToCp1252(e.Text));
    doc.Events.Insert(std::move(t));
}

// A read error is recorded against the path but does not end the caller, which goes on with
// whatever the string holds.
std::string ReadAll(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, 1 << 20, bytes).Ok()) << path;
    return bytes;
}

std::string Fixture(const std::string& name) {
    return ReadAll(std::string(NOVEK_ICAL_FIXTURES) + "/" + name);
}

// The result points into the vector passed in, so that vector has to outlive it. The first match
// wins, and nullptr says that no event has exactly this text.
const Meaning* Find(const std::vector<Meaning>& all, const std::string& text) {
    for (const Meaning& m : all) {
        if (m.Text == text) {
            return &m;
        }
    }
    return nullptr;
}

// Both parts must occur in the same line, so that a reason found in the report belongs to the
// event it is expected for. An empty second part matches any line that holds the first.
bool Mentions(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
    for (const std::string& l : lines) {
        if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Before every one-time event of the fixtures, so that none counts as expired.
const TodayDate kToday = TodayDate::FromDate(2024, 1, 1);

class IcalTest : public ::testing::Test {
protected:
    // Timed events take their date from local time, so without a fixed zone the expected days
    // would depend on the machine. tzset makes the C library take up the changed TZ.
    void SetUp() override {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
};

TEST(PlaceInYear, DaysBeyondTheMonthCountOnIntoTheNext) {
    struct Case {
        int Year, Day, Month;
        CivilDate Want;
    };
    // The surplus over the length of the month moves on: 31.2.2025 is 28 + 3, hence 3 March, and
    // 31.2.2024 is 29 + 2, hence 2 March. Of the two century years, 2000 has a 29 February and
    // 2100 has none.
    const Case cases[] = {
        {2024, 29, 2, {2024, 2, 29}},   {2025, 29, 2, {2025, 3, 1}}, {2100, 29, 2, {2100, 3, 1}},
        {2000, 29, 2, {2000, 2, 29}},   {2024, 31, 2, {2024, 3, 2}}, {2025, 31, 2, {2025, 3, 3}},
        {2025, 30, 2, {2025, 3, 2}},    {2025, 31, 4, {2025, 5, 1}}, {2025, 31, 11, {2025, 12, 1}},
        {2025, 31, 12, {2025, 12, 31}}, {2025, 1, 1, {2025, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceInYear(c.Year, c.Day, c.Month), c.Want)
            << c.Day << "." << c.Month << "." << c.Year;
    }
    // Values below zero matter because integer division in C++ truncates toward zero, so day
    // arithmetic that works after the epoch can be off by one before it.
    for (std::int64_t d : {-800000, -1, 0, 1, 11016, 47541, 2932896}) {
        EXPECT_EQ(DaysFromCivil(CivilFromDays(d)), d);
    }
    // Two days apart means that 29 February 2000 lies between them.
    EXPECT_EQ(DaysFromCivil({2000, 3, 1}) - DaysFromCivil({2000, 2, 28}), 2);
}

TEST_F(IcalTest, ExportAndImportGiveBackEveryKindOfEvent) {
    TTerminDatei doc;
    // "jedes", "every", an empty text and "0" are four spellings of yearly. The days that do not
    // exist in their month and the twin entries are the cases that a plain conversion to dates
    // would lose.
    const std::vector<Ev> events = {
        {15, 3, "jedes", "1", "", 0, "Geburtstag Jörg"},
        {29, 2, "jedes", "1", "", 0, "Yearly 29 February"},
        {30, 2, "every", "1", "", 0, "Yearly 30 February"},
        {31, 2, "", "1", "", 0, "Yearly 31 February"},
        {31, 4, "0", "1", "", 0, "Yearly 31 April"},
        {31, 12, "jedes", "3", "", 1, "Silvester bis Neujahr"},
        {29, 2, "2025", "1", "", 0, "Once 29.02.2025"},
        {31, 4, "2024", "2", "7", 0, "Once 31.04.2024"},
        {3, 10, "jedes", "1", "14", 1, "Tag der Deutschen Einheit"},
        {10, 3, "jedes", "14", "31", 0, "Urlaub, lang; mit \"Zeichen\" \\ ÄÖÜß€"},
        {1, 1, " 2025", "1", "1 ", 0, "Jahreszahl mit Blank"},
        {24, 12, "jedes", "1", "", 0, "Twice"},
        {24, 12, "jedes", "1", "", 0, "Twice"},
    };
    for (const Ev& e : events) {
        Add(doc, e);
    }
    doc.ToDos.Insert(std::make_unique<std::string>(*Utf8ToCp1252("Brot")));
    doc.ToDos.Insert(std::make_unique<std::string>(*Utf8ToCp1252("Geschenk für Anna")));

    // The second argument is varied below while the UIDs must stay the same, so a UID may not
    // depend on it.
    const ExportResult exported = ExportICalendar(doc, 1766400000);
    EXPECT_EQ(exported.Events, static_cast<int>(events.size()));
    EXPECT_EQ(exported.ToDos, 2);
    EXPECT_TRUE(exported.Notes.empty());
    // The same calendar exported again carries the same UIDs.
    EXPECT_EQ(ExportICalendar(doc, 1766400999).Text.substr(0, 200).find("UID"),
              exported.Text.substr(0, 200).find("UID"));
    // Collects the UID lines in file order. getline leaves the carriage return at the end of each,
    // which does no harm as both sides of the comparison carry it.
    const auto uids = [](const std::string& text) {
        std::vector<std::string> u;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("UID:", 0) == 0) {
                u.push_back(line);
            }
        }
        return u;
    };
    const auto first = uids(exported.Text);
    EXPECT_EQ(first, uids(ExportICalendar(doc, 1766400999).Text));
    // The set drops duplicates, so equal sizes mean that no two lines are the same. The two
    // "Twice" events agree in each field and still need different UIDs.
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size())
        << "every UID is unique, also for twin events";

    TTerminDatei back;
    const ImportReport report = ImportICalendar(exported.Text, back, "jedes", kToday);
    ASSERT_TRUE(report.Parsed) << report.Error;
    // Both twins have to arrive: the duplicate check may not treat the second one as a copy of the
    // first when they come from the same file.
    EXPECT_EQ(report.AddedEvents, static_cast<int>(events.size()));
    EXPECT_EQ(report.AddedToDos, 2);
    EXPECT_EQ(Meanings(back), Meanings(doc));
    EXPECT_EQ(back.ToDos.Count(), 2);

    // Imported once more, nothing is added twice.
    const ImportReport again = ImportICalendar(exported.Text, back, "jedes", kToday);
    EXPECT_EQ(again.AddedEvents, 0);
    EXPECT_EQ(again.AddedToDos, 0);
    // Each entry that is left out gets its own line: 13 events and 2 to-do entries make 15.
    EXPECT_EQ(again.Skipped.size(), events.size() + 2);
    EXPECT_EQ(Meanings(back), Meanings(doc));
}

TEST_F(IcalTest, ExportWritesWhatOtherProgramsRead) {
    TTerminDatei doc;
    // Day 60 of a year is 29 February in a leap year (31 + 29) and 1 March in a common one (31 +
    // 28 + 1), which is where Novek shows the event. The start lies in 2000 because the 29th has
    // to exist there.
    Add(doc, {29, 2, "jedes", "1", "10", 1, "Schaltjahr"});
    // 31 April 2025 is written as 1 May, and X-NOVEK-DATE keeps the day as entered. The duration
    // "0" is exported as one day, so the end is 2 May.
    Add(doc, {31, 4, "2025", "0", "", 0, "April"});
    const std::string text = ExportICalendar(doc, 0).Text;
    // DTEND names the day after the last one, as iCalendar defines it. The trigger for 10 lead
    // days is 9 days and 16 hours before midnight, 232 of 240 hours, so the alarm falls at 08:00
    // on the tenth day before.
    for (const char* line :
         {"DTSTART;VALUE=DATE:20000229\r\n", "RRULE:FREQ=YEARLY;BYYEARDAY=60\r\n",
          "DTEND;VALUE=DATE:20000301\r\n", "CATEGORIES:HOLIDAY\r\n", "ACTION:DISPLAY\r\n",
          "TRIGGER:-P9DT16H\r\n", "DTSTART;VALUE=DATE:20250501\r\n",
          "DTEND;VALUE=DATE:20250502\r\n", "X-NOVEK-DATE:--0431\r\n", "SUMMARY:Schaltjahr\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // A one-time event does not repeat.
    EXPECT_EQ(text.find("RRULE"), text.rfind("RRULE"));
}

TEST_F(IcalTest, YearsUpTo9999AreWrittenAsDates) {
    TTerminDatei doc;
    Add(doc, {20, 4, "3001", "1", "", 0, "After 3000"});
    // Three days from 1 January end on the 3rd, so the exclusive end is 99990104, still a date of
    // four-digit years.
    Add(doc, {1, 1, "9999", "3", "", 0, "Last year"});
    Add(doc, {31, 12, "9999", "1", "", 0, "Last day"});
    const ExportResult exported = ExportICalendar(doc, 0);
    for (const char* line : {"DTSTART;VALUE=DATE:30010420\r\n", "DTEND;VALUE=DATE:30010421\r\n",
                             "DTSTART;VALUE=DATE:99990101\r\n", "DTEND;VALUE=DATE:99990104\r\n"}) {
        EXPECT_NE(exported.Text.find(line), std::string::npos) << line;
    }
    // A date that could not be formed must not slip out as zeros; the event is left out with a
    // note instead.
    EXPECT_EQ(exported.Text.find(":00000000T000000"), std::string::npos);
    // Its end, the day after, is no date of four digits.
    EXPECT_EQ(exported.Events, 2);
    EXPECT_TRUE(Mentions(exported.Notes, "Last day", "beyond the year 9999"));
    TTerminDatei back;
    ImportICalendar(exported.Text, back, "jedes", kToday);
    const auto all = Meanings(back);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(*Find(all, "After 3000"), (Meaning{20, 4, 3001, 1, 0, 0, "After 3000"}));
    EXPECT_EQ(*Find(all, "Last year"), (Meaning{1, 1, 9999, 3, 0, 0, "Last year"}));
}

TEST_F(IcalTest, ImportOfBirthdaysAsCalendarProgramsWriteThem) {
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(Fixture("birthdays.ics"), doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    const auto all = Meanings(doc);
    ASSERT_EQ(all.size(), 4u);
    // The longest alarm ahead wins; 15 minutes before an all-day event is the day before.
    EXPECT_EQ(*Find(all, "Geburtstag Jörg"), (Meaning{15, 3, 0, 1, 3, 0, "Geburtstag Jörg"}));
    EXPECT_EQ(*Find(all, "Geburtstag Lea"), (Meaning{29, 2, 0, 1, 0, 0, "Geburtstag Lea"}));
    EXPECT_TRUE(Mentions(r.Changed, "Geburtstag Lea", "1 March"));
    EXPECT_EQ(Find(all, "Tag der Deutschen Einheit")->Holiday, 1);
    // 21 July to 1 August is 11 + 1 = 12 days. The lead is held to 365 days, and the line below
    // checks that the report says so.
    EXPECT_EQ(*Find(all, "Sommerurlaub"), (Meaning{21, 7, 2025, 12, 365, 0, "Sommerurlaub"}));
    EXPECT_TRUE(Mentions(r.Changed, "Sommerurlaub", "365 lead days"));
    // Meaning turns each spelling of yearly into 0, so the stored word has to be read from the
    // event itself. It is the one passed to ImportICalendar.
    std::string yearText;
    doc.Events.ForEach([&](const TTermin& t) {
        if (t.Description.Text() == "Geburtstag Lea") {
            yearText = t.YearText.Text();
        }
    });
    EXPECT_EQ(yearText, "jedes");
    EXPECT_EQ(r.AddedToDos, 1);
    EXPECT_TRUE(Mentions(r.Skipped, "Altes erledigt", "already done"));
}

TEST_F(IcalTest, OneTimeEventsThatNovekWouldPurgeAreNotAdded) {
    // Added says whether the holiday is still expected in the calendar on the given day.
    struct Case {
        TodayDate Today;
        bool Added;
    };
    // Sommerurlaub lasts 21.07.-01.08.2025; Novek purges it from 32 days after.
    const Case cases[] = {{TodayDate::FromDate(2025, 9, 1), true},
                          {TodayDate::FromDate(2025, 9, 2), false},
                          {TodayDate::FromDate(2026, 6, 1), false}};
    // The last day is 1 August. On 1 September 31 days have passed and the event still comes in;
    // on 2 September it is 32 and the event is left out.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "today " << c.Today.Year << "-" << c.Today.Month << "-" << c.Today.Day);
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(Fixture("birthdays.ics"), doc, "jedes", c.Today);
        // The temporary vector lives to the end of this statement, which is enough for a
        // comparison with nullptr; the pointer must not be kept.
        EXPECT_EQ(Find(Meanings(doc), "Sommerurlaub") != nullptr, c.Added) << c.Today.Day;
        EXPECT_EQ(Mentions(r.Skipped, "Sommerurlaub", "ended more than 31 days ago"), !c.Added);
    }
}

// In the call with New York the clocks are five hours apart, not six: on 10 March 2024 New York is
// already on summer time while Berlin changes on the 31st.
TEST_F(IcalTest, TimedEventsLandOnTheirLocalDate) {
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(Fixture("timed.ics"), doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(r.Skipped.empty()) << r.Skipped.front();
    const auto all = Meanings(doc);
    // 20:30 in New York is 01:30 the next morning in Berlin.
    EXPECT_EQ(*Find(all, "Call with New York"),
              (Meaning{11, 3, 2024, 1, 0, 0, "Call with New York"}));
    // Berlin is one hour ahead of UTC in winter, so an instant from 23:00 UTC on 31 December
    // belongs to 1 January 2025.
    EXPECT_EQ(*Find(all, "Silvester in UTC"), (Meaning{1, 1, 2025, 1, 0, 0, "Silvester in UTC"}));
    EXPECT_EQ(*Find(all, "Conference"), (Meaning{12, 6, 2024, 3, 0, 0, "Conference"}));
    // An end at midnight does not claim the day that begins there, so the duration stays 1.
    EXPECT_EQ(Find(all, "Evening until midnight")->Duration, 1);
}

// An event here repeats each year or not at all. Taking "every second year" or "three times" as
// yearly would show it in years where it does not happen, so such rules cost the event and the
// report quotes the reason.
TEST_F(IcalTest, RepetitionsOtherThanYearlyAreReportedAndSkipped) {
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(Fixture("repeating.ics"), doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    EXPECT_EQ(r.AddedEvents, 1);
    EXPECT_EQ(Meanings(doc).front().Text, "Heiligabend 2024");
    const std::pair<const char*, const char*> skipped[] = {
        {"Yoga", "FREQ=WEEKLY"},   {"Miete", "FREQ=MONTHLY"}, {"Three summers", "COUNT=3"},
        {"Until 2030", "UNTIL="},  {"Except 2025", "EXDATE"}, {"Every second year", "INTERVAL=2"},
        {"First Sunday", "BYDAY"},
    };
    for (const auto& [what, why] : skipped) {
        EXPECT_TRUE(Mentions(r.Skipped, what, why)) << what;
    }
    // Equal counts make sure that nothing beyond the seven listed entries was left out.
    EXPECT_EQ(r.Skipped.size(), std::size(skipped));
}

TEST_F(IcalTest, SummariesAreStoredAsWindows1252AndReportedWhenChanged) {
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(Fixture("folded.ics"), doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    const auto all = Meanings(doc);
    ASSERT_EQ(all.size(), 4u);
    // The folded line is joined again, also inside a character, and cut to 50.
    const std::string longText = "Große Feier bei Müllers im Garten mit allen Freund";
    // The cut counts characters and not UTF-8 bytes: this text has 50 characters but takes 52
    // bytes, since ß and ü need two each.
    ASSERT_NE(Find(all, longText), nullptr);
    EXPECT_TRUE(Mentions(r.Changed, "Nachbärn", "cut to 50 characters"));
    // One "?" stands for each lost character and the blanks stay, so the words of 4, 8 and 5
    // letters can still be told apart.
    EXPECT_NE(Find(all, "???? ???????? ?????"), nullptr);
    EXPECT_TRUE(Mentions(r.Changed, "День рождения Ольги", "\"???? ???????? ?????\""));
    // Œ, the dash and € exist in Windows-1252 though not in ISO-8859-1, so they are kept and a
    // single character is lost.
    EXPECT_NE(Find(all, "Œuvre – 5 € ?"), nullptr);
    EXPECT_NE(Find(all, "Café Œuvre – 5 €"), nullptr);
    EXPECT_FALSE(Mentions(r.Changed, "Café", "stored as")) << "a text Windows-1252 holds is kept";
    EXPECT_EQ(r.Changed.size(), 3u);
}

TEST_F(IcalTest, WhatIsNoICalendarIsRefused) {
    // The last text needs its explicit length: 17 characters for the line with its line end, plus
    // the zero byte, at which a plain literal would have stopped.
    for (const std::string& text :
         {std::string("hello"), std::string("BEGIN:VEVENT\r\nEND:VEVENT\r\n"), std::string(),
          std::string("BEGIN:VCALENDAR\r\n\0\1\2", 18)}) {
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(text, doc, "jedes", kToday);
        EXPECT_FALSE(r.Parsed) << text;
        EXPECT_EQ(doc.Events.Count(), 0);
    }
}

std::string Calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// The summary doubles as the UID, so two events of one calendar need different summaries. The
// properties must again end in CRLF.
std::string Event(const std::string& summary, const std::string& props) {
    return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nSUMMARY:" + summary + "\r\n" + props +
           "END:VEVENT\r\n";
}

// What the calendar file's reader makes of the calendar once it is saved.
bool ReadsBackSound(TTerminDatei& doc) {
    const std::string bytes = doc.Serialize();
    TTerminDatei again;
    // Both halves count: the reader has to accept the bytes, and writing them again has to give
    // the same bytes. A value that the reader silently corrected would show up in the second half.
    return again.LoadBytes(bytes, "check.kal", kToday, kDeutsch).Ok() && again.Serialize() == bytes;
}

TEST_F(IcalTest, ValuesThatAreNoDatesAreReportedAndSkipped) {
    // 2026-15-01 is a one-time event in the past: it reaches the expiry
    // check, whose day axis has no 15th month.
    const TodayDate today = TodayDate::FromDate(2027, 6, 1);
    // The values break one rule each or several: month 0, 13 or 15, day 0 or 32, 29 February in
    // the common year 2027, hour 25, year 0, and a date one digit short.
    const char* const starts[] = {
        "DTSTART;VALUE=DATE:20271399", "DTSTART;VALUE=DATE:20270000", "DTSTART;VALUE=DATE:20270100",
        "DTSTART;VALUE=DATE:20270001", "DTSTART;VALUE=DATE:20271200", "DTSTART;VALUE=DATE:20270132",
        "DTSTART;VALUE=DATE:20261501", "DTSTART;VALUE=DATE:20270229", "DTSTART:20270132T100000Z",
        "DTSTART:20270101T250000",     "DTSTART;VALUE=DATE:00000101", "DTSTART;VALUE=DATE:2027013",
    };
    for (const char* start : starts) {
        // Each value is tried as a one-time and as a yearly event, because a yearly event has no
        // expiry that could hide a bad date.
        for (const char* rule : {"", "RRULE:FREQ=YEARLY\r\n"}) {
            TTerminDatei doc;
            // The good event beside the bad one shows that a bad date does not end the import; 29
            // February 2028 exists, so a check that is too strict would fail here as well.
            const ImportReport r =
                ImportICalendar(Calendar(Event("Bad", std::string(start) + "\r\n" + rule) +
                                         Event("Good", "DTSTART;VALUE=DATE:20280229\r\n")),
                                doc, "jedes", today);
            ASSERT_TRUE(r.Parsed) << start;
            EXPECT_EQ(r.AddedEvents, 1) << start;
            // Either wording will do: the property may already be unusable as text, or it may be
            // read and then found to be no date.
            EXPECT_TRUE(Mentions(r.Skipped, "\"Bad\"", "DTSTART") ||
                        Mentions(r.Skipped, "\"Bad\"", "is no date"))
                << start << ": " << (r.Skipped.empty() ? "" : r.Skipped.front());
            // A day or month outside its range that got into the calendar would surface when the
            // saved file is read back.
            EXPECT_TRUE(ReadsBackSound(doc)) << start;
        }
    }
    // An end that is no date makes the event unusable too.
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(
        Calendar(Event("Bad end", "DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20271301\r\n")),
        doc, "jedes", today);
    EXPECT_EQ(r.AddedEvents, 0);
    EXPECT_TRUE(Mentions(r.Skipped, "Bad end", "no date"));
}

TEST_F(IcalTest, RulesAndAlarmsThatLibicalDropsAreReported) {
    // These rules are malformed or out of any useful range. A parser that drops the property
    // leaves an event that looks as if it had no rule, which is why the import has to notice the
    // loss.
    const char* const rules[] = {"FREQ=WEEKLY;BYDAY=XX", "FREQ=YEARLY;INTERVAL=0",
                                 "FREQ=YEARLY;COUNT=-5", "FREQ=BOGUS",
                                 "FREQ=YEARLY;INTERVAL=2147483647"};
    for (const char* rule : rules) {
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(
            Calendar(Event("Ruled",
                           std::string("DTSTART;VALUE=DATE:20300101\r\nRRULE:") + rule + "\r\n")),
            doc, "jedes", kToday);
        EXPECT_EQ(r.AddedEvents, 0) << rule << " must not come in as a one-time event";
        // The report quotes the rule as the file had it, so the user can find the line.
        EXPECT_TRUE(Mentions(r.Skipped, "Ruled", std::string("RRULE value \"") + rule)) << rule;
    }
    // An alarm beyond any sense is left out and said so; the event comes in.
    TTerminDatei doc;
    const ImportReport r =
        ImportICalendar(Calendar(Event("Far alarm",
                                       "DTSTART;VALUE=DATE:20300101\r\nBEGIN:VALARM\r\n"
                                       "ACTION:DISPLAY\r\nTRIGGER:-P99999999W\r\nEND:VALARM\r\n")),
                        doc, "jedes", kToday);
    // Losing an alarm is less serious than losing a rule: the date is still right, so the event is
    // kept with no lead days and the alarm is listed under Skipped.
    EXPECT_EQ(r.AddedEvents, 1);
    EXPECT_TRUE(Mentions(r.Skipped, "Far alarm", "TRIGGER:-P99999999W"));
    EXPECT_EQ(Meanings(doc).front().Lead, 0);
}

TEST_F(IcalTest, FilesThatNestTooDeepOrEndTooEarlyAreRefused) {
    // Builds alarms nested inside each other. The calendar and the event already take two levels,
    // so the depth is the number of alarms plus 2.
    const auto nested = [](int alarms) {
        std::string body = "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\nSUMMARY:Deep\r\n";
        for (int i = 0; i < alarms; ++i) {
            body += "BEGIN:VALARM\r\n";
        }
        for (int i = 0; i < alarms; ++i) {
            body += "END:VALARM\r\n";
        }
        return Calendar(body + "END:VEVENT\r\n");
    };
    struct Case {
        std::string Text;
        bool Parsed;
        const char* Error;
    };
    // kMaxImportNesting - 2 alarms reach the limit exactly and pass; one more is refused. 300000
    // levels would exhaust the stack of a parser that recurses for each component. A byte order
    // mark before BEGIN is accepted.
    const Case cases[] = {
        {nested(kMaxImportNesting - 2), true, ""},
        {"\xEF\xBB\xBF" + nested(1), true, ""},
        {nested(kMaxImportNesting - 1), false, "nests components more than 32 deep"},
        {nested(300000), false, "nests components more than 32 deep"},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\nEND:VEVENT\r\n", false,
         "ends too early: BEGIN:VCALENDAR in line 1 has no END:VCALENDAR"},
        {"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\n", false,
         "ends too early: BEGIN:VEVENT in line 2 has no END:VEVENT"},
        {"BEGIN:VEVENT\r\nEND:VEVENT\r\n", false, "holds no calendar"},
    };
    for (const Case& c : cases) {
        TTerminDatei doc;
        // One event is there beforehand, so the count below tells a refused file (1) from an
        // imported one (2) and shows that a refusal leaves the calendar as it was.
        Add(doc, {1, 1, "jedes", "1", "", 0, "Already there"});
        const ImportReport r = ImportICalendar(c.Text, doc, "jedes", kToday);
        EXPECT_EQ(r.Parsed, c.Parsed) << c.Error;
        // For the cases that parse, the expected text is empty and matches any string; the check
        // has meaning for the refused ones.
        EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
        EXPECT_EQ(doc.Events.Count(), c.Parsed ? 2 : 1);
    }
    // Components closed out of order: that one event is skipped, the rest comes in.
    TTerminDatei doc;
    // The event ends while its alarm is still open. Opening and closing lines balance in number,
    // so only their order gives the mistake away.
    const ImportReport r = ImportICalendar(
        Calendar("BEGIN:VEVENT\r\nSUMMARY:Crossed\r\nDTSTART;VALUE=DATE:20300101\r\n"
                 "BEGIN:VALARM\r\nEND:VEVENT\r\nEND:VALARM\r\n" +
                 Event("Fine", "DTSTART;VALUE=DATE:20300102\r\n")),
        doc, "jedes", kToday);
    EXPECT_EQ(r.AddedEvents, 1);
    EXPECT_TRUE(Mentions(r.Skipped, "VEVENT in line 4", "do not end in the order"));
}

TEST_F(IcalTest, LongLinesAreReadWithoutLibicalSeeingThem) {
    // A long description is not needed and a long summary is cut; both are
    // read in one pass, whatever their folding.
    std::string folded = "SUMMARY:";
    // Unfolding removes the line break and the one blank after it, so the pieces join without a
    // gap: "FaltungLange". The escaped comma turns into a plain one.
    for (int i = 0; i < 20000; ++i) {
        folded += "Lange Zeile \\, mit Faltung\r\n ";
    }
    folded += "Ende\r\n";
    // The description of 3 MiB may be ignored, but the rule of over 100000 characters may not: it
    // decides when the event repeats, so that event is skipped rather than imported without it.
    const std::string text = Calendar(
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\nDESCRIPTION:" + std::string(3 << 20, 'x') +
        "\r\n" + folded + "END:VEVENT\r\n" +
        Event("Long rule", "DTSTART;VALUE=DATE:20300101\r\nRRULE:FREQ=YEARLY;X=" +
                               std::string(100000, '1') + "\r\n"));
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(text, doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed) << r.Error;
    ASSERT_EQ(r.AddedEvents, 1);
    // One piece has 25 characters after unescaping, so two of them make up the 50 that are kept.
    EXPECT_EQ(Meanings(doc).front().Text, "Lange Zeile , mit FaltungLange Zeile , mit Faltung");
    EXPECT_TRUE(Mentions(r.Changed, "Lange Zeile", "cut to 50 characters"));
    EXPECT_TRUE(Mentions(r.Skipped, "VEVENT in line", "(RRULE) is longer than 64 KiB"));
}

class ZoneTest : public IcalTest {
protected:
    // Puts Berlin back, so that tests running later in the same process do not inherit the last
    // zone of a loop.
    void TearDown() override {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    // Both calls are needed: setenv changes the variable, tzset makes the C library use it.
    static void Zone(const char* tz) {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
};

// Far west and far east of every zone that a file names, and one with
// daylight saving time.
const char* const kZones[] = {"Europe/Berlin", "Pacific/Kiritimati", "Pacific/Pago_Pago",
                              "America/Adak"};

TEST_F(ZoneTest, ARoundTripGivesBackTheCalendarByteForByte) {
    TTerminDatei doc;
    // Four entries share 24 December to check that the order within a day survives. The others
    // carry spellings that mean the same as a simpler one, such as " 1" or an empty duration, and
    // would be lost if the import wrote them anew.
    const std::vector<Ev> events = {
        {24, 12, "jedes", "1", "", 0, "First of the day"},
        {24, 12, "", "1", "", 0, "Second, year text empty"},
        {24, 12, "0", "0", "", 0, "Third, year 0, duration 0"},
        {24, 12, "every", "1", "", 0, "Fourth, every"},
        {31, 4, "jedes", "1", "100", 0, "31 April, 100 lead days"},
        {29, 2, "jedes", " 1", "365", 1, "Leap day, holiday"},
        {31, 12, " 2025", "999", "1 ", 0, "Long, with blanks"},
        {1, 1, "2024", "3", "14", 0, "New Year 2024"},
        {15, 7, "2030", "", "0", 0, "Empty duration, lead 0"},
        {16, 7, "jedes", "1", "", 0, "  Blanks around  "},
    };
    for (const Ev& e : events) {
        Add(doc, e);
    }
    // Bytes behind the terminators, as an edited event keeps them.
    auto odd = std::make_unique<TTermin>(kDeutsch);
    odd->Description.Set("Edited once");
    // The text ends at the first zero, so the year reads "2026" and the duration below "2". The
    // bytes behind it mean nothing to a reader but belong to the file, so the comparison needs
    // them back.
    odd->YearText.Bytes = {'2', '0', '2', '6', '\0', 's', '\0'};
    odd->DurationText.Bytes = {'2', '\0', '9', '\0'};
    // Any nonzero value means holiday; the 7 shows that the number itself is carried over and not
    // reduced to 1.
    odd->Holiday = 7;
    doc.Events.Insert(std::move(odd));
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
    doc.ToDos.Insert(std::make_unique<std::string>(*Utf8ToCp1252("Geschenk für Anna")));
    doc.ToDos.Insert(std::make_unique<std::string>(" Milch, 2 Liter  "));
    const std::string original = doc.Serialize();

    // The zones reach from UTC+14 in Kiritimati to UTC-11 in Pago Pago. An all-day date treated as
    // an instant would slip by a day in at least one of them.
    for (const char* zone : kZones) {
        Zone(zone);
        // The first minute of the day, 08:00 and the last minute. The alarm moves with this time,
        // yet the number of lead days that comes back may not change.
        for (int notify : {0, 8 * 60, 23 * 60 + 59}) {
            ExportOptions options;
            options.NotifyMinutes = notify;
            const ExportResult exported = ExportICalendar(doc, 1766400000, options);
            TTerminDatei back;
            const ImportReport r = ImportICalendar(exported.Text, back, "jedes", kToday);
            ASSERT_TRUE(r.Parsed) << r.Error;
            EXPECT_TRUE(r.Skipped.empty()) << zone << ": " << r.Skipped.front();
            // Compares serialized bytes, so order, blanks and the bytes behind the terminators
            // count along with the meaning.
            EXPECT_EQ(back.Serialize(), original) << zone << " " << notify;
        }
    }

    // Without the record (another program kept only the texts), the texts
    // still come back as stored, and in their order.
    Zone("Europe/Berlin");
    std::string texts = ExportICalendar(doc, 0).Text;
    // Each pass removes one record and searches again from the start, so the loop ends when none
    // is left.
    for (std::size_t at; (at = texts.find("X-NOVEK-RECORD:")) != std::string::npos;) {
        std::size_t end = at;
        // Steps from line end to line end. A line that begins with a blank continues the one
        // before it and has to go as well, or it would be joined to the property ahead of the
        // record.
        do {
            end = texts.find("\r\n", end) + 2;
        } while (texts[end] == ' ');  // and the lines folded into it
        texts.erase(at, end - at);
    }
    TTerminDatei back;
    ASSERT_TRUE(ImportICalendar(texts, back, "jedes", kToday).Parsed);
    std::vector<std::string> got;
    // The raw texts are collected unsorted and not through Meanings, so a changed blank, spelling
    // or order is noticed.
    back.Events.ForEach([&](const TTermin& t) {
        got.push_back(std::string(t.YearText.Text()) + "|" + std::string(t.DurationText.Text()) +
                      "|" + std::string(t.LeadDaysText.Text()) + "|" +
                      std::string(t.Description.Text()));
    });
    std::vector<std::string> want;
    doc.Events.ForEach([&](const TTermin& t) {
        want.push_back(std::string(t.YearText.Text()) + "|" + std::string(t.DurationText.Text()) +
                       "|" + std::string(t.LeadDaysText.Text()) + "|" +
                       std::string(t.Description.Text()));
    });
    EXPECT_EQ(got, want);
}

TEST_F(IcalTest, AlarmsCountInDaysOfTheCalendar) {
    struct Case {
        const char* Start;
        const char* Trigger;
        int Lead;
    };
    // 13 days and 16 hours before midnight is 08:00 on the 14th day ahead, so it counts as 14; 16
    // hours alone fall on the day before. In the last two rows 23:00 UTC is midnight of the 15th
    // in Berlin, the day of the event, while 22:00 UTC is still the 14th.
    const Case cases[] = {
        {"DTSTART;VALUE=DATE:20260115", "TRIGGER:-P13DT16H", 14},
        {"DTSTART;VALUE=DATE:20260115", "TRIGGER:-PT16H", 1},
        {"DTSTART;VALUE=DATE:20260115", "TRIGGER:-P2W", 14},
        {"DTSTART;VALUE=DATE:20260115", "TRIGGER:PT0S", 0},
        // Across the change to summer time, a day is still a day.
        {"DTSTART;VALUE=DATE:20300501", "TRIGGER:-P100D", 100},
        {"DTSTART;VALUE=DATE:20261101", "TRIGGER:-P365D", 365},
        // At a date and time: the lead days up to the local date.
        {"DTSTART;VALUE=DATE:20260115", "TRIGGER;VALUE=DATE-TIME:20260105T080000Z", 10},
        {"DTSTART:20260115T100000Z", "TRIGGER;VALUE=DATE-TIME:20260114T230000Z", 0},
        {"DTSTART:20260115T100000Z", "TRIGGER;VALUE=DATE-TIME:20260114T220000Z", 1},
    };
    for (const Case& c : cases) {
        TTerminDatei doc;
        const ImportReport r =
            ImportICalendar(Calendar(Event("Alarm", std::string(c.Start) +
                                                        "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n" +
                                                        c.Trigger + "\r\nEND:VALARM\r\n")),
                            doc, "jedes", kToday);
        ASSERT_EQ(r.AddedEvents, 1) << c.Trigger;
        EXPECT_EQ(Meanings(doc).front().Lead, c.Lead) << c.Start << " " << c.Trigger;
    }
    // An alarm after the start gives no lead days, and the report says so.
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(
        Calendar(Event("Late",
                       "DTSTART;VALUE=DATE:20260115\r\nBEGIN:VALARM\r\n"
                       "TRIGGER;VALUE=DATE-TIME:20260120T080000Z\r\nEND:VALARM\r\n")),
        doc, "jedes", kToday);
    EXPECT_TRUE(Mentions(r.Changed, "Late", "an alarm after the start"));
}

TEST_F(ZoneTest, OutlookAllDayEventsLandOnTheirOwnDates) {
    // The zone is defined in the text itself, since its name is not one of the usual region and
    // city names. Its rules give the last Sundays of October and March.
    const std::string zone =
        "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\nBEGIN:STANDARD\r\n"
        "DTSTART:16011028T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
        "DTSTART:16010325T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    // The first event carries Outlook's all-day flag. The second has no flag and has to be
    // recognized by running from midnight to midnight in its own zone. The third is an ordinary
    // timed event for contrast.
    const std::string text =
        Calendar(zone +
                 Event("Flagged",
                       "DTSTART;TZID=W. Europe Standard Time:20261224T000000\r\n"
                       "DTEND;TZID=W. Europe Standard Time:20261225T000000\r\n"
                       "X-MICROSOFT-CDO-ALLDAYEVENT:TRUE\r\n") +
                 Event("Midnight to midnight",
                       "DTSTART;TZID=W. Europe Standard Time:20260101T000000\r\n"
                       "DTEND;TZID=W. Europe Standard Time:20260103T000000\r\n") +
                 Event("Timed",
                       "DTSTART;TZID=W. Europe Standard Time:20260701T230000\r\n"
                       "DTEND;TZID=W. Europe Standard Time:20260701T233000\r\n"));
    for (const char* tz : kZones) {
        Zone(tz);
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(text, doc, "jedes", kToday);
        ASSERT_EQ(r.AddedEvents, 3) << tz;
        const auto all = Meanings(doc);
        EXPECT_EQ(*Find(all, "Flagged"), (Meaning{24, 12, 2026, 1, 0, 0, "Flagged"})) << tz;
        // The end on 3 January is exclusive, so the event covers the 1st and 2nd.
        EXPECT_EQ(*Find(all, "Midnight to midnight"),
                  (Meaning{1, 1, 2026, 2, 0, 0, "Midnight to midnight"}))
            << tz;
        // A timed event still lands on its date here: 23:00 in Berlin is the
        // next day in Kiritimati.
        const int day = std::string(tz) == "Pacific/Kiritimati" ? 2 : 1;
        // 23:00 in Berlin in July is 21:00 UTC. That is 11:00 on 2 July in Kiritimati, and still 1
        // July in Pago Pago (10:00) and Adak (12:00).
        EXPECT_EQ(Find(all, "Timed")->Day, day) << tz;
    }
}

TEST_F(IcalTest, HolidaysByTheirNamesInTheSixLanguages) {
    // A category has to match as a whole, whatever its case, accented letters included: "Holiday
    // Inn" does not count. In a list such as "Work,Feiertag" one matching entry is enough.
    const std::pair<const char*, bool> categories[] = {
        {"HOLIDAY", true},
        {"Holidays", true},
        {"Public Holiday", true},
        {"Feiertag", true},
        {"feiertage", true},
        {"Jour férié", true},
        {"JOURS FÉRIÉS", true},
        {"Fériés", true},
        {"Festività", true},
        {"festivo", true},
        {"Feriado", true},
        {"Día festivo", true},
        {"Fierdag", true},
        {"Work,Feiertag", true},
        {"Birthday", false},
        {"Holiday Inn", false},
        {"", false},
    };
    for (const auto& [category, holiday] : categories) {
        // The empty category stands for an event without any CATEGORIES line, not for one with an
        // empty value.
        const std::string props =
            std::string("DTSTART;VALUE=DATE:20301003\r\n") +
            (*category != '\0' ? std::string("CATEGORIES:") + category + "\r\n" : std::string());
        // With AllHolidays set, each event becomes a holiday whatever its category says.
        for (const bool all : {false, true}) {
            TTerminDatei doc;
            ImportOptions options;
            options.AllHolidays = all;
            ImportICalendar(Calendar(Event("Day", props)), doc, "jedes", kToday, options);
            ASSERT_EQ(doc.Events.Count(), 1);
            EXPECT_EQ(Meanings(doc).front().Holiday, holiday || all) << category << " " << all;
        }
    }
    // A feed that names itself so, without categories, gets a hint.
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(
        "BEGIN:VCALENDAR\r\nX-WR-CALNAME:Feiertage in Deutschland\r\n" +
            Event("Neujahr", "DTSTART;VALUE=DATE:20300101\r\n") + "END:VCALENDAR\r\n",
        doc, "jedes", kToday);
    // One hint for the feed, which points to the option that would mark its events as holidays.
    ASSERT_EQ(r.Hints.size(), 1u);
    EXPECT_NE(r.Hints.front().find("--holidays"), std::string::npos);
}

TEST_F(IcalTest, WhatCannotBeKeptIsReported) {
    // Holds one entry for each kind of loss: cancelled items, to-do properties with no place in a
    // plain text, durations that are too long and a line break within a summary.
    const std::string text =
        Calendar(Event("Cancelled meeting", "DTSTART;VALUE=DATE:20300101\r\nSTATUS:CANCELLED\r\n") +
                 "BEGIN:VTODO\r\nSUMMARY:Cancelled task\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nSUMMARY:Steuer\r\nDUE;VALUE=DATE:20300531\r\nPRIORITY:1\r\n"
                 "RRULE:FREQ=YEARLY\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nSUMMARY:Plain\r\nEND:VTODO\r\n" +
                 Event("Sabbatical", "DTSTART;VALUE=DATE:20300101\r\nDURATION:P999D\r\n") +
                 Event("Yearly long",
                       "DTSTART;VALUE=DATE:20000301\r\nDURATION:P700D\r\n"
                       "RRULE:FREQ=YEARLY\r\n") +
                 Event("Two\\nlines", "DTSTART;VALUE=DATE:20300102\r\n"));
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(text, doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    EXPECT_TRUE(Mentions(r.Skipped, "Cancelled meeting", "cancelled"));
    EXPECT_TRUE(Mentions(r.Skipped, "Cancelled task", "cancelled"));
    EXPECT_TRUE(
        Mentions(r.Changed, "Steuer",
                 "due date (DUE), priority (PRIORITY) and repetition (RRULE) are left out"));
    // With the empty second part this asks whether any line names "Plain" at all; an entry that
    // lost nothing must not be listed as changed.
    EXPECT_FALSE(Mentions(r.Changed, "Plain", ""));
    // "Steuer" and "Plain" come in; the cancelled task does not.
    EXPECT_EQ(r.AddedToDos, 2);
    // The date text of the reminder list shows an end up to 31 December of
    // the next year: from 1 January 2030 that is 730 days, from 1 March in
    // a common year 671.
    const auto all = Meanings(doc);
    // 2030 and 2031 are both common years, so 365 + 365 = 730 days reach to 31 December 2031.
    EXPECT_EQ(Find(all, "Sabbatical")->Duration, 730);
    EXPECT_TRUE(Mentions(r.Changed, "Sabbatical", "lasts 999 days; stored with 730"));
    // 1 March to 31 December is 306 days, and the following year adds 365, which gives 671 of the
    // 700 asked for.
    EXPECT_EQ(Find(all, "Yearly long")->Duration, 671);
    ASSERT_NE(Find(all, "Two lines"), nullptr);
    EXPECT_TRUE(
        Mentions(r.Changed, "Two", "line breaks and other control characters became blanks"));
    // A "?" marks a character that Windows-1252 lacks. A line break is replaced by a blank and
    // must not be reported as such a loss.
    EXPECT_FALSE(Mentions(r.Changed, "Two", "\"?\""));

    // Imported again: everything is there, and only that is said.
    const ImportReport again = ImportICalendar(text, doc, "jedes", kToday);
    // The duplicate check has to compare what would be stored, not what the file says:
    // "Sabbatical" lasts 999 days in the file but 730 in the calendar, and must still be
    // recognized.
    EXPECT_TRUE(again.Changed.empty()) << again.Changed.front();
    EXPECT_TRUE(Mentions(again.Skipped, "Two lines", "already in the calendar"));
}

// The tool: files, the lock against a running novek, dry runs.
class IcalToolTest : public IcalTest {
protected:
    // The base class goes first to set the time zone. After that the folder is built anew, with
    // its own configuration and runtime folders, so the tests do not read or touch those of the
    // user.
    void SetUp() override {
        IcalTest::SetUp();
        dir_ = fs::temp_directory_path() / ("novek-ical-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
        // The XDG base directory specification wants the runtime folder open to its owner alone,
        // so the mode is set instead of left to the umask.
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        // The calendar already holds one event that birthdays.ics contains as well, so each import
        // of that file meets a duplicate.
        TTerminDatei doc;
        Add(doc, {15, 3, "jedes", "1", "", 0, "Geburtstag Jörg"});
        ASSERT_TRUE(doc.SaveFile(Path("cal.kal")).Ok());
        std::ofstream(Path("in.ics"), std::ios::binary) << Fixture("birthdays.ics");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Bytes(const std::string& name) const { return ReadAll(Path(name)); }

    struct Run {
        int Status;
        std::string Out, Err;
    };
    // Runs the tool inside this process and catches both streams. The callback stands for taking
    // the lock, and false plays a running novek.
    Run Ical(std::vector<std::string> args, bool novekRuns = false) {
        std::ostringstream out, err;
        const int status = RunIcal(args, out, err, [&] { return !novekRuns; });
        return {status, out.str(), err.str()};
    }

    fs::path dir_;
};

TEST_F(IcalToolTest, ImportSavesAndReports) {
    const Run r = Ical({"import", Path("in.ics"), Path("cal.kal")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The tool imports on the system's date, long after the holiday of 2025 ended.
    EXPECT_NE(r.Out.find("added 2 events and 1 to-do entries"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("already in the calendar"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\"Sommerurlaub\" (2025-07-21): ended more than 31 days ago"),
              std::string::npos)
        << r.Out;
    TTerminDatei doc;
    ASSERT_EQ(doc.LoadFile(Path("cal.kal"), TodayDate::FromDate(2026, 1, 1), kDeutsch).Status,
              IoStatus::Ok);
    // The file has four events: "Geburtstag Jörg" is already there and "Sommerurlaub" has ended,
    // which leaves two. With the one from SetUp that makes three.
    EXPECT_EQ(doc.Events.Count(), 3);
}

TEST_F(IcalToolTest, NothingIsWrittenOnADryRunOrWhileNovekRuns) {
    const std::string before = Bytes("cal.kal");
    const Run dry = Ical({"import", Path("in.ics"), Path("cal.kal"), "--dry-run"});
    EXPECT_EQ(dry.Status, 0);
    EXPECT_NE(dry.Out.find("would add 2 events"), std::string::npos) << dry.Out;
    const Run running = Ical({"import", Path("in.ics"), Path("cal.kal")}, true);
    EXPECT_EQ(running.Status, 1);
    EXPECT_NE(running.Err.find("novek is running"), std::string::npos);
    EXPECT_EQ(Bytes("cal.kal"), before);
}

// A sync writes nothing while novek runs; once a calendar has synced, its
// export names each event by the UID of its item.
TEST_F(IcalToolTest, SyncWaitsForNovekAndTheExportTakesTheSyncsUids) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
    // Later the pointer is only tested for null.
    const std::string restore = oldState != nullptr ? oldState : "";
    ::setenv("XDG_STATE_HOME", Path("state").c_str(), 1);
    const fs::path vdir = dir_ / "vdir";
    fs::create_directories(vdir);
    const std::string before = Bytes("cal.kal");

    const Run running = Ical({"sync", Path("cal.kal"), vdir.string()}, true);
    EXPECT_EQ(running.Status, 1);
    EXPECT_NE(running.Err.find("novek is running"), std::string::npos) << running.Err;
    EXPECT_EQ(Bytes("cal.kal"), before);
    // Besides the calendar, neither the folder of items nor the sync state may be touched, or the
    // next sync would start from a state that was never reached.
    EXPECT_TRUE(fs::is_empty(vdir));
    EXPECT_FALSE(fs::exists(dir_ / "state"));

    const Run synced = Ical({"sync", Path("cal.kal"), vdir.string()});
    ASSERT_EQ(synced.Status, 0) << synced.Err;
    std::vector<std::string> uids;
    for (const auto& entry : fs::directory_iterator(vdir)) {
        const std::string text = ReadAll(entry.path().string());
        // The line break in the search text makes sure that the hit is at the start of a line.
        const auto at = text.find("\r\nUID:");
        ASSERT_NE(at, std::string::npos) << text;
        // The 6 skips the line break and "UID:", 2 + 4 characters; the value runs up to the next
        // line break.
        uids.push_back(text.substr(at + 6, text.find("\r\n", at + 6) - at - 6));
    }
    // The calendar has one event, so the sync writes one item.
    ASSERT_EQ(uids.size(), 1u);
    const Run exported = Ical({"export", Path("cal.kal"), Path("out.ics")});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    EXPECT_NE(Bytes("out.ics").find("\r\nUID:" + uids.front() + "\r\n"), std::string::npos)
        << Bytes("out.ics");

    // An unset variable and an empty one are different things to a program, so the variable is
    // removed again if it was not there before.
    if (oldState != nullptr) {
        ::setenv("XDG_STATE_HOME", restore.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

// The lock that novek's single instance holds, in the one folder of the user:
// the tool sees it whatever its environment says (as from cron, ssh or su).
TEST_F(IcalToolTest, TheRealProgramTakesTheLockOfARunningNovek) {
    if (std::getenv("NOVEK_OWN_LOCK_FOLDER") == nullptr) {
        GTEST_SKIP() << "the lock folder would be the user's own: no private mount here";
    }
    const std::string folder = InstanceLockFolder();
    ASSERT_FALSE(folder.empty());
    const std::string before = Bytes("cal.kal");
    // The shell runs this line, so the paths are quoted. Standard output is dropped and the
    // messages go to err.txt, where the checks below read them.
    const std::string import = std::string("'") + NOVEK_ICAL_PROGRAM + "' import '" +
                               Path("in.ics") + "' '" + Path("cal.kal") + "' >/dev/null 2>'" +
                               Path("err.txt") + "'";
    {
        // The inner block limits the life of the lock: it is given up when held is destroyed, and
        // the import after the block depends on that.
        std::unique_ptr<InstanceLock> held;
        ASSERT_EQ(InstanceLock::TryHold(InstanceLockPath(folder), "novek", held),
                  InstanceLock::Outcome::Held);
        // Each prefix changes the environment for the child alone: as it is, without the runtime
        // folder, with a different one, and with home and temporary folder changed too. If the
        // lock path followed any of these, the import would find no lock and go ahead.
        for (const std::string& env :
             {std::string(), std::string("env -u XDG_RUNTIME_DIR "),
              "env XDG_RUNTIME_DIR='" + Path("") + "' ",
              "env -u XDG_RUNTIME_DIR HOME=/nonexistent TMPDIR='" + Path("") + "' "}) {
            SCOPED_TRACE(env);
            const int status = std::system((env + import).c_str());
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(Bytes("err.txt").find("novek is running"), std::string::npos);
            EXPECT_EQ(Bytes("cal.kal"), before);
        }
    }
    // The same command succeeds once the lock is free, which shows that the refusals above came
    // from the lock and not from the command.
    EXPECT_EQ(WEXITSTATUS(std::system(import.c_str())), 0) << Bytes("err.txt");
    EXPECT_NE(Bytes("cal.kal"), before);
}

// A second novek-ical that holds the lock is named as such, not as novek.
TEST_F(IcalToolTest, TheRealProgramNamesAnotherImportThatHoldsTheLock) {
    if (std::getenv("NOVEK_OWN_LOCK_FOLDER") == nullptr) {
        GTEST_SKIP() << "the lock folder would be the user's own: no private mount here";
    }
    const std::string lockPath = InstanceLockPath(InstanceLockFolder());
    // A process named novek-ical holds the lock as novek-ical's lock file
    // does: flock(1) under that name keeps it while its child sleeps.
    fs::copy_file("/usr/bin/flock", Path("novek-ical"));
    const pid_t holder = ::fork();
    // The child moves into a process group of its own, whose id is its pid. The kill on -holder
    // later reaches flock and its sleep without touching the test. If the program cannot be
    // started, _exit ends the child before it could run the rest of the tests.
    if (holder == 0) {
        ::setpgid(0, 0);
        ::execl(Path("novek-ical").c_str(), "novek-ical", lockPath.c_str(), "sleep", "30",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to 200 times 10 ms, two seconds in all, for flock to create the file.
    for (int i = 0; i < 200 && !fs::exists(lockPath); ++i) {
        ::usleep(10000);
    }
    // The buffer starts as zeros and gethostname gets one byte less, so the name stays terminated
    // even when it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Writing into the existing file keeps flock's hold on it, because the lock belongs to the
    // open file and not to its contents. The first line names the holder by its pid.
    std::ofstream(lockPath) << holder << "\n\n" << host << "\n";
    const std::string before = Bytes("cal.kal");
    const std::string import = std::string("'") + NOVEK_ICAL_PROGRAM + "' import '" +
                               Path("in.ics") + "' '" + Path("cal.kal") + "' >/dev/null 2>'" +
                               Path("err.txt") + "'";
    // Measures whether the import gives up by itself: the holder sleeps for 30 seconds, so an
    // import that waited for it would miss the bound of 10 seconds below.
    const auto started = std::chrono::steady_clock::now();
    const int status = std::system(import.c_str());
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(-holder, SIGKILL);  // flock and its sleep
    ::waitpid(holder, nullptr, 0);
    // Ending the holder frees the lock but leaves the file, so it is removed for whichever test
    // takes the lock next.
    fs::remove(lockPath);
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Bytes("err.txt").find("another novek-ical is importing"), std::string::npos)
        << Bytes("err.txt");
    EXPECT_EQ(Bytes("cal.kal"), before);
}

TEST_F(IcalToolTest, TheMessageNamesWhatHoldsTheLock) {
    // A holder without a name is treated as novek itself, the case in which going ahead would do
    // the most harm. Another program is called by its own name.
    const std::pair<const char*, const char*> cases[] = {
        {"novek", "novek is running; it would overwrite"},
        {"", "novek is running; it would overwrite"},
        {"novek-ical", "another novek-ical is importing"},
        {"backup-tool", "backup-tool holds novek's lock"},
    };
    const std::string before = Bytes("cal.kal");
    for (const auto& [holder, message] : cases) {
        std::ostringstream out, err;
        // The callback refuses the lock and reports the holder, so no process has to run for the
        // four messages.
        const int status = RunIcal({"import", Path("in.ics"), Path("cal.kal")}, out, err,
                                   [holder = std::string(holder)] {
                                       return LockOutcome{false, holder};
                                   });
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.str().find(message), std::string::npos) << holder << ": " << err.str();
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(Bytes("cal.kal"), before);

    // A file that cannot be imported is refused before the lock is asked for.
    std::string deep = "BEGIN:VCALENDAR\r\n";
    // 40 alarms inside a calendar exceed the limit of 32. None of them is closed either, but the
    // depth is what gets reported.
    for (int i = 0; i < 40; ++i) {
        deep += "BEGIN:VALARM\r\n";
    }
    std::ofstream(Path("deep.ics"), std::ios::binary) << deep;
    int asked = 0;
    std::ostringstream out, err;
    EXPECT_EQ(RunIcal({"import", Path("deep.ics"), Path("cal.kal")}, out, err,
                      [&] {
                          ++asked;
                          return LockOutcome{true};
                      }),
              1);
    // The counter in the callback proves the order: the file is judged first, and a bad one does
    // not reach the lock.
    EXPECT_EQ(asked, 0);
    EXPECT_NE(err.str().find("nests components more than 32 deep"), std::string::npos) << err.str();
}

TEST_F(IcalToolTest, ReadOnlyCalendarIsNotReportedAsAdded) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold for root";
    }
    // Both permissions are needed. With a writable folder, a save that writes a new file and
    // renames it over the old one would still succeed on a read-only file.
    fs::permissions(Path("cal.kal"), fs::perms::owner_read);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    const Run r = Ical({"import", Path("in.ics"), Path("cal.kal")});
    // Given back right after the run and before the checks, because TearDown could not empty a
    // folder without write permission.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(r.Status, 1);
    // The report may not claim success before the save has succeeded, so "added" must be missing
    // altogether.
    EXPECT_EQ(r.Out.find("added"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("nothing was imported"), std::string::npos) << r.Err;
}

TEST_F(IcalToolTest, ExportWritesIntoDevicesAsTheyAre) {
    const Run null = Ical({"export", Path("cal.kal"), "/dev/null"});
    EXPECT_EQ(null.Status, 0) << null.Err;
    // Both spellings end up in the stream handed to RunIcal, which is why the text can be found in
    // Out.
    for (const char* out : {"/dev/stdout", "-"}) {
        const Run stdOut = Ical({"export", Path("cal.kal"), out});
        EXPECT_EQ(stdOut.Status, 0) << stdOut.Err;
        EXPECT_NE(stdOut.Out.find("SUMMARY:Geburtstag Jörg\r\n"), std::string::npos) << out;
    }
    // A pipe, as /dev/stdout is under a shell's pipeline.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    std::string got;
    // Opening a pipe for writing blocks until somebody opens it for reading, so a second process
    // has to read while the tool writes.
    const pid_t reader = ::fork();
    if (reader == 0) {
        std::ifstream in(Path("pipe"), std::ios::binary);
        // Copies until the writer closes the pipe. The output file is a temporary and is closed at
        // the end of this statement, so its data is written before _exit, which would not flush
        // it.
        std::ofstream(Path("from-pipe.ics"), std::ios::binary) << in.rdbuf();
        ::_exit(0);
    }
    const Run piped = Ical({"export", Path("cal.kal"), Path("pipe")});
    // Waiting for the reader makes sure that its file is complete before it is compared.
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_NE(Bytes("from-pipe.ics").find("SUMMARY:Geburtstag Jörg\r\n"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(Path("pipe"))) << "the pipe is written into, not replaced";
}

TEST_F(IcalToolTest, DamagedOrForeignFilesChangeNothing) {
    std::ofstream(Path("foreign.kal"), std::ios::binary) << "not a calendar at all";
    std::string damaged = Bytes("cal.kal");
    // Dropping the last 20 bytes leaves a file that begins like a calendar but is incomplete,
    // unlike the foreign one, which is wrong from its first byte.
    damaged.resize(damaged.size() - 20);
    std::ofstream(Path("damaged.kal"), std::ios::binary) << damaged;
    std::ofstream(Path("bad.ics"), std::ios::binary) << "this is no iCalendar\n";
    const std::string before = Bytes("cal.kal");

    for (const char* kal : {"foreign.kal", "damaged.kal", "missing.kal"}) {
        // A missing file counts as an empty text, so the comparison below also fails if the import
        // creates one with contents.
        const std::string kept = fs::exists(Path(kal)) ? Bytes(kal) : "";
        const Run r = Ical({"import", Path("in.ics"), Path(kal)});
        EXPECT_EQ(r.Status, 1) << kal;
        EXPECT_FALSE(r.Err.empty()) << kal;
        EXPECT_EQ(fs::exists(Path(kal)) ? Bytes(kal) : "", kept) << kal;
        EXPECT_EQ(Ical({"export", Path(kal)}).Status, 1) << kal;
    }
    const Run bad = Ical({"import", Path("bad.ics"), Path("cal.kal")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("cannot be imported: holds no calendar"), std::string::npos) << bad.Err;
    EXPECT_EQ(Ical({"import", Path("none.ics"), Path("cal.kal")}).Status, 1);
    EXPECT_EQ(Bytes("cal.kal"), before);
}

TEST_F(IcalToolTest, ExportedAndImportedTheCalendarFileComesBackTheSame) {
    TTerminDatei doc;
    // The spellings differ on purpose: an empty year, "every" and the duration "0" come back the
    // same only if the stored texts are carried along and not just their meaning.
    Add(doc, {24, 12, "jedes", "1", "", 0, "Heiligabend"});
    Add(doc, {24, 12, "", "0", "3", 1, "Bescherung"});
    Add(doc, {31, 4, "every", "1", "100", 0, "Kein April"});
    Add(doc, {29, 2, "2028", "2", "", 0, "Schalttag 2028"});
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
    ASSERT_TRUE(doc.SaveFile(Path("full.kal")).Ok());
    // The target is a saved calendar without events, since the tool refuses a file that does not
    // exist.
    ASSERT_TRUE(TTerminDatei().SaveFile(Path("new.kal")).Ok());
    ASSERT_EQ(Ical({"export", Path("full.kal"), Path("out.ics")}).Status, 0);
    const Run r = Ical({"import", Path("out.ics"), Path("new.kal")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.find("skipped"), std::string::npos) << r.Out;
    // The whole way through export, text file, import and save ends in the same bytes.
    EXPECT_EQ(Bytes("new.kal"), Bytes("full.kal"));
}

TEST_F(IcalToolTest, ExportToAFileAndUsageErrors) {
    const Run r = Ical({"export", Path("cal.kal"), Path("out.ics")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Bytes("out.ics").find("SUMMARY:Geburtstag Jörg\r\n"), std::string::npos);
    // No command, too few or too many arguments, an option that does not fit the command, an
    // unknown command and an unknown option.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"export"},
                                                 {"import", "a.ics"},
                                                 {"export", "a", "b", "c"},
                                                 {"export", "a", "--dry-run"},
                                                 {"frobnicate", "x"},
                                                 {"import", "a", "b", "--force"}}) {
        // Status 2 stands for wrong usage, 1 for work that failed. Names such as "a.ics" do not
        // exist in the test, so a 2 here also shows that the arguments are judged before a file is
        // opened.
        EXPECT_EQ(Ical(args).Status, 2);
    }
}

}  // namespace
}  // namespace novek
