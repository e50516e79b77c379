#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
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
    int Day, Month, Year, Duration, Lead, Holiday;
    std::string Text;
    bool operator<(const Meaning& o) const { return Text < o.Text; }
    bool operator==(const Meaning&) const = default;
};

void PrintTo(const Meaning& m, std::ostream* os) {
    *os << m.Day << "." << m.Month << "." << m.Year << " D" << m.Duration << " L" << m.Lead
        << (m.Holiday ? " H " : " ") << m.Text;
}

Meaning MeaningOf(const TTermin& t) {
    const int d = StrToNum(t.DurationText.Text());
    return {t.DayIndex + 1,
            t.MonthIndex + 1,
            StrToNum(t.YearText.Text()),
            d < 1 ? 1 : d,
            StrToNum(t.LeadDaysText.Text()),
            t.Holiday != 0,
            Cp1252ToUtf8(t.Description.Text())};
}

std::vector<Meaning> Meanings(const TTerminDatei& doc) {
    std::vector<Meaning> all;
    doc.Events.ForEach([&](const TTermin& t) { all.push_back(MeaningOf(t)); });
    std::sort(all.begin(), all.end());
    return all;
}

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

std::string ReadAll(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, 1 << 20, bytes).Ok()) << path;
    return bytes;
}

std::string Fixture(const std::string& name) {
    return ReadAll(std::string(NOVEK_ICAL_FIXTURES) + "/" + name);
}

const Meaning* Find(const std::vector<Meaning>& all, const std::string& text) {
    for (const Meaning& m : all) {
        if (m.Text == text) {
            return &m;
        }
    }
    return nullptr;
}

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
    for (std::int64_t d : {-800000, -1, 0, 1, 11016, 47541, 2932896}) {
        EXPECT_EQ(DaysFromCivil(CivilFromDays(d)), d);
    }
    EXPECT_EQ(DaysFromCivil({2000, 3, 1}) - DaysFromCivil({2000, 2, 28}), 2);
}

TEST_F(IcalTest, ExportAndImportGiveBackEveryKindOfEvent) {
    TTerminDatei doc;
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

    const ExportResult exported = ExportICalendar(doc, 1766400000);
    EXPECT_EQ(exported.Events, static_cast<int>(events.size()));
    EXPECT_EQ(exported.ToDos, 2);
    EXPECT_TRUE(exported.Notes.empty());
    // The same calendar exported again carries the same UIDs.
    EXPECT_EQ(ExportICalendar(doc, 1766400999).Text.substr(0, 200).find("UID"),
              exported.Text.substr(0, 200).find("UID"));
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
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size())
        << "every UID is unique, also for twin events";

    TTerminDatei back;
    const ImportReport report = ImportICalendar(exported.Text, back, "jedes", kToday);
    ASSERT_TRUE(report.Parsed) << report.Error;
    EXPECT_EQ(report.AddedEvents, static_cast<int>(events.size()));
    EXPECT_EQ(report.AddedToDos, 2);
    EXPECT_EQ(Meanings(back), Meanings(doc));
    EXPECT_EQ(back.ToDos.Count(), 2);

    // Imported once more, nothing is added twice.
    const ImportReport again = ImportICalendar(exported.Text, back, "jedes", kToday);
    EXPECT_EQ(again.AddedEvents, 0);
    EXPECT_EQ(again.AddedToDos, 0);
    EXPECT_EQ(again.Skipped.size(), events.size() + 2);
    EXPECT_EQ(Meanings(back), Meanings(doc));
}

TEST_F(IcalTest, ExportWritesWhatOtherProgramsRead) {
    TTerminDatei doc;
    Add(doc, {29, 2, "jedes", "1", "10", 1, "Schaltjahr"});
    Add(doc, {31, 4, "2025", "0", "", 0, "April"});
    const std::string text = ExportICalendar(doc, 0).Text;
    for (const char* line :
         {"DTSTART;VALUE=DATE:20000229\r\n", "RRULE:FREQ=YEARLY;BYYEARDAY=60\r\n",
          "DTEND;VALUE=DATE:20000301\r\n", "CATEGORIES:HOLIDAY\r\n", "ACTION:DISPLAY\r\n",
          "TRIGGER:-P10D\r\n", "DTSTART;VALUE=DATE:20250501\r\n", "DTEND;VALUE=DATE:20250502\r\n",
          "X-NOVEK-DATE:--0431\r\n", "SUMMARY:Schaltjahr\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // A one-time event does not repeat.
    EXPECT_EQ(text.find("RRULE"), text.rfind("RRULE"));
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
    EXPECT_EQ(*Find(all, "Sommerurlaub"), (Meaning{21, 7, 2025, 12, 365, 0, "Sommerurlaub"}));
    EXPECT_TRUE(Mentions(r.Changed, "Sommerurlaub", "365 lead days"));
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
    struct Case {
        TodayDate Today;
        bool Added;
    };
    // Sommerurlaub lasts 21.07.-01.08.2025; Novek purges it from 32 days after.
    const Case cases[] = {{TodayDate::FromDate(2025, 9, 1), true},
                          {TodayDate::FromDate(2025, 9, 2), false},
                          {TodayDate::FromDate(2026, 6, 1), false}};
    for (const Case& c : cases) {
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(Fixture("birthdays.ics"), doc, "jedes", c.Today);
        EXPECT_EQ(Find(Meanings(doc), "Sommerurlaub") != nullptr, c.Added) << c.Today.Day;
        EXPECT_EQ(Mentions(r.Skipped, "Sommerurlaub", "ended more than 31 days ago"), !c.Added);
    }
}

TEST_F(IcalTest, TimedEventsLandOnTheirLocalDate) {
    TTerminDatei doc;
    const ImportReport r = ImportICalendar(Fixture("timed.ics"), doc, "jedes", kToday);
    ASSERT_TRUE(r.Parsed);
    EXPECT_TRUE(r.Skipped.empty()) << r.Skipped.front();
    const auto all = Meanings(doc);
    // 20:30 in New York is 01:30 the next morning in Berlin.
    EXPECT_EQ(*Find(all, "Call with New York"),
              (Meaning{11, 3, 2024, 1, 0, 0, "Call with New York"}));
    EXPECT_EQ(*Find(all, "Silvester in UTC"), (Meaning{1, 1, 2025, 1, 0, 0, "Silvester in UTC"}));
    EXPECT_EQ(*Find(all, "Conference"), (Meaning{12, 6, 2024, 3, 0, 0, "Conference"}));
    EXPECT_EQ(Find(all, "Evening until midnight")->Duration, 1);
}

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
    ASSERT_NE(Find(all, longText), nullptr);
    EXPECT_TRUE(Mentions(r.Changed, "Nachbärn", "cut to 50 characters"));
    EXPECT_NE(Find(all, "???? ???????? ?????"), nullptr);
    EXPECT_TRUE(Mentions(r.Changed, "День рождения Ольги", "\"???? ???????? ?????\""));
    EXPECT_NE(Find(all, "Œuvre – 5 € ?"), nullptr);
    EXPECT_NE(Find(all, "Café Œuvre – 5 €"), nullptr);
    EXPECT_FALSE(Mentions(r.Changed, "Café", "stored as")) << "a text Windows-1252 holds is kept";
    EXPECT_EQ(r.Changed.size(), 3u);
}

TEST_F(IcalTest, WhatIsNoICalendarIsRefused) {
    for (const std::string& text :
         {std::string("hello"), std::string("BEGIN:VEVENT\r\nEND:VEVENT\r\n"), std::string(),
          std::string("BEGIN:VCALENDAR\r\n\0\1\2", 18)}) {
        TTerminDatei doc;
        const ImportReport r = ImportICalendar(text, doc, "jedes", kToday);
        EXPECT_FALSE(r.Parsed) << text;
        EXPECT_EQ(doc.Events.Count(), 0);
    }
}

// The tool: files, the lock against a running novek, dry runs.
class IcalToolTest : public IcalTest {
protected:
    void SetUp() override {
        IcalTest::SetUp();
        dir_ = fs::temp_directory_path() / ("novek-ical-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        TTerminDatei doc;
        Add(doc, {15, 3, "jedes", "1", "", 0, "Geburtstag Jörg"});
        ASSERT_TRUE(doc.SaveFile(Path("cal.kal"), kDeutsch).Ok());
        std::ofstream(Path("in.ics"), std::ios::binary) << Fixture("birthdays.ics");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Bytes(const std::string& name) const { return ReadAll(Path(name)); }

    struct Run {
        int Status;
        std::string Out, Err;
    };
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

// The lock that novek's single instance holds, in the one folder of the user:
// the tool sees it whatever its environment says (as from cron, ssh or su).
TEST_F(IcalToolTest, TheRealProgramTakesTheLockOfARunningNovek) {
    if (std::getenv("NOVEK_OWN_LOCK_FOLDER") == nullptr) {
        GTEST_SKIP() << "the lock folder would be the user's own: no private mount here";
    }
    const std::string folder = InstanceLockFolder();
    ASSERT_FALSE(folder.empty());
    const std::string before = Bytes("cal.kal");
    const std::string import = std::string("'") + NOVEK_ICAL_PROGRAM + "' import '" +
                               Path("in.ics") + "' '" + Path("cal.kal") + "' >/dev/null 2>'" +
                               Path("err.txt") + "'";
    {
        std::unique_ptr<InstanceLock> held;
        ASSERT_EQ(InstanceLock::TryHold(InstanceLockPath(folder), "novek", held),
                  InstanceLock::Outcome::Held);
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
    EXPECT_EQ(WEXITSTATUS(std::system(import.c_str())), 0) << Bytes("err.txt");
    EXPECT_NE(Bytes("cal.kal"), before);
}

TEST_F(IcalToolTest, DamagedOrForeignFilesChangeNothing) {
    std::ofstream(Path("foreign.kal"), std::ios::binary) << "not a calendar at all";
    std::string damaged = Bytes("cal.kal");
    damaged.resize(damaged.size() - 20);
    std::ofstream(Path("damaged.kal"), std::ios::binary) << damaged;
    std::ofstream(Path("bad.ics"), std::ios::binary) << "this is no iCalendar\n";
    const std::string before = Bytes("cal.kal");

    for (const char* kal : {"foreign.kal", "damaged.kal", "missing.kal"}) {
        const std::string kept = fs::exists(Path(kal)) ? Bytes(kal) : "";
        const Run r = Ical({"import", Path("in.ics"), Path(kal)});
        EXPECT_EQ(r.Status, 1) << kal;
        EXPECT_FALSE(r.Err.empty()) << kal;
        EXPECT_EQ(fs::exists(Path(kal)) ? Bytes(kal) : "", kept) << kal;
        EXPECT_EQ(Ical({"export", Path(kal)}).Status, 1) << kal;
    }
    const Run bad = Ical({"import", Path("bad.ics"), Path("cal.kal")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("is no iCalendar file"), std::string::npos) << bad.Err;
    EXPECT_EQ(Ical({"import", Path("none.ics"), Path("cal.kal")}).Status, 1);
    EXPECT_EQ(Bytes("cal.kal"), before);
}

TEST_F(IcalToolTest, ExportToAFileAndUsageErrors) {
    const Run r = Ical({"export", Path("cal.kal"), Path("out.ics")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(Bytes("out.ics").find("SUMMARY:Geburtstag Jörg\r\n"), std::string::npos);
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"export"},
                                                 {"import", "a.ics"},
                                                 {"export", "a", "b", "c"},
                                                 {"export", "a", "--dry-run"},
                                                 {"frobnicate", "x"},
                                                 {"import", "a", "b", "--force"}}) {
        EXPECT_EQ(Ical(args).Status, 2);
    }
}

}  // namespace
}  // namespace novek
