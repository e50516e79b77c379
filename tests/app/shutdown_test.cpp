// The end of a run when the calendar cannot be saved where it belongs: the
// rescue file, its message, the exit code's verdict, and the notes that an
// unattended end keeps for the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/shutdown_notes.hpp"
#include "app/terminapp.hpp"
#include "support/scripted_prompter.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// Returns the whole file unchanged, line ends included. A file that cannot be opened gives an
// empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files in `folder` whose names match `pattern`.
std::vector<fs::path> Matching(const fs::path& folder, const std::string& pattern) {
    std::vector<fs::path> found;
    std::error_code ignored;
    // In some cases the folder is missing or is a regular file, and the iterator below would throw
    // on either. The overload with an error code returns false instead, so the result is simply
    // empty.
    if (!fs::is_directory(folder, ignored)) {
        return found;
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (std::regex_match(entry.path().filename().string(), std::regex(pattern))) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The whole name has to match, so a rescue file with a counter, such as one ending in
// "-235959-2.kal", is not found by this pattern.
const std::string kRescueName = R"(kalender-\d{4}-\d\d-\d\d-\d{6}\.kal)";

// Gives each test a folder tree of its own and points HOME into it, because the home folder is one
// of the places where a rescue file or a note can end up. The data folder is deliberately not
// created: the tests leave it out, create it or block it. TearDown puts the old HOME back, so
// SetUp can be called again in the same test and still find the real one.
class ShutdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("novek-shutdown-test-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cal");
        fs::create_directories(dir_ / "home");
        if (const char* home = std::getenv("HOME")) {
            // Copied into a string, because the pointer from getenv may no longer be valid after
            // the setenv below.
            oldHome_ = home;
        }
        ::setenv("HOME", (dir_ / "home").c_str(), 1);
    }
    void TearDown() override {
        if (oldHome_) {
            ::setenv("HOME", oldHome_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        ::chmod((dir_ / "cal").c_str(), 0755);
        // Comes after the folder has its write permission back; an ordinary user could not delete
        // files from it otherwise.
        fs::remove_all(dir_);
    }

    // An application whose session holds two events and a to-do entry that
    // no file holds yet.
    std::unique_ptr<TTerminApp> MakeApp(ProfileFile& profile, const fs::path& data,
                                        const char* fileName = "kalender.kal") {
        auto app = std::make_unique<TTerminApp>(profile, data.string());
        SetupChange change;
        change.Setup = app->Setup();
        // The name is set, but no file is written yet. A test can therefore still remove or lock
        // the folder before the shutdown tries its first save.
        change.Setup->FileName = (dir_ / "cal" / fileName).string();
        app->ApplySetup(std::move(change));
        for (const char* text : {"Zahnarzt", "Grüße an Oma"}) {
            auto t = std::make_unique<TTermin>(kDeutsch);
            t->DayIndex = 4;
            t->MonthIndex = 5;
            // Descriptions are held in CP1252 while this source is UTF-8. The second text has an
            // umlaut and a sharp s, so the conversion takes part in each comparison of bytes.
            t->Description.Set(Utf8ToCp1252(text).value_or(""));
            app->AddEvent(std::move(t));
        }
        app->AddToDo("Brot");
        return app;
    }

    fs::path dir_;
    std::optional<std::string> oldHome_;
};

// The expected messages are put together from these parts: the failed path follows kCannotWrite,
// then comes either kRescuedTo with the path of the rescue file or kRescueFailed alone. A carriage
// return starts each further sentence.
const std::string kCannotWrite = "Fehler beim Öffnen der Datei.\rKein Schreibzugriff möglich auf ";
const std::string kRescuedTo = "\rDie Daten dieser Sitzung wurden stattdessen gesichert in ";
const std::string kRescueFailed =
    "\rAuch eine Rettungsdatei ließ sich nicht anlegen: Die Änderungen dieser Sitzung sind "
    "verloren.";

// None means that no rescue was needed, Nowhere that it was tried and found no place. The data
// folder is preferred, and the home folder is used when that one fails.
enum class Rescue { None, InData, InHome, Nowhere };

// The defaults describe a run without faults that saves its calendar, so each case names just what
// differs. The designated initializers below must follow the order of these fields.
struct FaultCase {
    const char* Name;
    bool CalendarFolderGone = false;
    bool CalendarFolderReadOnly = false;  // holds only for an ordinary user
    bool DataFolderIsAFile = false;
    bool HomeIsAFile = false;
    bool SettingsFail = false;
    // Expected:
    bool Saved = true;
    Rescue RescuedTo = Rescue::None;
};

// GoogleTest finds this through the namespace of FaultCase and uses it when it prints the
// parameter; without it a failure would show the raw bytes of the structure.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.Name;
}

class ShutdownFault : public ShutdownTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ShutdownFault, RescuesTheSessionAndSaysWhere) {
    const FaultCase& c = GetParam();
    // The permission bits do not stop root, so the save would succeed and the expected rescue
    // would not take place.
    if (c.CalendarFolderReadOnly && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into a read-only folder; CI runs this as nobody";
    }
    const fs::path data = dir_ / "data";
    const std::string calendar = (dir_ / "cal" / "kalender.kal").string();
    if (c.SettingsFail) {
        fs::create_directories(dir_ / "novek.ini");  // a folder where the file should be
    }
    ProfileFile profile((dir_ / "novek.ini").string());
    // The session is filled before the folders are damaged, so that the shutdown is what runs into
    // the faults.
    auto app = MakeApp(profile, data);
    if (c.CalendarFolderGone) {
        fs::remove_all(dir_ / "cal");
    }
    if (c.CalendarFolderReadOnly) {
        ASSERT_EQ(::chmod((dir_ / "cal").c_str(), 0555), 0);
    }
    if (c.DataFolderIsAFile) {
        // A regular file in the place of the folder also stops root, since nothing can be created
        // below it.
        std::ofstream(data) << "no folder";
    }
    if (c.HomeIsAFile) {
        fs::remove_all(dir_ / "home");
        std::ofstream(dir_ / "home") << "no folder";
    }

    testing::ScriptedPrompter prompter;
    EXPECT_EQ(app->ShutDown(prompter), c.Saved);

    // What the session held, as a save writes it.
    const fs::path reference = dir_ / "reference.kal";
    // Saved after the shutdown, from the same session, so it is the measure for both the calendar
    // and the rescue file. It lies directly in dir_, outside the two folders searched below.
    ASSERT_TRUE(app->SaveDocumentAs(reference.string()).Ok());
    // Both folders are searched in each case, so a rescue file in the wrong place or a second one
    // is noticed too.
    std::vector<fs::path> rescued = Matching(data, kRescueName);
    const std::vector<fs::path> inHome = Matching(dir_ / "home", kRescueName);
    rescued.insert(rescued.end(), inHome.begin(), inHome.end());

    std::vector<std::string> texts;
    for (const UserMessage& m : prompter.Asked) {
        texts.push_back(m.Text);
    }
    std::vector<std::string> expected;
    // The settings are written before the calendar is reported on, so their message comes first.
    // The lists are compared as a whole, which fixes the order and rules out extra messages.
    if (c.SettingsFail) {
        expected.push_back(
            "Fehler beim Speichern der Einstellungen.\rKein Schreibzugriff möglich auf " +
            (dir_ / "novek.ini").string());
    }
    switch (c.RescuedTo) {
        case Rescue::None:
            EXPECT_TRUE(rescued.empty());
            // This also covers the case where just the settings fail: the calendar is complete in
            // its place although ShutDown returned false.
            EXPECT_EQ(Bytes(calendar), Bytes(reference));
            break;
        case Rescue::InData:
        case Rescue::InHome: {
            ASSERT_EQ(rescued.size(), 1u);
            EXPECT_EQ(rescued[0].parent_path(),
                      c.RescuedTo == Rescue::InData ? data : dir_ / "home");
            EXPECT_EQ(Bytes(rescued[0]), Bytes(reference));
            expected.push_back(kCannotWrite + calendar + kRescuedTo + rescued[0].string());
            break;
        }
        case Rescue::Nowhere:
            EXPECT_TRUE(rescued.empty());
            expected.push_back(kCannotWrite + calendar + kRescueFailed);
            break;
    }
    EXPECT_EQ(texts, expected);
    for (const UserMessage& m : prompter.Asked) {
        EXPECT_EQ(m.Caption, "Problem!");
        EXPECT_EQ(m.Flags, kMbIconExclamation);
    }

    // The further to-do entry changes the content, so equal bytes afterwards prove that the file
    // was written anew and not merely left there.
    if (c.RescuedTo == Rescue::InData || c.RescuedTo == Rescue::InHome) {
        // A second end in the same run (the session's end, then a signal)
        // replaces the same rescue file instead of adding one.
        app->AddToDo("Milch");
        testing::ScriptedPrompter again;
        EXPECT_FALSE(app->ShutDown(again));
        ASSERT_TRUE(app->SaveDocumentAs(reference.string()).Ok());
        EXPECT_EQ(Bytes(rescued[0]), Bytes(reference));
        EXPECT_EQ(Matching(rescued[0].parent_path(), kRescueName).size(), 1u);
    }
}

// A failure of the settings alone already turns the result to false, with no rescue. In the cases
// without a calendar folder the blocked places add up: first none, then the data folder, then the
// home folder as well, which moves the rescue along until no place is left.
INSTANTIATE_TEST_SUITE_P(Cases, ShutdownFault,
                         ::testing::Values(FaultCase{.Name = "saved where it belongs"},
                                           FaultCase{.Name = "calendar folder gone",
                                                     .CalendarFolderGone = true,
                                                     .Saved = false,
                                                     .RescuedTo = Rescue::InData},
                                           FaultCase{.Name = "ReadOnly calendar folder",
                                                     .CalendarFolderReadOnly = true,
                                                     .Saved = false,
                                                     .RescuedTo = Rescue::InData},
                                           FaultCase{.Name = "data folder unusable too",
                                                     .CalendarFolderGone = true,
                                                     .DataFolderIsAFile = true,
                                                     .Saved = false,
                                                     .RescuedTo = Rescue::InHome},
                                           FaultCase{.Name = "no place at all",
                                                     .CalendarFolderGone = true,
                                                     .DataFolderIsAFile = true,
                                                     .HomeIsAFile = true,
                                                     .Saved = false,
                                                     .RescuedTo = Rescue::Nowhere},
                                           FaultCase{.Name = "settings not written",
                                                     .SettingsFail = true,
                                                     .Saved = false},
                                           FaultCase{.Name = "settings and calendar both fail",
                                                     .CalendarFolderGone = true,
                                                     .SettingsFail = true,
                                                     .Saved = false,
                                                     .RescuedTo = Rescue::InData}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // GoogleTest accepts just letters, digits and underscores in a test
                             // name, so "no place at all" becomes "no_place_at_all". The cast
                             // keeps a negative char away from isalnum, where it would be
                             // undefined.
                             std::string name = info.param.Name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// The rescue file is named after the calendar with the local date and time,
// and never replaces a file that is already there.
TEST_F(ShutdownTest, RescueNameCarriesDateAndTime) {
    // The rescue name uses local time, so the zone is fixed to UTC to make the expected digits the
    // same on each machine. The old value is copied before setenv can make its pointer invalid.
    const char* oldTz = std::getenv("TZ");
    const std::optional<std::string> savedTz =
        oldTz ? std::optional<std::string>(oldTz) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ProfileFile profile((dir_ / "novek.ini").string());
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // Takes the very name that the rescue would get for this second.
    std::ofstream(data / "kalender-2024-02-29-235959.kal") << "the user's own";
    auto app = MakeApp(profile, data);
    // 29 February 2024, 23:59:59 UTC.
    const std::time_t leapNight = 1709251199;
    // The name is taken, so a counter goes before the extension, starting with 2.
    EXPECT_EQ(app->RescueCalendar(leapNight), (data / "kalender-2024-02-29-235959-2.kal").string());
    EXPECT_EQ(Bytes(data / "kalender-2024-02-29-235959.kal"), "the user's own");
    // A new application is needed for a new name, since within one run a further rescue goes to
    // the file already chosen.
    auto other = MakeApp(profile, data);
    // 31 December 2023, 23:59:59: the year's last second.
    EXPECT_EQ(other->RescueCalendar(1704067199),
              (data / "kalender-2023-12-31-235959.kal").string());
    // An unset TZ is not the same as an empty one, so it is removed again if it was not set
    // before.
    if (savedTz) {
        ::setenv("TZ", savedTz->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The rescue file takes the calendar's name without its extension, whatever
// the extension's case, and keeps any other extension as part of the name.
TEST_F(ShutdownTest, RescueNameDropsTheExtensionInAnyCase) {
    ProfileFile profile((dir_ / "novek.ini").string());
    const fs::path data = dir_ / "data";
    // A name that consists of ".kal" alone keeps it, because nothing would be left as a stem.
    // "kalenderkal" has no dot and "kalender.kal.bak" ends in another extension, so both stay
    // whole.
    const struct {
        const char* FileName;
        const char* Stem;
    } cases[] = {
        {"kalender.kal", "kalender"},         {"kalender.KAL", "kalender"},
        {"kalender.Kal", "kalender"},         {"kalender.kAl", "kalender"},
        {"kalender.kaL", "kalender"},         {"kalender.KAl", "kalender"},
        {"kalender.txt", "kalender.txt"},     {"kalender.kal.bak", "kalender.kal.bak"},
        {"kalenderkal", "kalenderkal"},       {".kal", ".kal"},
        {"Termine 2024.KAL", "Termine 2024"},
    };
    for (const auto& c : cases) {
        auto app = MakeApp(profile, data, c.FileName);
        const std::optional<std::string> rescued = app->RescueCalendar(1709251199);
        ASSERT_TRUE(rescued.has_value()) << c.FileName;
        const std::string name = fs::path(*rescued).filename().string();
        const std::string stem = c.Stem;
        // The zone is not fixed in this test, so the digits are checked by their pattern and not
        // by value. After the stem just the date, the time and the new extension may follow, which
        // rules out a counter.
        EXPECT_TRUE(name.starts_with(stem + "-") &&
                    std::regex_match(name.substr(stem.size()),
                                     std::regex(R"(-\d{4}-\d\d-\d\d-\d{6}\.kal)")))
            << c.FileName << " gave " << name;
        // Several cases share the stem "kalender" and the same second. A file left over would
        // force the counter "-2" on the next one, and the pattern would reject it.
        fs::remove(*rescued);
    }
}

// Notes of an unattended end come back once, in order, byte for byte, however
// odd the file names inside them are.
TEST_F(ShutdownTest, NotesComeBackOnceAndIntact) {
    const std::string data = (dir_ / "data").string();
    // Tab, backslash, line feed and carriage return are characters that could be mistaken for
    // structure in a text file, and a message without any text must still count as one.
    const std::vector<UserMessage> first = {
        {"Fehler beim Öffnen der Datei.\rKein Schreibzugriff möglich auf /a\tb\\c\nd.kal",
         "Problem!", kMbIconExclamation},
        {"", "", kMbOk},
    };
    const std::vector<UserMessage> second = {{"zweite\r\rZeile", "Problem!", kMbIconStop}};
    ASSERT_TRUE(AppendShutdownNotes(data, first).Ok());
    // The second call must add to the notes of the first; two ends can occur before anyone reads
    // them.
    ASSERT_TRUE(AppendShutdownNotes(data, second).Ok());
    const std::vector<UserMessage> notes = TakeShutdownNotes(data);
    ASSERT_EQ(notes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The first two notes come from the first call and the third from the second, in the order
        // of writing.
        const UserMessage& want = i < 2 ? first[i] : second[0];
        EXPECT_EQ(notes[i].Text, want.Text) << i;
        EXPECT_EQ(notes[i].Caption, want.Caption) << i;
        EXPECT_EQ(notes[i].Flags, want.Flags) << i;
    }
    // Taking the notes also removes the file, so the next start does not show them again.
    EXPECT_TRUE(TakeShutdownNotes(data).empty());
    EXPECT_FALSE(fs::exists(ShutdownNotesPath(data)));
    // Nothing to keep writes no file.
    ASSERT_TRUE(AppendShutdownNotes(data, {}).Ok());
    EXPECT_FALSE(fs::exists(ShutdownNotesPath(data)));
}

// The note of a rescue reaches the next start even when the data folder
// cannot take it: it goes beside the settings file, or else into the home
// folder beside the rescue file; a notes file replaced by a folder stays as
// it is and loses nothing either.
TEST_F(ShutdownTest, TheRescueNoteFindsAPlace) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path& data, const fs::path& config)> Break;
        const char* KeptIn;  // "config" or "home"
        bool UserOnly = false;
    };
    const Case cases[] = {
        {"data folder is a file",
         [](const fs::path& data, const fs::path&) { std::ofstream(data) << "no folder"; },
         "config"},
        {"notes file is a folder",
         [](const fs::path& data, const fs::path&) {
             // The folder inside keeps this one from being empty, so a plain remove cannot clear
             // it out of the way; the test checks at its end that it is still there.
             fs::create_directories(data / "shutdown-notes.txt" / "inside");
         },
         "config"},
        {"data folder read-only",
         [](const fs::path& data, const fs::path&) {
             fs::create_directories(data);
             // Read and execute without write: the folder can be entered and listed, but no file
             // can be created in it.
             fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
         },
         "config", true},
        {"data and settings folder unusable",
         [](const fs::path& data, const fs::path& config) {
             // Blocks the first two places in different ways, the data folder by a file and the
             // settings folder by a folder with the name of the notes file. The home folder is
             // what remains.
             std::ofstream(data) << "no folder";
             fs::create_directories(config / "shutdown-notes.txt");
         },
         "home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.UserOnly && ::geteuid() == 0) {
            continue;  // root writes into a read-only folder; CI runs this as nobody
        }
        // Called by hand to give each case a fresh tree, since the fixture does this just once per
        // test. TearDown has to come first so that the real HOME is restored before SetUp
        // remembers it.
        TearDown();
        SetUp();
        const fs::path data = dir_ / "data";
        const fs::path config = dir_ / "config";
        // A folder of its own for the settings keeps "beside the settings file" distinct from the
        // data folder and from the home folder.
        fs::create_directories(config);
        ProfileFile profile((config / "novek.ini").string());
        auto app = MakeApp(profile, data);
        fs::remove_all(dir_ / "cal");  // the calendar cannot be saved where it belongs
        c.Break(data, config);

        // Collects the messages as an unattended end would, so that they can be passed on as
        // notes.
        RecordingPrompter recorder;
        EXPECT_FALSE(app->ShutDown(recorder));
        ASSERT_EQ(recorder.Messages.size(), 1u);
        std::vector<fs::path> rescued = Matching(data, kRescueName);
        const std::vector<fs::path> inHome = Matching(dir_ / "home", kRescueName);
        rescued.insert(rescued.end(), inHome.begin(), inHome.end());
        // Whether the rescue went to the data or to the home folder differs between the cases;
        // there must be exactly one.
        ASSERT_EQ(rescued.size(), 1u);
        // NotesPaths names the possible places, and the call succeeds as soon as one of them takes
        // the notes.
        ASSERT_TRUE(AppendShutdownNotes(app->NotesPaths(), recorder.Messages).Ok());

        // In the home folder the file has a name of its own, with a leading dot and the name of
        // the program.
        const fs::path kept = std::string(c.KeptIn) == "config"
                                  ? config / "shutdown-notes.txt"
                                  : dir_ / "home" / ".novek-shutdown-notes.txt";
        EXPECT_TRUE(fs::is_regular_file(kept));
        // The next run finds it, with the name of the rescue file, once.
        TTerminApp next(profile, data.string());
        const std::vector<UserMessage> notes = TakeShutdownNotes(next.NotesPaths());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].Text.find(rescued[0].string()), std::string::npos) << notes[0].Text;
        EXPECT_FALSE(fs::exists(kept));
        // A second look through the same places finds nothing, so no copy of the note was left in
        // another one.
        EXPECT_TRUE(TakeShutdownNotes(next.NotesPaths()).empty());
        if (std::string(c.Name) == "notes file is a folder") {
            EXPECT_TRUE(fs::is_directory(data / "shutdown-notes.txt" / "inside"));
        }
        std::error_code ignored;
        // Restores the write permission that one case took away, before the tree is removed.
        fs::permissions(data, fs::perms::owner_all, ignored);
    }
}

// A save's once-only notices (here: a hard link split by the save) are
// messages like the others: an unattended end records them instead of
// showing a box, and the run still counts as saved.
TEST_F(ShutdownTest, NoticesOfAnUnattendedEndAreRecorded) {
    ProfileFile profile((dir_ / "novek.ini").string());
    const fs::path data = dir_ / "data";
    auto app = MakeApp(profile, data);
    const fs::path calendar = dir_ / "cal" / "kalender.kal";
    // A calendar file has to exist before the shutdown, or there would be nothing to link to.
    ASSERT_TRUE(TTerminDatei().SaveFile(calendar.string()).Ok());
    // Both names now lead to the same file. The save puts a new file under the first name, and the
    // second keeps the old content, which is what the notice reports.
    fs::create_hard_link(calendar, dir_ / "cal" / "zweiter-name.kal");
    RecordingPrompter recorder;
    // The result is true although a message was recorded: a notice is no failure.
    EXPECT_TRUE(app->ShutDown(recorder));
    ASSERT_EQ(recorder.Messages.size(), 1u);
    EXPECT_EQ(recorder.Messages[0].Text,
              calendar.string() +
                  " hatte weitere Namen (harte Links). Nur unter diesem Namen steht jetzt der "
                  "neue Stand; die anderen Namen zeigen den alten.");
    // Here a single data folder is given instead of a list of places, and the notice passes
    // through the notes file with its text unchanged.
    ASSERT_TRUE(AppendShutdownNotes(data.string(), recorder.Messages).Ok());
    const std::vector<UserMessage> notes = TakeShutdownNotes(data.string());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Text, recorder.Messages[0].Text);
}

}  // namespace
}  // namespace novek
