// The start-up over a scripted shell: every way it ends, without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shutdown_notes.hpp"
#include "app/terminapp.hpp"
#include "support/scripted_prompter.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// 15 March 2024, day 75 of a leap year.
const TodayDate kToday = TodayDate::FromDate(2024, 3, 15);
constexpr int kTodayDayOfYear = 75;

enum class CalendarFile {
    None,     // no Dateiname setting: the first run
    Usable,   // a format-5 calendar with one yearly and one expired one-time event
    Newer,    // a calendar of format 6
    Foreign,  // a file that is no calendar
    Missing,  // a name whose file does not exist
};

enum class Stop {
    Never,
    WhileLoading,  // the first look at StopRequested, after the file was read
    InFirstSetup,  // asked to end while the first setup was open
};

// What the setup does in first-run mode when the user picks an existing
// calendar: that file becomes the open one, with the days typed.
struct FirstSetupScript {
    std::string VorlaufText = "7";
    std::optional<ReminderDays> ValidatedDays;
};

class ScriptedShell : public AppShell {
public:
    ScriptedShell(bool firstInstance, std::deque<int> answers, Stop stop, std::string chosenFile,
                  FirstSetupScript setup)
        : firstInstance_(firstInstance),
          prompter_(std::move(answers), kIdOk),
          stop_(stop),
          chosenFile_(std::move(chosenFile)),
          setup_(std::move(setup)) {}

    bool AcquireSingleInstance() override { return firstInstance_; }
    void RunWelcome() override { ++Welcomes; }
    SetupChange RunFirstSetup(TTerminApp& app) override {
        ++FirstSetups;
        FileShownInFirstSetup = app.Setup().FileName;
        EventsInFirstSetup = app.Document().Events.Count();
        if (stop_ == Stop::InFirstSetup) {
            stopped_ = true;
        }
        SetupChange change;
        change.Setup = app.Setup();
        change.Setup->FileName = chosenFile_;
        change.Setup->VorlaufText = setup_.VorlaufText;
        change.ValidatedDays = setup_.ValidatedDays;
        change.Document = std::make_unique<TTerminDatei>();
        EXPECT_EQ(change.Document->LoadFile(chosenFile_, kToday, kDeutsch).Status, IoStatus::Ok);
        return change;
    }
    Prompter& Prompt() override { return prompter_; }
    bool StopRequested() override {
        if (stop_ == Stop::WhileLoading) {
            stopped_ = true;
        }
        return stopped_;
    }

    const std::vector<UserMessage>& Asked() const { return prompter_.Asked; }

    int Welcomes = 0;
    int FirstSetups = 0;
    std::string FileShownInFirstSetup;
    int EventsInFirstSetup = -1;

private:
    bool firstInstance_;
    testing::ScriptedPrompter prompter_;
    Stop stop_;
    bool stopped_ = false;
    std::string chosenFile_;
    FirstSetupScript setup_;
};

struct StartCase {
    const char* Name;
    std::vector<std::string> Args = {};
    CalendarFile File = CalendarFile::Usable;
    int LastRunDay = kTodayDayOfYear;  // letzterStart; -1 for none, -2 for an empty value
    bool FirstInstance = true;
    std::deque<int> Answers = {};
    Stop StopAt = Stop::Never;
    FirstSetupScript Setup = {};
    // Expected:
    std::optional<int> Exit = std::nullopt;  // nothing: the main dialog follows
    int Welcomes = 0;
    int FirstSetups = 0;
    std::vector<std::string> Captions = {};  // of the messages and questions, in order
    int EventsAfter = -1;                    // -1: not checked
    int LeadDaysAfter = 7;
    bool WritesSettings = false;  // the shutdown's settings and the calendar
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("novek-start-up-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A usable calendar: a yearly event on 20 March and a one-time event of
    // January 2024 that the purge removes.
    void WriteUsableCalendar(const std::string& path) const {
        TTerminDatei doc;
        auto yearly = std::make_unique<TTermin>(kDeutsch);
        yearly->DayIndex = 19;
        yearly->MonthIndex = 2;
        yearly->YearText.Set("jedes");
        yearly->Description.Set("Jahrestag");
        doc.Events.Insert(std::move(yearly));
        auto expired = std::make_unique<TTermin>(kDeutsch);
        expired->DayIndex = 4;
        expired->MonthIndex = 0;
        expired->YearText.Set("2024");
        expired->Description.Set("vorbei");
        doc.Events.Insert(std::move(expired));
        ASSERT_TRUE(doc.SaveFile(path).Ok());
    }

    void WriteFile(CalendarFile kind, const std::string& path) const {
        switch (kind) {
            case CalendarFile::Usable:
                WriteUsableCalendar(path);
                break;
            case CalendarFile::Newer: {
                std::string bytes("\x01\x30", 2);
                bytes += std::string(80, '\0');
                bytes += std::string("\x06\x00", 2);
                std::ofstream(path, std::ios::binary) << bytes;
                break;
            }
            case CalendarFile::Foreign:
                std::ofstream(path, std::ios::binary) << "Einkaufsliste\n";
                break;
            case CalendarFile::None:
            case CalendarFile::Missing:
                break;
        }
    }

    fs::path dir_;
};

TEST_F(StartUpTest, EveryWayTheStartEnds) {
    const StartCase cases[] = {
        {.Name = "second instance",
         .FirstInstance = false,
         .Exit = kExitDeclined,
         .EventsAfter = 0},
        {.Name = "usable file, ran today", .EventsAfter = 1},
        {.Name = "/E and ran today", .Args = {"/E"}, .Exit = kExitRanToday},
        {.Name = "/e and ran today", .Args = {"x", "/e"}, .Exit = kExitRanToday},
        {.Name = "/E, last run yesterday", .Args = {"/E"}, .LastRunDay = kTodayDayOfYear - 1},
        // A missing or empty letzterStart is no run today; the date check
        // takes it as today and asks nothing.
        {.Name = "/E, no last run recorded", .Args = {"/E"}, .LastRunDay = -1},
        {.Name = "/E, letzterStart empty", .Args = {"/E"}, .LastRunDay = -2},
        {.Name = "first run with /E shows the main dialog",
         .Args = {"/E"},
         .File = CalendarFile::None,
         .LastRunDay = -1,
         .Welcomes = 1,
         .FirstSetups = 1,
         .EventsAfter = 1},
        // A first-run setup (here after an unusable file) on a day that
        // already saw a run: "/E" still ends with 2, but only after saving
        // what the setup chose.
        {.Name = "first setup, /E and ran today saves first",
         .Args = {"/E"},
         .File = CalendarFile::Foreign,
         .Exit = kExitRanToday,
         .FirstSetups = 1,
         .Captions = {"Problem!"},
         .WritesSettings = true},
        {.Name = "other parameters are ignored", .Args = {"/X", "E", "/EE"}},
        {.Name = "date check No",
         .LastRunDay = 30,
         .Answers = {kIdNo},
         .Exit = kExitDeclined,
         .Captions = {"Nanu?"},
         .EventsAfter = 2},
        {.Name = "date check Yes purges",
         .LastRunDay = 30,
         .Answers = {kIdYes},
         .Captions = {"Nanu?"},
         .EventsAfter = 1},
        {.Name = "date check Yes, then /E on another day",
         .Args = {"/E"},
         .LastRunDay = 30,
         .Answers = {kIdYes},
         .Captions = {"Nanu?"}},
        {.Name = "28 days back asks nothing", .LastRunDay = kTodayDayOfYear - 28},
        {.Name = "first run",
         .File = CalendarFile::None,
         .Welcomes = 1,
         .FirstSetups = 1,
         .EventsAfter = 1},
        {.Name = "first run, stop in the first setup",
         .File = CalendarFile::None,
         .StopAt = Stop::InFirstSetup,
         .Exit = kExitDeclined,
         .Welcomes = 1,
         .FirstSetups = 1},
        {.Name = "stop while starting", .StopAt = Stop::WhileLoading, .Exit = kExitDeclined},
        {.Name = "newer format",
         .File = CalendarFile::Newer,
         .FirstSetups = 1,
         .Captions = {"Problem!"},
         .EventsAfter = 1},
        {.Name = "no calendar file",
         .File = CalendarFile::Foreign,
         .FirstSetups = 1,
         .Captions = {"Problem!"}},
        {.Name = "missing file",
         .File = CalendarFile::Missing,
         .FirstSetups = 1,
         .Captions = {"Problem!"}},
        {.Name = "unusable file, stop in the first setup",
         .File = CalendarFile::Foreign,
         .StopAt = Stop::InFirstSetup,
         .Exit = kExitDeclined,
         .FirstSetups = 1,
         .Captions = {"Problem!"}},
        {.Name = "first setup: the record's days, not the validated ones",
         .File = CalendarFile::Missing,
         .Setup = {.VorlaufText = "5", .ValidatedDays = ReminderDays{30, 3}},
         .FirstSetups = 1,
         .Captions = {"Problem!"},
         .LeadDaysAfter = 5},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string calendar = Path("kalender.kal");
        const std::string chosen = Path("gewaehlt.kal");
        WriteUsableCalendar(chosen);
        WriteFile(c.File, calendar);

        ProfileFile profile(Path("novek.ini"));
        if (c.File != CalendarFile::None) {
            profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
        }
        if (c.LastRunDay != -1) {
            const std::string day = c.LastRunDay >= 0 ? std::to_string(c.LastRunDay) : "";
            profile.WriteProfileString("Novek", "letzterStart", &day);
        }
        const std::string iniBefore = [&] {
            std::ifstream in(Path("novek.ini"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();

        TTerminApp app(profile, Path("data"));
        ScriptedShell shell(c.FirstInstance, c.Answers, c.StopAt, chosen, c.Setup);
        const std::optional<int> exit = app.StartUp(c.Args, kToday, shell);

        EXPECT_EQ(exit, c.Exit);
        EXPECT_EQ(shell.Welcomes, c.Welcomes);
        EXPECT_EQ(shell.FirstSetups, c.FirstSetups);
        std::vector<std::string> captions;
        for (const UserMessage& m : shell.Asked()) {
            captions.push_back(m.Caption);
        }
        EXPECT_EQ(captions, c.Captions);
        if (c.EventsAfter >= 0) {
            EXPECT_EQ(app.Document().Events.Count(), c.EventsAfter);
        }
        if (c.FirstSetups > 0) {
            // The first setup always starts on a new, empty calendar.
            EXPECT_EQ(shell.EventsInFirstSetup, 0);
        }
        if (c.FirstSetups > 0 && !c.Exit) {
            EXPECT_EQ(app.Setup().FileName, chosen);
            EXPECT_TRUE(app.Document().IsUsable());
        }
        if (!c.Exit) {
            EXPECT_EQ(app.ReminderSettingsInEffect().LeadDays, c.LeadDaysAfter);
        }
        if (c.WritesSettings) {
            // The settings and the calendar as a shutdown writes them.
            ProfileFile written(Path("novek.ini"));
            std::string value;
            written.GetProfileString("Novek", "Dateiname", "", value, 4096, ValueEncoding::Native);
            EXPECT_EQ(value, chosen);
            written.GetProfileString("Novek", "letzterStart", "", value, 255);
            EXPECT_EQ(value, std::to_string(kTodayDayOfYear));
            TTerminDatei saved;
            ASSERT_TRUE(saved.LoadFile(chosen, kToday, kDeutsch).Ok());
            EXPECT_EQ(saved.Events.Count(), app.Document().Events.Count());
        } else {
            // The start writes no setting; that is the shutdown's work.
            std::ifstream in(Path("novek.ini"), std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), iniBefore);
        }
    }
}

TEST_F(StartUpTest, FirstRunCreatesTheFirstCalendarInTheDataFolder) {
    ProfileFile profile(Path("novek.ini"));
    TTerminApp app(profile, Path("data"));
    WriteUsableCalendar(Path("gewaehlt.kal"));
    ScriptedShell shell(true, {}, Stop::Never, Path("gewaehlt.kal"), {});
    EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
    // The setup is offered the new file under its absolute name, and the
    // empty calendar is on disk.
    const std::string first = Path("data") + "/namenlos.kal";
    EXPECT_EQ(shell.FileShownInFirstSetup, first);
    TTerminDatei written;
    ASSERT_EQ(written.LoadFile(first, kToday, kDeutsch).Status, IoStatus::Ok);
    EXPECT_EQ(written.Events.Count(), 0);
}

TEST_F(StartUpTest, FirstRunNeverOverwritesAnEarlierCalendar) {
    fs::create_directories(Path("data"));
    const std::string first = Path("data") + "/namenlos.kal";
    WriteUsableCalendar(first);
    const auto size = fs::file_size(first);
    ProfileFile profile(Path("novek.ini"));
    TTerminApp app(profile, Path("data"));
    ScriptedShell shell(true, {}, Stop::Never, first, {});
    EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
    EXPECT_EQ(fs::file_size(first), size);
    EXPECT_EQ(app.Document().Events.Count(), 1);  // the earlier calendar, purged
}

// The purge at the start is a change like any other: whoever observes the
// calendar hears of each event that goes, while it is still whole.
TEST_F(StartUpTest, ThePurgeTellsTheObservers) {
    fs::create_directories(Path("data"));
    const std::string first = Path("data") + "/namenlos.kal";
    WriteUsableCalendar(first);
    ProfileFile profile(Path("novek.ini"));
    TTerminApp app(profile, Path("data"));
    struct Heard : CalendarObserver {
        void EventAboutToBeRemoved(const TTermin& event) override {
            Calls.push_back("removing " + std::string(event.Description.Text()));
        }
        void CalendarChanged(CalendarChange what) override {
            Calls.push_back(what == CalendarChange::Events     ? "events changed"
                            : what == CalendarChange::Calendar ? "calendar opened"
                                                               : "to-dos changed");
        }
        std::vector<std::string> Calls;
    } heard;
    app.AddObserver(heard);
    ScriptedShell shell(true, {}, Stop::Never, first, {});
    EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
    app.RemoveObserver(heard);
    EXPECT_EQ(app.Document().Events.Count(), 1);
    // The first-run setup opened the earlier calendar, which then lost its
    // expired event.
    EXPECT_EQ(heard.Calls,
              (std::vector<std::string>{"calendar opened", "removing vorbei", "events changed"}));
}

TEST_F(StartUpTest, NewerFormatOffersTheFirstRunName) {
    const std::string calendar = Path("neu.kal");
    WriteFile(CalendarFile::Newer, calendar);
    WriteUsableCalendar(Path("gewaehlt.kal"));
    ProfileFile profile(Path("novek.ini"));
    profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
    TTerminApp app(profile, Path("data"));
    ScriptedShell shell(true, {}, Stop::Never, Path("gewaehlt.kal"), {});
    EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
    EXPECT_EQ(shell.FileShownInFirstSetup, Path("data") + "/namenlos.kal");
    EXPECT_TRUE(fs::is_directory(Path("data")));
    ASSERT_EQ(shell.Asked().size(), 1u);
    EXPECT_EQ(shell.Asked()[0].Text, calendar +
                                         " ist zwar eine Terminkalender-Datei, jedoch vom Format "
                                         "6.Diese Version liest nur Dateien bis Format 5.");
}

TEST_F(StartUpTest, EveryOpenCalendarReportsListErrorsToTheProgram) {
    ProfileFile profile(Path("novek.ini"));
    std::vector<std::pair<int, int>> errors;
    TTerminApp app(profile, Path("data"),
                   [&](int code, int info) { errors.emplace_back(code, info); });
    EXPECT_EQ(app.Document().Events.At(3), nullptr);
    SetupChange change;
    change.Document = std::make_unique<TTerminDatei>();
    app.ApplySetup(std::move(change));
    app.RemoveToDo(0);
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{{-1, 3}, {-1, 0}}));
}

// What an unattended end kept is shown by the next start, once, before
// anything else, and only as a message: a note never asks.
TEST_F(StartUpTest, NotesOfTheLastEndAreShownOnce) {
    const std::string calendar = Path("kalender.kal");
    WriteUsableCalendar(calendar);
    ProfileFile profile(Path("novek.ini"));
    profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
    const std::string day = std::to_string(kTodayDayOfYear);
    profile.WriteProfileString("Novek", "letzterStart", &day);
    ASSERT_TRUE(
        AppendShutdownNotes(Path("data"), {{"Gerettet.", "Problem!", kMbYesNo | kMbIconStop}})
            .Ok());

    // A second instance ends before it looks at the notes.
    {
        TTerminApp second(profile, Path("data"));
        ScriptedShell shell(false, {}, Stop::Never, calendar, {});
        EXPECT_EQ(second.StartUp({}, kToday, shell), kExitDeclined);
        EXPECT_TRUE(shell.Asked().empty());
    }
    for (const bool firstTime : {true, false}) {
        SCOPED_TRACE(firstTime ? "first time" : "again");
        TTerminApp app(profile, Path("data"));
        ScriptedShell shell(true, {}, Stop::Never, calendar, {});
        EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
        if (!firstTime) {
            EXPECT_TRUE(shell.Asked().empty());
            continue;
        }
        ASSERT_EQ(shell.Asked().size(), 1u);
        EXPECT_EQ(shell.Asked()[0].Text,
                  "Beim letzten Beenden von Novek (Abmelden oder Signal) geschah Folgendes:\r\r"
                  "Gerettet.");
        EXPECT_EQ(shell.Asked()[0].Caption, "Problem!");
        EXPECT_EQ(shell.Asked()[0].Flags, kMbIconStop);
    }
}

// A start whose boxes a signal closes: the signal comes while box number
// `StopAtBox` is open (0: before the first one).
class SignalledShell : public AppShell, public Prompter {
public:
    explicit SignalledShell(int stopAtBox) : stopAtBox_(stopAtBox), stopped_(stopAtBox == 0) {}
    bool AcquireSingleInstance() override { return true; }
    void RunWelcome() override { ADD_FAILURE() << "the start went on"; }
    SetupChange RunFirstSetup(TTerminApp&) override {
        ADD_FAILURE() << "the start went on";
        return {};
    }
    Prompter& Prompt() override { return *this; }
    bool StopRequested() override { return stopped_; }
    int Ask(const UserMessage& message) override {
        EXPECT_FALSE(stopped_) << "a box after the signal: " << message.Text;
        Asked.push_back(message);
        if (static_cast<int>(Asked.size()) == stopAtBox_) {
            stopped_ = true;
        }
        return kIdOk;
    }
    std::vector<UserMessage> Asked;

private:
    int stopAtBox_;
    bool stopped_;
};

// A signal while the notes of the last end are shown ends the start at once,
// with no further box; the note it closed and those not shown yet come back
// at the next start, in their order.
TEST_F(StartUpTest, ASignalDuringTheNotesEndsTheStartAndKeepsTheRest) {
    const std::string calendar = Path("kalender.kal");
    WriteUsableCalendar(calendar);
    ProfileFile profile(Path("novek.ini"));
    profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
    const std::string day = std::to_string(kTodayDayOfYear);
    profile.WriteProfileString("Novek", "letzterStart", &day);
    const std::string prefix =
        "Beim letzten Beenden von Novek (Abmelden oder Signal) geschah Folgendes:\r\r";
    struct Case {
        int Notes;
        int StopAtBox;
    };
    for (const Case c : {Case{2, 1}, Case{2, 2}, Case{32, 1}, Case{32, 17}, Case{3, 0}}) {
        SCOPED_TRACE(std::to_string(c.Notes) + " notes, signal at box " +
                     std::to_string(c.StopAtBox));
        std::vector<UserMessage> written;
        for (int i = 0; i < c.Notes; ++i) {
            written.push_back({"Notiz " + std::to_string(i + 1), "Problem!", kMbIconStop});
        }
        ASSERT_TRUE(AppendShutdownNotes(Path("data"), written).Ok());
        {
            TTerminApp app(profile, Path("data"));
            SignalledShell shell(c.StopAtBox);
            EXPECT_EQ(app.StartUp({}, kToday, shell), kExitDeclined);
            EXPECT_EQ(static_cast<int>(shell.Asked.size()), c.StopAtBox);
        }
        // The next start shows the rest, from the box the signal closed on.
        TTerminApp app(profile, Path("data"));
        ScriptedShell shell(true, {}, Stop::Never, calendar, {});
        EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
        const int from = std::max(c.StopAtBox - 1, 0);
        ASSERT_EQ(static_cast<int>(shell.Asked().size()), c.Notes - from);
        for (int i = from; i < c.Notes; ++i) {
            EXPECT_EQ(shell.Asked()[i - from].Text, prefix + "Notiz " + std::to_string(i + 1));
        }
    }
}

// Notes kept beside the settings file, because the data folder could not
// take them, are shown as well.
TEST_F(StartUpTest, NotesBesideTheSettingsFileAreShown) {
    const std::string calendar = Path("kalender.kal");
    WriteUsableCalendar(calendar);
    ProfileFile profile(Path("novek.ini"));
    profile.WriteProfileString("Novek", "Dateiname", &calendar, ValueEncoding::Native);
    const std::string day = std::to_string(kTodayDayOfYear);
    profile.WriteProfileString("Novek", "letzterStart", &day);
    ASSERT_TRUE(AppendShutdownNotes(std::vector<std::string>{Path("shutdown-notes.txt")},
                                    {{"Gerettet.", "Problem!", kMbIconStop}})
                    .Ok());
    TTerminApp app(profile, Path("data"));
    ScriptedShell shell(true, {}, Stop::Never, calendar, {});
    EXPECT_EQ(app.StartUp({}, kToday, shell), std::nullopt);
    ASSERT_EQ(shell.Asked().size(), 1u);
    EXPECT_NE(shell.Asked()[0].Text.find("Gerettet."), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("shutdown-notes.txt")));
}

}  // namespace
}  // namespace novek
