/*
 * Tests the `holidays` command with its actions list, add and regions by calling RunCli in-process
 * with captured output. The fixture supplies a temporary directory, a settings location inside it
 * and a replaceable lock function, which lets a test pretend that novek is running. Tests of `add`
 * create a calendar file first, run the command and then compare the file's bytes or load it
 * again, because the file matters more than the printed message. Failures at work end with status
 * 1, wrong arguments and unknown regions with 2.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/cli.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

struct HolidaysRun {
    int Status;
    std::string Out;
    std::string Err;
};

class HolidaysCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("novek-holidays-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The lock is handed to RunCli so that the result does not depend on whether a real novek runs
    // on the machine. Unless a test passes its own, the lock is free.
    HolidaysRun Cli(const std::vector<std::string>& args, const HolidaysLock& lock = FreeLock()) {
        OutputBuffer out;
        OutputBuffer err;
        const int status = RunCli(args, out, err, lock);
        return {status, out.Text(), err.Text()};
    }
    // A pointer that is not null stands for a lock obtained; the integer behind it has no meaning.
    // An empty pointer, as in the test of the running program, stands for a lock held elsewhere.
    static HolidaysLock FreeLock() {
        return [] { return std::make_shared<int>(0); };
    }
    std::string EmptyCalendar() {
        const std::string path = (dir_ / "cal.kal").string();
        TTerminDatei doc;
        EXPECT_TRUE(doc.SaveFile(path).Ok());
        return path;
    }
    // Reads in binary mode for exact comparison. A file that cannot be opened yields an empty
    // string, not an error.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

TEST_F(HolidaysCommandTest, ListGivesOneDateAndNameALineInDateOrder) {
    // The years are passed in reverse, so the date order checked below has to come from the
    // command and not from the arguments.
    const HolidaysRun run = Cli({"--lang", "1", "holidays", "list", "DE-BY", "2028", "2027"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::istringstream lines(run.Out);
    std::string line;
    std::string last;
    int count = 0;
    // The name must be non-empty and free of tabs, which makes the tab after the date the one
    // separator on the line.
    const std::regex shape(R"(\d{4}-\d\d-\d\d\t[^\t]+)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        // Dates written year first sort as text in the same order as in time. The comparison is
        // strict, so two entries on one date fail as well; the first line passes because an empty
        // string is less than any date.
        EXPECT_LT(last, line.substr(0, 10));
        last = line.substr(0, 10);
        ++count;
    }
    // 13 holidays for each of the two years.
    EXPECT_EQ(count, 26);
    EXPECT_NE(run.Out.find("2027-05-17\tWhit Monday\n"), std::string::npos);
    EXPECT_NE(run.Out.find("2028-06-15\tCorpus Christi\n"), std::string::npos);
    // A day without an English name keeps the region's own.
    EXPECT_NE(Cli({"--lang", "1", "holidays", "list", "CH-ZH", "2027"}).Out.find("Berchtoldstag"),
              std::string::npos);
    // The default years are this year and the next.
    const HolidaysRun defaults = Cli({"--date", "2026-12-26", "holidays", "list", "FR"});
    // The years follow --date and not the clock. 14 July 2026 is long past on 26 December, yet it
    // is listed, so the current year is covered from its start.
    EXPECT_NE(defaults.Out.find("2026-07-14\t"), std::string::npos);
    EXPECT_NE(defaults.Out.find("2027-07-14\t"), std::string::npos);
    EXPECT_EQ(defaults.Out.find("2028-"), std::string::npos);
}

TEST_F(HolidaysCommandTest, AddWritesOnceAndASecondAddChangesNoByte) {
    const std::string file = EmptyCalendar();
    const HolidaysRun first = Cli({"holidays", "add", "DE-BY", "2027", "2028", "--file", file});
    ASSERT_EQ(first.Status, 0) << first.Err;
    // `list` gives 26 entries for the same region and years, but 18 are added. That matches eight
    // holidays with a fixed date stored once and five that move with Easter stored per year: 8 + 2
    // x 5 = 18.
    EXPECT_NE(first.Out.find("added 18 holidays of DE-BY"), std::string::npos) << first.Out;
    const std::string after = Bytes(file);

    const HolidaysRun second = Cli({"holidays", "add", "DE-BY", "2027", "2028", "--file", file});
    ASSERT_EQ(second.Status, 0) << second.Err;
    EXPECT_NE(second.Out.find("added 0 holidays"), std::string::npos);
    EXPECT_NE(second.Out.find("already in the calendar (18):"), std::string::npos) << second.Out;
    // Comparing bytes is stricter than counting events, as it also rules out a changed order or
    // header.
    EXPECT_EQ(Bytes(file), after);

    TTerminDatei doc;
    // Loads the saved file afresh, so the number is confirmed by the calendar itself and not just
    // by the message.
    ASSERT_TRUE(doc.LoadFile(file, TodayDate::FromDate(2027, 1, 1), kDeutsch).Ok());
    EXPECT_EQ(doc.Events.Count(), 18);
}

TEST_F(HolidaysCommandTest, AddRefusesWhileNovekHoldsTheLock) {
    const std::string file = EmptyCalendar();
    const std::string before = Bytes(file);
    // The empty pointer makes the command believe that the lock is taken. It must then stop with
    // status 1 before it touches the calendar.
    const HolidaysRun run =
        Cli({"holidays", "add", "AT", "--file", file}, [] { return std::shared_ptr<void>(); });
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("novek is running"), std::string::npos) << run.Err;
    EXPECT_EQ(Bytes(file), before);
}

TEST_F(HolidaysCommandTest, AFileThatIsNoCalendarIsLeftAsItIs) {
    const std::string file = (dir_ / "notes.txt").string();
    // The temporary stream is closed at the end of the statement, so the text is complete before
    // the command reads the file.
    std::ofstream(file) << "no calendar";
    const HolidaysRun run = Cli({"holidays", "add", "AT", "--file", file});
    EXPECT_EQ(run.Status, 1);
    EXPECT_FALSE(run.Err.empty());
    EXPECT_EQ(Bytes(file), "no calendar");
}

TEST_F(HolidaysCommandTest, UsageErrorsAndUnknownRegionsExitWithTwo) {
    const std::string file = EmptyCalendar();
    // Years need four digits and an upper limit applies, hence "27" and "2200". --file belongs to
    // `add`, so it is refused with `list` and with `events` even though the file exists.
    const std::vector<std::vector<std::string>> cases = {
        {"holidays"},
        {"holidays", "show", "DE"},
        {"holidays", "list"},
        {"holidays", "list", "DE", "27"},
        {"holidays", "list", "DE", "2200"},
        {"holidays", "regions", "DE"},
        {"holidays", "list", "XX"},
        {"holidays", "list", "DE", "--file", file},
        {"holidays", "add", "DE"},  // no file, and none in the settings
        {"events", file, "--file", file},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const HolidaysRun run = Cli(args);
        EXPECT_EQ(run.Status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    }
}

TEST_F(HolidaysCommandTest, RegionsListsEveryRegionItHasRulesFor) {
    const HolidaysRun run = Cli({"holidays", "regions"});
    ASSERT_EQ(run.Status, 0);
    for (const char* code :
         {"DE",    "DE-BW", "DE-BY",  "DE-BE",  "DE-BB",  "DE-HB", "DE-HH", "DE-HE",
          "DE-MV", "DE-NI", "DE-NW",  "DE-RP",  "DE-SL",  "DE-SN", "DE-ST", "DE-SH",
          "DE-TH", "AT",    "CH",     "CH-ZH",  "CH-BE",  "CH-GE", "CH-VD", "FR",
          "IT",    "ES",    "GB-ENG", "GB-WLS", "GB-SCT", "US"}) {
        // The tab after the code matters: without it, "DE" would already be found inside "DE-BW"
        // and a missing country entry would go unnoticed. Regions beyond this list do not fail the
        // test.
        EXPECT_NE(run.Out.find(std::string(code) + "\t"), std::string::npos) << code;
    }
}

}  // namespace
}  // namespace novek
