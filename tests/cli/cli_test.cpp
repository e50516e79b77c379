/*
 * Runs the command line in-process through RunCli and compares exit status, standard output and
 * error text with literal expectations. The fixture gives a test its own temporary directory,
 * points XDG_CONFIG_HOME into it and removes it afterwards, so settings and calendars exist there
 * just when a test writes them. Most tests build a small calendar with Calendar(), optionally
 * store settings with WriteSettings(), and then call Cli() with the arguments a user would type.
 * The expected statuses are 0 for success, 1 for files, layouts or writes that fail, and 2 for
 * usage errors.
 */
#include "cli/cli.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Both streams go to buffers built without a descriptor, so their text can be read back with
// Text() after the run. The buffers are kept apart because tests also assert that the other stream
// stayed empty.
CliRun Cli(std::vector<std::string> args) {
    OutputBuffer out;
    OutputBuffer err;
    const int status = RunCli(args, out, err);
    return {status, out.Text(), err.Text()};
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's directory.
        // Tests within one process share the name, which works because TearDown removes the
        // directory before the next SetUp creates it.
        dir_ = fs::temp_directory_path() / ("novek-cli-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Every run reads its defaults from a settings file of the test's own.
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Takes day and month as people write them, counted from 1, and stores them counted from 0: 15
    // and 3 become DayIndex 14 and MonthIndex 2. The year is text, either a number such as "1996"
    // or "jedes" for an event that recurs yearly.
    void AddEvent(TTerminDatei& doc, int day, int month, const char* year, const char* description,
                  const char* duration = "1") {
        auto t = std::make_unique<TTermin>(kDeutsch);
        t->DayIndex = static_cast<std::int16_t>(day - 1);
        t->MonthIndex = static_cast<std::int16_t>(month - 1);
        t->YearText.Set(year);
        t->DurationText.Set(duration);
        // The model holds CP1252 while the test source is UTF-8. The result is dereferenced
        // unchecked, so descriptions must consist of characters that CP1252 has.
        t->Description.Set(*Utf8ToCp1252(description));
        doc.Events.Insert(std::move(t));
    }

    // Saves the calendar that most tests share and returns its path. Events and to-dos are
    // inserted out of order on purpose: 15.03. goes in before 10.03. and "Äpfel kaufen" before
    // "Brot", while the listings expect the reverse. Changing an entry here shifts the literal
    // output expected in several tests.
    std::string Calendar() {
        TTerminDatei doc;
        AddEvent(doc, 15, 3, "jedes", "Geburtstag Jörg");
        AddEvent(doc, 10, 3, "jedes", "Urlaub", "7");
        AddEvent(doc, 24, 12, "1996", "Bescherung");
        AddEvent(doc, 18, 3, "jedes", "Zahnarzt");
        doc.ToDos.Insert(std::make_unique<std::string>(*Utf8ToCp1252("Äpfel kaufen")));
        doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
        const std::string path = Path("test.kal");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(doc.SaveFile(path).Ok());
        return path;
    }

    // Replaces the whole settings file, since opening the stream truncates it; a second call in
    // one test leaves nothing of the first. The temporary stream closes at the end of the
    // statement, so the text is on disk before the next Cli() call.
    void WriteSettings(const std::string& text) {
        fs::create_directories(dir_ / "config" / "novek");
        std::ofstream(dir_ / "config" / "novek" / "novek.ini", std::ios::binary) << text;
    }

    fs::path dir_;
};

TEST_F(CliTest, Reminders) {
    const std::string file = Calendar();
    // 15 March 2024 is day 31 + 29 + 15 = 75 of a leap year. Urlaub starts on the 10th and lasts 7
    // days, so it runs to the 16th and counts as today although it began earlier. Zahnarzt on the
    // 18th is 3 days off and inside the default window of 7; Bescherung belongs to 1996 and stays
    // out.
    const CliRun r = Cli({"--date", "2024-03-15", "reminders", file});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Freitag 15.3.2024 \tKW11\t#75,SJ\n"
              "Termine der nächsten 7 Tage.\n"
              "10.03.-16.03.\t*HEUTE*\tUrlaub\n"
              "15.03.   Fr\t*HEUTE*\tGeburtstag Jörg\n"
              "18.03.   Mo\tin 3 T.\tZahnarzt\n");
    EXPECT_EQ(r.Err, "");
}

TEST_F(CliTest, OptionsChangeTheWindowLanguageAndDates) {
    const std::string file = Calendar();
    // Options may follow the command and its file, and a value may come after "=" or as the next
    // argument. Two days ahead reach the 17th, so Zahnarzt on the 18th drops out. Looking 31 days
    // back adds no line, because no event of this calendar ended in that time.
    const CliRun r = Cli({"reminders", file, "--date=2024-03-15", "--lang", "1", "--us-date",
                          "--ahead", "2", "--back", "31"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Friday 3/15/2024 \tWk11\t#75,ly\n"
              "Reminders for the next two days.\n"
              "03/10-03/16\t*Today*\tUrlaub\n"
              "03/15   Fr\t*Today*\tGeburtstag Jörg\n");
    // The settings hold three characters: "1000" reads as 100.
    const CliRun wide = Cli({"--date", "2024-03-15", "--ahead", "1000", "reminders", file});
    EXPECT_NE(wide.Out.find("Termine der nächsten 100 Tage."), std::string::npos) << wide.Out;
    // Not a number: 0.
    const CliRun none = Cli({"--date", "2024-03-15", "--ahead", "x7", "reminders", file});
    // Unlike "--lang x", which is a usage error, a bad day count still produces a report, here for
    // today alone.
    EXPECT_NE(none.Out.find("Termine von Heute.\n"), std::string::npos) << none.Out;
}

TEST_F(CliTest, NothingDue) {
    const std::string file = Calendar();
    const CliRun r = Cli({"--date", "2024-07-01", "reminders", file});
    EXPECT_EQ(r.Status, 0);
    // The inner find locates the first line break and the outer one the second, so the comparison
    // starts after the date line and the title line.
    EXPECT_EQ(r.Out.substr(r.Out.find('\n', r.Out.find('\n') + 1) + 1), "Es liegt nichts an.\n");
}

TEST_F(CliTest, EventsAndToDos) {
    const std::string file = Calendar();
    // Yearly events show day and month, while the one bound to 1996 adds a two-digit year. The
    // order is by day within the year, which puts Bescherung last despite its older year.
    EXPECT_EQ(Cli({"events", file}).Out,
              "10.03.\tD07\tUrlaub\n"
              "15.03.\tD01\tGeburtstag Jörg\n"
              "18.03.\tD01\tZahnarzt\n"
              "24.12.96\tD01\tBescherung\n");
    // The 19 characters cover the first line and the "03" that opens the second, enough to see
    // month before day and the line break.
    EXPECT_EQ(Cli({"--us-date", "events", file}).Out.substr(0, 19), "03/10\tD07\tUrlaub\n03");
    EXPECT_EQ(Cli({"todo", file}).Out, "Brot\nÄpfel kaufen\n");

    // An empty to-do list prints a message in the chosen language, whereas an empty event list
    // prints nothing at all.
    TTerminDatei empty;
    ASSERT_TRUE(empty.SaveFile(Path("empty.kal")).Ok());
    EXPECT_EQ(Cli({"todo", Path("empty.kal")}).Out, "ToDo-Liste leer.\n");
    EXPECT_EQ(Cli({"--lang", "1", "todo", Path("empty.kal")}).Out, "Nothing ToDo.\n");
    EXPECT_EQ(Cli({"events", Path("empty.kal")}).Out, "");
}

TEST_F(CliTest, UnusableFilesExitWithOneAndTheMessage) {
    {
        // The stream lives in its own block so that it is closed, and its bytes written, before a
        // command opens the file.
        std::ofstream foreign(Path("foreign.kal"), std::ios::binary);
        foreign << "not a calendar";
    }
    std::string newer("\x01\x30", 2);
    newer += std::string(80, '\0');
    // The length is passed explicitly because a plain C string would end at the zero byte. The 6
    // placed here is the format number that the expected message quotes.
    newer += std::string("\x06\x00", 2);
    {
        std::ofstream f(Path("newer.kal"), std::ios::binary);
        f << newer;
    }
    struct Case {
        std::string file;
        std::string message;
    };
    // A directory given as the file must be reported just like a missing file, with the same
    // message and its own path.
    const Case cases[] = {
        {Path("missing.kal"),
         "Fehler beim Öffnen der Datei.\nKein Lesezugriff möglich auf " + Path("missing.kal")},
        {Path("foreign.kal"), Path("foreign.kal") + " ist keine Terminkalender-Datei."},
        {Path("newer.kal"), Path("newer.kal") +
                                " ist zwar eine Terminkalender-Datei, jedoch vom Format 6."
                                "Diese Version liest nur Dateien bis Format 5."},
        {dir_.string(),
         "Fehler beim Öffnen der Datei.\nKein Lesezugriff möglich auf " + dir_.string()},
    };
    for (const auto& c : cases) {
        for (const char* command : {"reminders", "events", "todo"}) {
            // Each command has to fail in the same way and before printing anything, so a report
            // is never started for a calendar that cannot be loaded.
            const CliRun r = Cli({command, c.file});
            EXPECT_EQ(r.Status, 1) << c.file;
            EXPECT_EQ(r.Out, "") << c.file;
            EXPECT_EQ(r.Err, c.message + "\n") << c.file;
        }
    }
}

TEST_F(CliTest, DefaultsComeFromTheSettingsFile) {
    const std::string file = Calendar();
    WriteSettings("[Novek]\nLanguage=1\nAhead=2\nBack=31\nAltDate=1\nFilename=" + file + "\n");
    // No file is named, so the calendar comes from the Filename key; the language, both windows
    // and the date style come from the settings too. The report equals the one that the
    // corresponding options give.
    const CliRun r = Cli({"--date", "2024-03-15", "reminders"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Friday 3/15/2024 \tWk11\t#75,ly\n"
              "Reminders for the next two days.\n"
              "03/10-03/16\t*Today*\tUrlaub\n"
              "03/15   Fr\t*Today*\tGeburtstag Jörg\n");
    // Options override the settings; German key names are not read in English.
    WriteSettings("[Novek]\nLanguage=1\nVorlauf=30\nAhead=5\nFilename=" + file + "\n");
    // Exit status 0 needs the Filename key to be found even under "--lang 0". The key names
    // therefore follow the Language stored in the file, while the option changes the language of
    // the output.
    const CliRun o = Cli({"--date", "2024-03-15", "--lang", "0", "--ahead", "3", "reminders"});
    EXPECT_EQ(o.Status, 0) << o.Err;
    // Cuts before the second line break, which keeps the date line and the title and leaves the
    // due events out.
    EXPECT_EQ(o.Out.substr(0, o.Out.find('\n', o.Out.find('\n') + 1)),
              "Freitag 15.3.2024 \tKW11\t#75,SJ\nTermine der nächsten 3 Tage.");
    // Without options the stored values count again: Ahead=5 is used, and the German Vorlauf=30
    // beside it has no effect.
    const CliRun five = Cli({"--date", "2024-03-15", "reminders"});
    EXPECT_NE(five.Out.find("Reminders for the next 5 days."), std::string::npos) << five.Out;
}

TEST_F(CliTest, SettingsCommand) {
    WriteSettings(
        "[Novek]\nVorlauf=1 \nFeiertage=1000001\nFensterX=40\nDateiname=/tmp/x.kal\n"
        "DruckRand=2.5\n");
    // The listing shows values after reading, not the raw text. The space after "Vorlauf=1" is
    // gone, the seven digits of Feiertage are filled up on the right to eight, and keys absent
    // from the file appear with their defaults. letzterStart is the day of the year from --date,
    // 75 here.
    const CliRun r = Cli({"--date", "2024-03-15", "settings"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "FensterZentrieren=0\n"
              "letzterStart=75\n"
              "USDatum=0\n"
              "Vorlauf=1\n"
              "Dateiname=/tmp/x.kal\n"
              "FensterX=40\n"
              "FensterY=-1\n"
              "Nachlauf=0\n"
              "ToDoRollt=0\n"
              "Feiertage=10000010\n"
              "DruckUeberschriftFont=Arial,Standard,17,00000000\n"
              "DruckDatumFont=Arial,Standard,12,00000000\n"
              "DruckBeschrFont=Arial,Standard,12,00000000\n"
              "DruckMonate=0\n"
              "DruckLinien=1\n"
              "DruckRand=2.5\n"
              "NotifyTime=08:00\n"
              "NotifyLater=60\n"
              "SyncUrl=\n"
              "SyncUser=\n"
              "SyncPasswordCommand=\n"
              "Language=0\n");
    // Options are merged into the listing, and the key names switch with the language.
    // FensterX=40, read under its German name, must come out as WindowPosX=40, so the value
    // survives the renaming.
    const CliRun english = Cli({"--lang", "1", "--ahead", "14", "--us-date", "settings"});
    EXPECT_NE(english.Out.find("\nAhead=14\n"), std::string::npos) << english.Out;
    EXPECT_NE(english.Out.find("\nAltDate=1\n"), std::string::npos) << english.Out;
    EXPECT_NE(english.Out.find("\nWindowPosX=40\n"), std::string::npos) << english.Out;
    EXPECT_NE(english.Out.find("\nLanguage=1\n"), std::string::npos) << english.Out;
}

TEST_F(CliTest, LayoutOfBothReports) {
    const std::string file = Calendar();
    const CliRun r =
        Cli({"--date", "2024-03-15", "--lines", "1", "--months", "1", "--margin", "0", "--device",
             "1000,250,100,100", "--metrics", "30,10,20,20", "layout", "events", file});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // L = 30, g = 5; header bottom trunc(45 + 30) = 75; slots end at 105, 135, ... while <= 250.
    EXPECT_EQ(r.Out.substr(0, r.Out.find("line\t0\t195")),
              "doc\tAlle Termine\n"
              "page\t1\t0\n"
              "text\ttitle\t6\t500\t0\tAlle Termine\n"
              "text\ttitle\t2\t1000\t0\tSeite 1\n"
              "text\tdate\t8\t0\t70\tDatum\n"
              "text\tdate\t8\t120\t70\tDauer\n"
              "text\tdesc\t8\t220\t70\tBeschreibung\n"
              "line\t0\t75\t1000\t75\n"
              "text\tdate\t8\t0\t105\tMärz\n"
              "line\t0\t105\t1000\t105\n"
              "text\tdate\t8\t0\t130\t10.03.\n"
              "text\tdate\t8\t120\t130\t   7\n"
              "text\tdesc\t8\t220\t130\tUrlaub\n"
              "line\t0\t135\t1000\t135\n"
              "text\tdate\t8\t0\t160\t15.03.\n"
              "text\tdate\t8\t120\t160\t   1\n"
              "text\tdesc\t8\t220\t160\tGeburtstag Jörg\n"
              "line\t0\t165\t1000\t165\n"
              "text\tdate\t8\t0\t190\t18.03.\n"
              "text\tdate\t8\t120\t190\t   1\n"
              "text\tdesc\t8\t220\t190\tZahnarzt\n");
    // The December event's month name would need two more rows: it opens page 2.
    EXPECT_NE(r.Out.find("line\t0\t225\t1000\t225\nendpage\npage\t2\t0\n"), std::string::npos)
        << r.Out;
    // Page 1 has slots ending at 105, 135, 165, 195 and 225. März and its three events use four of
    // them; the fifth cannot hold both a month name and its event, so Dezember takes the first
    // slot of page 2, again at 105.
    EXPECT_NE(r.Out.find("text\tdate\t8\t0\t105\tDezember\n"), std::string::npos) << r.Out;
    EXPECT_TRUE(r.Out.ends_with("endpage\nenddoc\n"));

    const CliRun us =
        Cli({"--date", "2024-03-15", "--us-date", "--lang", "1", "layout", "reminders", file});
    EXPECT_EQ(us.Status, 0) << us.Err;
    EXPECT_TRUE(
        us.Out.starts_with("doc\t 3/15/2024  - Reminders for the next 7 days.\n"
                           "page\t1\t-118\n"))
        << us.Out;
    // No DruckLinien: ruled lines, as the print dialog shows it; header bottom 204, lift 14.
    EXPECT_NE(us.Out.find("text\tdate\t8\t330\t190\tWhen\n"), std::string::npos) << us.Out;
    EXPECT_NE(us.Out.find("\t*Today*\n"), std::string::npos) << us.Out;
}

TEST_F(CliTest, LayoutReadsThePrintSettings) {
    const std::string file = Calendar();
    WriteSettings("[Novek]\nDruckRand=2\nDruckLinien=1\nDruckMonate=1\n");
    const CliRun r = Cli({"layout", "events", file});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The page offset grows with the margin: 118 for a margin of 1 and 236 for the 2 stored here.
    EXPECT_NE(r.Out.find("page\t1\t-236\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\tMärz\n"), std::string::npos);
    EXPECT_NE(r.Out.find("line\t"), std::string::npos);
    // The options must beat all three stored values. "1,5" with a decimal comma counts neither as
    // 1.5 nor as 1, and it does not fall back to the stored 2: the expected offset is 0.
    const CliRun o =
        Cli({"--margin", "1,5", "--lines", "0", "--months", "0", "layout", "events", file});
    EXPECT_NE(o.Out.find("page\t1\t0\n"), std::string::npos) << o.Out;
    EXPECT_EQ(o.Out.find("\tMärz\n"), std::string::npos);
    EXPECT_EQ(o.Out.find("line\t"), std::string::npos);
    // Without the settings file: margin 1.0, ruled lines (the default that
    // the print dialog shows and `settings` lists) and no month names.
    fs::remove_all(dir_ / "config");
    const CliRun d = Cli({"layout", "events", file});
    EXPECT_NE(d.Out.find("page\t1\t-118\n"), std::string::npos) << d.Out;
    EXPECT_NE(d.Out.find("line\t"), std::string::npos);
    EXPECT_EQ(d.Out.find("\tMärz\n"), std::string::npos);
    // A margin that puts the columns off the page draws nothing.
    const CliRun wide = Cli({"--margin", "100", "layout", "events", file});
    // The value itself is accepted, so this is a failed layout with status 1 and not a usage error
    // with status 2.
    EXPECT_EQ(wide.Status, 1);
    EXPECT_EQ(wide.Out, "");
    EXPECT_NE(wide.Err.find("Der linke Rand lässt auf der Seite keinen Platz für die Spalten."),
              std::string::npos)
        << wide.Err;
    // Ties the defaults together: what `settings` lists without a settings file must match what
    // the layout above has just drawn.
    const CliRun listed = Cli({"settings"});
    EXPECT_NE(listed.Out.find("\nDruckLinien=1\n"), std::string::npos) << listed.Out;
    EXPECT_NE(listed.Out.find("\nDruckMonate=0\n"), std::string::npos) << listed.Out;
}

TEST_F(CliTest, NeverWritesTheSettingsOrTheCalendar) {
    const std::string file = Calendar();
    const auto before = fs::last_write_time(file);
    EXPECT_EQ(Cli({"reminders", file}).Status, 0);
    EXPECT_EQ(Cli({"settings"}).Status, 0);
    // Nothing in this test creates the config directory, so finding it would mean that a command
    // had written there, even if it left no file behind.
    EXPECT_FALSE(fs::exists(dir_ / "config"));
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const std::string file = Calendar();
    // Each entry breaks one rule, among them a date that does not exist, a value given to a flag
    // that takes none, a list with too few numbers, an empty number and numbers out of range. The
    // file is valid throughout, so status 2 can stem from the arguments alone.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"reminders"},  // no file, and none in the settings
        {"settings", "extra"},
        {"remind", file},
        {"reminders", file, "extra"},
        {"--date", "2024-02-30", "reminders", file},
        {"--date"},
        {"--lang", "6", "todo", file},
        {"--lang", "x", "todo", file},
        {"--frobnicate", "todo", file},
        {"--us-date=1", "todo", file},
        {"layout", file},
        {"layout", "todo", file},
        {"layout", "events", file, "extra"},
        {"--device", "2400,3200,300", "layout", "events", file},
        {"--device", "2400,3200,300,-1", "layout", "events", file},
        {"--metrics", "80,22,56,40000", "layout", "events", file},
        {"--metrics", "80,,56,56", "layout", "events", file},
        {"--lines", "2", "layout", "events", file},
        {"--months", "yes", "layout", "events", file},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const CliRun r = Cli(args);
        // The check for empty arguments guards args[0], as the first case has none.
        EXPECT_EQ(r.Status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.Out, "");
        // One line break means that the error is a single complete line, without the full help
        // text.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
    const CliRun help = Cli({"--help"});
    EXPECT_EQ(help.Status, 0);
    for (const char* word :
         {"reminders", "events", "todo", "layout", "--date", "--ahead", "--back", "--us-date",
          "--holidays", "--lang", "--device", "--metrics", "--margin", "--lines", "--months"}) {
        EXPECT_NE(help.Out.find(word), std::string::npos) << word;
    }
}

// Output larger than the buffer reaches the file descriptor whole and in
// order; a write that fails makes the command fail.
TEST_F(CliTest, OutputReachesTheDescriptorAndAFailedWriteGivesOne) {
    TTerminDatei doc;
    // Day numbers stay within 1 to 28, so each date exists in each month. The 3000 lines come to
    // about 67,900 bytes, just over the 64 KiB required below; fewer events or shorter names would
    // miss it.
    for (int i = 0; i < 3000; ++i) {
        AddEvent(doc, i % 28 + 1, i % 12 + 1, "jedes", ("Termin " + std::to_string(i)).c_str());
    }
    ASSERT_TRUE(doc.SaveFile(Path("many.kal")).Ok());
    const CliRun inMemory = Cli({"events", Path("many.kal")});
    // Guards the premise of the test, since output that fits the buffer would not show whether
    // several writes arrive in order.
    ASSERT_GT(inMemory.Out.size(), 64u * 1024u);

    const std::string outPath = Path("events.txt");
    const int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        // The inner block ends the buffer's life before the descriptor is closed.
        OutputBuffer out(fd);
        OutputBuffer err;
        EXPECT_EQ(RunCli({"events", Path("many.kal")}, out, err), 0) << err.Text();
    }
    ::close(fd);
    std::ifstream written(outPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), inMemory.Out);

    // Opening /dev/full succeeds on Linux, but writing to it fails with "no space left". Where the
    // device is missing, the test is skipped after the checks above have already run.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    {
        OutputBuffer out(full);
        OutputBuffer err;
        EXPECT_EQ(RunCli({"events", Path("many.kal")}, out, err), 1);
        // Reminders print far less than the event list, so short output has to report the failure
        // too. It goes through the same buffer whose write has just failed.
        EXPECT_EQ(RunCli({"--date", "2024-03-15", "reminders", Path("many.kal")}, out, err), 1);
    }
    ::close(full);
}

}  // namespace
}  // namespace novek
