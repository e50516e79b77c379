/*
 * Exercises the settings from the raw ini text up to a whole application run. Each fixture test
 * writes a small ini file, reads or changes it through a ProfileFile and the SettingsStore on top
 * of it, then checks the values read back, the exact bytes of the file, or both. ReadStartSettings
 * and WriteShutdownSettings form the two ends of a run, so several tests write with one pair of
 * objects and read with a fresh pair, which proves that the values went through the file. The last
 * test is apart from this and checks the value lists.
 */
#include "app/settings_store.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/start_settings.hpp"
#include "app/terminapp.hpp"
#include "app/value_lists.hpp"
#include "support/scripted_prompter.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("novek-settings-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "novek.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a test opens a ProfileFile on it. Binary mode keeps the line ends as written.
    void WriteIni(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadIni() {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsTest, ReadsWithDefaultsAndStrToNum) {
    WriteIni(
        "[Novek]\n"
        "Vorlauf=1234\n"
        "Nachlauf=\n"
        "FensterX=  12\n"
        "FensterY=3a\n"
        "USDatum=-1\n"
        "ToDoRollt=\n");
    ProfileFile profile(path_);
    SettingsStore store(profile);
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kFensterX, -1), 12);
    // The number ends at the first character that is no digit: "3a" gives 3.
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kFensterY, -1), 3);
    // The key has a value, so the default 5 is not used; the minus sign is no digit and the result
    // is 0.
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kUSDatum, 5), 0);
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kToDoRollt, 7), 7);        // empty reads as absent
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kDruckMonate, 9), 9);      // absent
    EXPECT_EQ(store.ReadSettingOr(kDeutsch, kVorlauf, "7", 4), "123");  // at most three characters
    EXPECT_EQ(store.ReadSettingOr(kDeutsch, kNachlauf, "0", 4), "");    // present and empty
    // Neither key is in the file, so both texts are the defaults chosen by 1310 and 1353.
    EXPECT_EQ(store.ReadSetting(kDeutsch, kFeiertage, 1310, 255), "01000001");
    EXPECT_EQ(store.ReadSetting(kDeutsch, kDruckUeberschriftFont, 1353, 255),
              "Arial,Standard,17,00000000");
}

TEST_F(SettingsTest, LanguageSetting) {
    struct Case {
        const char* ini;
        int language;
    };
    // A missing key and a value that is no number both give 0, but a key that is present and empty
    // gives 1. The last case shows that the case of the key and the blanks around the equals sign
    // do not matter.
    const Case cases[] = {
        {"", 0},
        {"[Novek]\nLanguage=\n", 1},
        {"[Novek]\nLanguage=x\n", 0},
        {"[Novek]\nLanguage=5\n", 5},
        {"[Novek]\nlanguage = 2 \n", 2},
    };
    for (const auto& c : cases) {
        WriteIni(c.ini);
        ProfileFile profile(path_);
        SettingsStore store(profile);
        EXPECT_EQ(ReadLanguageSetting(store), c.language) << c.ini;
    }
}

TEST_F(SettingsTest, StartAndShutdownRoundTrip) {
    WriteIni(
        "; my settings\n"
        "[Other]\n"
        "Vorlauf=99\n"
        "[Novek]\n"
        "FensterZentrieren=2\n"
        "Vorlauf=1 \n"
        "Feiertage=1010\n"
        "letzterStart=40\n");
    ProfileFile profile(path_);
    SettingsStore store(profile);
    const TodayDate today = TodayDate::FromDate(2024, 3, 15);
    StartSettings s = ReadStartSettings(store, today, 0);
    // The file holds 2 here, not 1, and it still reads as switched on.
    EXPECT_TRUE(s.Setup.Center);
    EXPECT_FALSE(s.Setup.RememberPosition);
    EXPECT_EQ(s.Setup.VorlaufText, "1");  // blanks around a value are not kept
    EXPECT_EQ(s.Setup.LeadDays(), 1);
    EXPECT_EQ(s.Setup.BackDays(), 0);
    EXPECT_EQ(s.LastRunDay, 40);
    EXPECT_TRUE(s.Setup.HolidayExtension);
    EXPECT_EQ(s.Setup.HolidayText(), "10100000");  // a short text leaves the rest off

    s.Setup.VorlaufText = "1 ";
    s.Setup.UsDate = true;
    // The name is longer than 255 characters, the limit that the text reads in these tests pass,
    // and holds an umlaut; it must come back whole and unchanged.
    const std::string longPath = "/home/user/" + std::string(300, 'k') + "/Kalender-Jörg.kal";
    s.Setup.FileName = longPath;
    WriteShutdownSettings(store, s.Setup, today, kDeutsch);

    ProfileFile again(path_);
    SettingsStore reread(again);
    // Read as of the following day, so that the 75 checked below can come just from the file: 15
    // March 2024 is day 31 + 29 + 15 = 75, while 16 March would be 76.
    const StartSettings t = ReadStartSettings(reread, TodayDate::FromDate(2024, 3, 16), 0);
    EXPECT_EQ(t.Setup.VorlaufText, "1 ");
    EXPECT_EQ(t.Setup.FileName, longPath);
    EXPECT_TRUE(t.Setup.UsDate);
    EXPECT_EQ(t.LastRunDay, 75);
    const std::string ini = ReadIni();
    // Searching backwards from position 0 makes this a test of the beginning: the comment line and
    // the foreign section, with its own Vorlauf, must stand untouched before the section of the
    // program.
    EXPECT_EQ(ini.rfind("; my settings\n[Other]\nVorlauf=99\n[Novek]\n", 0), 0u) << ini;
    // A value that ends in a blank is written in quotes, since blanks around an unquoted value are
    // lost when it is read.
    EXPECT_NE(ini.find("Vorlauf=\"1 \"\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Dateiname=" + longPath + "\n"), std::string::npos);
}

TEST_F(SettingsTest, ChangeLanguageMovesEveryKeyWithAValue) {
    WriteIni(
        "[Novek]\n"
        "Vorlauf=14\n"
        "FensterX=100\n"
        "FensterY=200\n"
        "Nachlauf=\n"
        "Dateiname=/tmp/Kalender.kal\n"
        "Language=0\n");
    ProfileFile profile(path_);
    SettingsStore store(profile);
    int rebuilt = 0;
    // Key names depend on the language, so a change moves values to new keys: "Vorlauf=14" becomes
    // "Ahead=14". The callback runs once for the whole change, not once for each key.
    store.ChangeLanguage(kDeutsch, kEnglish, [&] { ++rebuilt; });
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(store.ReadSettingOr(kEnglish, kVorlauf, "", 255), "14");
    EXPECT_EQ(store.ReadIntSetting(kEnglish, kFensterX, -1), 100);
    EXPECT_EQ(store.ReadIntSetting(kEnglish, kFensterY, -1), 200);
    EXPECT_EQ(store.ReadPath(kEnglish, kDateiname), "/tmp/Kalender.kal");
    EXPECT_EQ(ReadLanguageSetting(store), 1);
    const std::string ini = ReadIni();
    EXPECT_EQ(ini.find("Vorlauf="), std::string::npos) << ini;
    EXPECT_NE(ini.find("Nachlauf=\n"), std::string::npos) << ini;  // empty: stays
    // The empty Nachlauf is not moved, so its English key does not appear either.
    EXPECT_EQ(ini.find("Back="), std::string::npos) << ini;
    EXPECT_NE(ini.find("Ahead=14"), std::string::npos) << ini;

    // English and Français share their key names: the values stay.
    store.ChangeLanguage(kEnglish, kFrancais, nullptr);
    // No callback was given this time, which is allowed; the language itself is still stored.
    EXPECT_EQ(store.ReadSettingOr(kFrancais, kVorlauf, "", 255), "14");
    EXPECT_EQ(ReadLanguageSetting(store), 2);
}

// How many files were renamed into a folder since the watch began: each
// replacement of the settings file is one.
class RenameCount {
public:
    // Without IN_NONBLOCK the last read in Take would wait for a further event and hang the test.
    // IN_MOVED_TO reports a file renamed into the folder, so a file merely written in place is not
    // counted.
    explicit RenameCount(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK)) {
        ::inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO);
    }
    ~RenameCount() { ::close(fd_); }
    // Reading removes the events from the queue, so each call counts the renames since the call
    // before it. An empty queue makes read return -1, which ends the outer loop.
    int Take() {
        int count = 0;
        // The bytes are read as inotify_event structures, hence the alignment. One read can
        // deliver several events.
        alignas(inotify_event) char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
            // Events differ in length: each is a fixed header followed by `len` bytes for the file
            // name, so the step adds both. The count goes up once per event.
            for (ssize_t at = 0; at < n; ++count) {
                at += static_cast<ssize_t>(sizeof(inotify_event) +
                                           reinterpret_cast<inotify_event*>(buf + at)->len);
            }
        }
        return count;
    }

private:
    int fd_;
};

// A shutdown and a change of language each write all their settings in one
// replacement of the file, so that a run killed between two of them cannot
// leave a mix of old and new values.
TEST_F(SettingsTest, ShutdownAndChangeOfLanguageReplaceTheFileOnce) {
    WriteIni("[Novek]\nVorlauf=7\nFensterX=10\nLanguage=0\n");
    ProfileFile profile(path_);
    SettingsStore store(profile);
    const TodayDate today = TodayDate::FromDate(2024, 2, 29);
    StartSettings s = ReadStartSettings(store, today, kDeutsch);
    s.Setup.VorlaufText = "14";
    s.Setup.FileName = "/tmp/kalender.kal";
    s.Setup.RollingToDo = true;
    // Set up after the ini file has been written and read, so that what it counts comes from the
    // shutdown and the language change alone.
    RenameCount renames(dir_);
    EXPECT_TRUE(WriteShutdownSettings(store, s.Setup, today, kDeutsch).Ok());
    EXPECT_EQ(renames.Take(), 1);
    // Keys that were already in the file keep their line, and the new ones follow in the order in
    // which they are written. 29 February is day 31 + 29 = 60.
    EXPECT_EQ(ReadIni(),
              "[Novek]\nVorlauf=14\nFensterX=10\nLanguage=0\nNachlauf=0\nFeiertage=01000001\n"
              "Dateiname=/tmp/kalender.kal\nletzterStart=60\nUSDatum=0\nFensterZentrieren=0\n"
              "ToDoRollt=1\n");

    EXPECT_TRUE(store.ChangeLanguage(kDeutsch, kItaliano, nullptr).Ok());
    EXPECT_EQ(renames.Take(), 1);
    EXPECT_EQ(store.ReadSettingOr(kItaliano, kVorlauf, "", 255), "14");
    EXPECT_NE(ReadIni().find("Prima=14\n"), std::string::npos) << ReadIni();
}

// A shutdown whose settings would make the file too large to be read again
// leaves out what does not fit, so that the next start still reads the file,
// and the caller learns it.
TEST_F(SettingsTest, ShutdownThatWouldPassTheReadLimitKeepsTheFileReadable) {
    // The text before the filler takes 19 bytes and the last line end one more, so the file is 20
    // bytes below the limit. Replacing "Vorlauf=7" with "Vorlauf=9" adds nothing, but the line for
    // the file name needs 34 bytes and cannot fit.
    const std::string big =
        "[Novek]\nVorlauf=7\n;" + std::string(ProfileFile::kMaxFileBytes - 40, 'x') + "\n";
    WriteIni(big);
    ProfileFile profile(path_);
    SettingsStore store(profile);
    const TodayDate today = TodayDate::FromDate(2024, 12, 31);
    StartSettings s = ReadStartSettings(store, today, kDeutsch);
    s.Setup.VorlaufText = "9";
    s.Setup.FileName = "/home/user/kalender.kal";
    // One setting that does not fit makes the whole result a failure, although others are written.
    // The caller gets EFBIG and a message ready to show.
    const IoResult r = WriteShutdownSettings(store, s.Setup, today, kDeutsch);
    EXPECT_EQ(r.Status, IoStatus::CannotWrite);
    EXPECT_EQ(r.Errno, EFBIG);
    ASSERT_TRUE(r.Message);
    EXPECT_EQ(r.Message->Text,
              "Fehler beim Speichern der Einstellungen.\rKein Schreibzugriff möglich auf " + path_);
    // The upper bound is what matters for the next start: a file of exactly kMaxFileBytes would
    // still be accepted here.
    EXPECT_LE(ReadIni().size(), ProfileFile::kMaxFileBytes);
    ProfileFile again(path_);
    SettingsStore reread(again);
    EXPECT_EQ(reread.ReadSettingOr(kDeutsch, kVorlauf, "", 255), "9");  // it fitted
    EXPECT_EQ(reread.ReadPath(kDeutsch, kDateiname), "");               // it did not
}

TEST_F(SettingsTest, IntSettingsWriteSignedDecimal) {
    // The folder is still empty at this point; the write below creates the file and its section.
    ProfileFile profile(path_);
    SettingsStore store(profile);
    store.WriteIntSetting(kDeutsch, kFensterX, -1);
    EXPECT_NE(ReadIni().find("FensterX=-1"), std::string::npos);
    EXPECT_EQ(store.ReadIntSetting(kDeutsch, kFensterX, 5), 0);  // no sign: "-1" reads as 0
}

// The end of a run writes its eight settings in a fixed order, which decides
// the lines of a new file.
TEST_F(SettingsTest, ShutdownWritesANewFileLineByLine) {
    ProfileFile profile(path_);
    SettingsStore store(profile);
    TSetupTransfer setup;
    setup.VorlaufText = "14";
    setup.NachlaufText = "2";
    setup.SetHolidayText("10000001");
    setup.FileName = "/home/u/Kalender-J\xC3\xB6rg.kal";  // a native path, UTF-8
    setup.UsDate = true;
    setup.RollingToDo = true;
    ASSERT_TRUE(
        WriteShutdownSettings(store, setup, TodayDate::FromDate(2024, 3, 15), kDeutsch).Ok());
    // There is no earlier file to set the order, so the lines stand exactly as they were written,
    // starting with the section header. The umlaut stays in its two UTF-8 bytes.
    EXPECT_EQ(ReadIni(),
              "[Novek]\nVorlauf=14\nNachlauf=2\nFeiertage=10000001\n"
              "Dateiname=/home/u/Kalender-J\xC3\xB6rg.kal\nletzterStart=75\nUSDatum=1\n"
              "FensterZentrieren=0\nToDoRollt=1\n");
}

// A settings file that cannot be written: a folder on its way is a file.
TEST_F(SettingsTest, FailedSettingsWriteCarriesItsMessage) {
    WriteIni("not a folder");
    // A path that leads through a regular file fails with ENOTDIR for root as well, which a folder
    // without write permission would not do.
    const std::string blocked = path_ + "/novek.ini";
    ProfileFile profile(blocked);
    SettingsStore store(profile);
    const TodayDate today = TodayDate::FromDate(2024, 3, 15);
    const struct {
        std::int16_t Language;
        const char* Text;
    } cases[] = {
        {kDeutsch, "Fehler beim Speichern der Einstellungen.\rKein Schreibzugriff möglich auf "},
        {kEnglish, "Error saving the settings.\rNo write access possible on "},
    };
    // The language passed to the write chooses the text of the message; status and errno are the
    // same in both cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language " << c.Language);
        const IoResult r = WriteShutdownSettings(store, TSetupTransfer{}, today, c.Language);
        EXPECT_EQ(r.Status, IoStatus::CannotWrite);
        EXPECT_EQ(r.Errno, ENOTDIR);
        ASSERT_TRUE(r.Message);
        EXPECT_EQ(r.Message->Text, c.Text + blocked);
        EXPECT_EQ(r.Message->Flags, kMbIconExclamation);
    }
    // A single write reports its failure in the same way as the shutdown, with a message of its
    // own.
    EXPECT_EQ(store.WriteIntSetting(kDeutsch, kFensterX, 3).Message->Caption, "Problem!");
    // The file that stands in the way must not be harmed by the failed attempts.
    EXPECT_EQ(ReadIni(), "not a folder");
}

// At the end of a run the failed settings write is shown once, beside a
// calendar save that succeeds.
TEST_F(SettingsTest, ShutdownShowsAFailedSettingsWriteOnce) {
    // The calendar file as a setup would set it.
    const auto useFile = [](TTerminApp& a, const std::string& name) {
        SetupChange change;
        // Starts from the settings in effect, so that the file name is the one thing that changes.
        change.Setup = a.Setup();
        change.Setup->FileName = name;
        a.ApplySetup(std::move(change));
    };
    WriteIni("not a folder");
    ProfileFile profile(path_ + "/novek.ini");
    TTerminApp app(profile, (dir_ / "data").string());
    useFile(app, (dir_ / "kalender.kal").string());
    testing::ScriptedPrompter prompter;
    app.ShutDown(prompter);
    // Eight settings are due at the end of a run, yet their failure must give one message, not
    // eight.
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text,
              "Fehler beim Speichern der Einstellungen.\rKein Schreibzugriff möglich auf " + path_ +
                  "/novek.ini");
    // The calendar is saved even though the settings could not be.
    EXPECT_TRUE(fs::exists(app.Setup().FileName));

    // A writable settings file shows nothing.
    fs::remove(path_);
    // The blocking file had to go first, because this run uses its very path as the settings file.
    ProfileFile good(path_);
    TTerminApp fine(good, (dir_ / "data").string());
    useFile(fine, app.Setup().FileName);
    testing::ScriptedPrompter quiet;
    fine.ShutDown(quiet);
    EXPECT_TRUE(quiet.Asked.empty());
    // No settings file existed when this application started, so the 7 is its own initial value.
    EXPECT_NE(ReadIni().find("Vorlauf=7"), std::string::npos);
}

TEST(ValueLists, CountsAndEntries) {
    TValueLists lists;
    lists.BuildFixedLists();
    lists.BuildValueLists(2024, kDeutsch);
    // The same lists are built twice to show that a second call replaces the entries instead of
    // adding to them; otherwise the sizes below would double.
    lists.BuildValueLists(2024, kDeutsch);
    EXPECT_EQ(lists.Days.size(), 31u);
    EXPECT_EQ(lists.Months.size(), 12u);
    // One entry for "every year" and the fifty years from 2024 to 2073.
    EXPECT_EQ(lists.Years.size(), 51u);
    EXPECT_EQ(lists.Durations.size(), 14u);
    EXPECT_EQ(lists.LeadDays.size(), 32u);
    EXPECT_EQ(lists.Vorlauf.size(), 32u);
    EXPECT_EQ(lists.Nachlauf.size(), 8u);
    EXPECT_EQ(lists.Languages.size(), 6u);
    EXPECT_EQ(Cp1252ToUtf8(lists.Months[2]), "März");
    EXPECT_EQ(lists.Years.front(), "jedes");
    EXPECT_EQ(lists.Years[1], "2024");
    EXPECT_EQ(lists.Years.back(), "2073");
    // Numbers of one digit are filled with a blank to two characters, so a search for "1" would
    // not match this entry.
    EXPECT_EQ(lists.LeadDays[1], "1 ");
    EXPECT_EQ(lists.LeadDays[31], "31");
    EXPECT_EQ(lists.Nachlauf.back(), "7 ");
    // Switching the language replaces the names, and the year list keeps its length.
    lists.BuildValueLists(2024, kEnglish);
    EXPECT_EQ(lists.Months[2], "March");
    EXPECT_EQ(lists.Years.front(), "every");
    EXPECT_EQ(lists.Years.size(), 51u);
}

}  // namespace
}  // namespace novek
