// Birthdays and anniversaries from address books as Thunderbird, Evolution,
// Apple's Contacts and phones write them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ical/contacts_import.hpp"
#include "ical/ical_tool.hpp"
#include "ical/vcard_reader.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// An unopened file yields an empty string here, so a wrong fixture name shows up as a failed count
// in the test that asked for it. Binary mode keeps the bytes as they are, which matters for cards
// that mix encodings.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(NOVEK_ICAL_FIXTURES) + "/contacts/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Month 0 marks a value that must be rejected. Year 0 marks a date that parses without a year, so
// "--0704" expects 0, 7, 4.
struct DateCase {
    const char* Value;
    int Year;  // 0: none
    int Month;
    int Day;
};

class ContactDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ContactDateTest, Parses) {
    const DateCase& c = GetParam();
    const auto date = ParseContactDate(c.Value);
    if (c.Month == 0) {
        EXPECT_FALSE(date.has_value()) << c.Value;
        return;
    }
    ASSERT_TRUE(date.has_value()) << c.Value;
    // A missing year is read as 0 to match the table; Month and Day carry no such fallback.
    EXPECT_EQ(date->Year.value_or(0), c.Year);
    EXPECT_EQ(date->Month, c.Month);
    EXPECT_EQ(date->Day, c.Day);
}

// 29 February passes in a leap year (1980) and without a year ("--0229"), but fails for 1900,
// which divides by 100 and not by 400. A time after the date is dropped without any shift of zone:
// "20001231T235959Z" stays 31 December. A year alone or a day alone is no date.
INSTANTIATE_TEST_SUITE_P(
    Values, ContactDateTest,
    ::testing::Values(DateCase{"19800229", 1980, 2, 29}, DateCase{"1975-03-15", 1975, 3, 15},
                      DateCase{"--0704", 0, 7, 4}, DateCase{"--12-31", 0, 12, 31},
                      DateCase{"--0229", 0, 2, 29}, DateCase{"20001231T235959Z", 2000, 12, 31},
                      DateCase{"1604-08-15", 1604, 8, 15}, DateCase{"19000229", 0, 0, 0},
                      DateCase{"1948-02-30", 0, 0, 0}, DateCase{"--1301", 0, 0, 0},
                      DateCase{"20270000", 0, 0, 0}, DateCase{"---15", 0, 0, 0},
                      DateCase{"1980", 0, 0, 0}, DateCase{"circa 1800", 0, 0, 0},
                      DateCase{"", 0, 0, 0}));

TEST(VCardReader, EveryVersionWithItsEncodings) {
    const ContactDates tb = ReadContactDates(Fixture("thunderbird.vcf"));
    // ASSERT rather than EXPECT, because the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(tb.Dates.size(), 3u);
    EXPECT_EQ(tb.Dates[0].Name, "Anna Müller");
    EXPECT_EQ(tb.Dates[1].What, ContactDate::Kind::Anniversary);
    EXPECT_EQ(tb.Dates[2].Name, "Jean-Luc Brûlé");
    EXPECT_FALSE(tb.Dates[2].Year.has_value());

    // Quoted-printable in UTF-8 and in ISO-8859-1, with a soft line break.
    const ContactDates phone = ReadContactDates(Fixture("phone-2.1.vcf"));
    // Four cards but three names with dates: a card that gives no date still counts as read.
    EXPECT_EQ(phone.Cards, 4);
    ASSERT_EQ(phone.Dates.size(), 3u);
    EXPECT_EQ(phone.Dates[0].Name, "Zofia Łódź");
    EXPECT_EQ(phone.Dates[1].Name, "Ole Hansen");
    EXPECT_EQ(phone.Dates[2].Name, "René François de la Tour d'Auvergne et de Bouillon-Lavergne");
    ASSERT_EQ(phone.Problems.size(), 1u);
    EXPECT_NE(phone.Problems[0].find("\"circa 1800\" is no date"), std::string::npos);

    // Evolution's own anniversary, KAddressBook's X-ANNIVERSARY, a 30 February.
    const ContactDates evo = ReadContactDates(Fixture("evolution.vcf"));
    ASSERT_EQ(evo.Dates.size(), 3u);
    EXPECT_EQ(evo.Dates[1].What, ContactDate::Kind::Anniversary);
    // One bad value costs only itself: the birthday on 30 February is reported below, while this
    // person's other date, in May, still comes in.
    EXPECT_EQ(evo.Dates[2].Name, "Lars Petersen");
    EXPECT_EQ(evo.Dates[2].Month, 5);
    ASSERT_EQ(evo.Problems.size(), 1u);
    EXPECT_NE(evo.Problems[0].find("Lars Petersen: the birthday \"1948-02-30\""),
              std::string::npos);

    // Apple's labelled dates: only the anniversary counts.
    const ContactDates apple = ReadContactDates(Fixture("apple.vcf"));
    ASSERT_EQ(apple.Dates.size(), 2u);
    EXPECT_EQ(apple.Dates[1].What, ContactDate::Kind::Anniversary);
    EXPECT_EQ(apple.Dates[1].Month, 9);
    EXPECT_EQ(apple.Dates[1].Day, 18);
}

class ContactsToolTest : public ::testing::Test {
protected:
    // Builds a private folder with an empty calendar, the four fixture address books and a
    // separate configuration folder, so that the language of the user's own novek.ini cannot
    // change the event names.
    void SetUp() override {
        // The process id keeps test processes that run side by side apart; the removal below
        // clears what an earlier process with the same id left behind.
        dir_ = fs::temp_directory_path() / ("novek-contacts-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "book");
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        TTerminDatei doc;
        ASSERT_TRUE(doc.SaveFile(Path("cal.kal")).Ok());
        for (const char* f : {"thunderbird.vcf", "evolution.vcf", "phone-2.1.vcf", "apple.vcf"}) {
            std::ofstream(dir_ / "book" / f, std::ios::binary) << Fixture(f);
        }
        // In a folder import this file has to be passed over without an error; the last test names
        // it directly and expects a refusal.
        std::ofstream(dir_ / "book" / "notes.txt") << "not a card";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Bytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    struct ToolRun {
        int Status;
        std::string Out, Err;
    };
    // Runs the tool inside this process. The callback answers whether the lock was obtained, so
    // novekRuns = true makes it return false and no second program is needed.
    ToolRun Ical(const std::vector<std::string>& args, bool novekRuns = false) {
        std::ostringstream out, err;
        const int status = RunIcal(args, out, err, [&] { return !novekRuns; });
        return {status, out.str(), err.str()};
    }
    // Lists the saved events as "text day.month". The stored indices count from 0, so DayIndex 28
    // and MonthIndex 1 give "29.2", and the text is turned back from Windows-1252 to compare with
    // the UTF-8 literals.
    std::vector<std::string> Descriptions() {
        TTerminDatei doc;
        EXPECT_TRUE(doc.LoadFile(Path("cal.kal"), TodayDate::FromDate(2027, 1, 1), kDeutsch).Ok());
        std::vector<std::string> out;
        doc.Events.ForEach([&](const TTermin& t) {
            // Both words are accepted because the language in novek.ini differs between the tests.
            EXPECT_TRUE(t.YearText.Text() == "jedes" || t.YearText.Text() == "every");
            out.push_back(Cp1252ToUtf8(t.Description.Text()) + " " +
                          std::to_string(t.DayIndex + 1) + "." + std::to_string(t.MonthIndex + 1));
        });
        return out;
    }
    fs::path dir_;
};

TEST_F(ContactsToolTest, AFolderOfCardsBecomesYearlyEventsOnceAndOnlyOnce) {
    const ToolRun first = Ical({"contacts", Path("book"), Path("cal.kal")});
    ASSERT_EQ(first.Status, 0) << first.Err;
    // The fixtures give 3 + 3 + 3 + 2 = 11 dates; a card with a birthday and an anniversary adds
    // two events, hence more events than cards.
    EXPECT_NE(first.Out.find("added 11 events from 9 cards"), std::string::npos) << first.Out;
    // How the names were stored, and the 29 February.
    EXPECT_NE(first.Out.find("Geburtstag Zofia ?ód? (birthday 31.12.): stored as "
                             "\"Geburtstag Zofia ?ód?\" (characters that Windows-1252 lacks "
                             "became \"?\")"),
              std::string::npos)
        << first.Out;
    EXPECT_NE(first.Out.find("cut to 50 characters"), std::string::npos);
    EXPECT_NE(first.Out.find("(birthday 29.02.): stored as 29.02., which Novek shows on 1 March"),
              std::string::npos);
    EXPECT_NE(first.Out.find("\"1948-02-30\" is no date"), std::string::npos);

    const std::vector<std::string> events = Descriptions();
    ASSERT_EQ(events.size(), 11u);
    // The stored day stays 29.2 even though the report says it is shown on 1 March.
    EXPECT_NE(std::find(events.begin(), events.end(), "Geburtstag Anna Müller 29.2"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "Hochzeitstag Jörg Schmidt 1.6"),
              events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "Geburtstag Jean-Luc Brûlé 4.7"),
              events.end());

    // Comparing the bytes shows more than a count would: a second run with nothing new must leave
    // the file itself unchanged.
    const std::string after = Bytes("cal.kal");
    const ToolRun second = Ical({"contacts", Path("book"), Path("cal.kal")});
    ASSERT_EQ(second.Status, 0);
    EXPECT_NE(second.Out.find("added 0 events"), std::string::npos) << second.Out;
    EXPECT_EQ(Bytes("cal.kal"), after);
}

// The first run stores English names, the second would produce German ones. The duplicate check
// has to see through the wording, or a change of language would double the birthdays.
TEST_F(ContactsToolTest, TheUsersLanguageNamesTheEventsAndAnotherLanguageAddsNothingTwice) {
    fs::create_directories(dir_ / "config" / "novek");
    std::ofstream(dir_ / "config" / "novek" / "novek.ini") << "[Novek]\nLanguage=1\n";
    ASSERT_EQ(Ical({"contacts", Path("book/evolution.vcf"), Path("cal.kal")}).Status, 0);
    const std::vector<std::string> english = Descriptions();
    EXPECT_NE(std::find(english.begin(), english.end(), "Birthday of Jörg Schmidt 15.3"),
              english.end());
    std::ofstream(dir_ / "config" / "novek" / "novek.ini") << "[Novek]\nLanguage=0\n";
    const ToolRun german = Ical({"contacts", Path("book/evolution.vcf"), Path("cal.kal")});
    EXPECT_NE(german.Out.find("added 0 events"), std::string::npos) << german.Out;
}

TEST_F(ContactsToolTest, NothingIsWrittenOnADryRunWhileNovekRunsOrForNoCards) {
    const std::string before = Bytes("cal.kal");
    // A dry run reaches the same count as the real import in the first test, 11, but words it as
    // "would add".
    const ToolRun dry = Ical({"contacts", Path("book"), Path("cal.kal"), "--dry-run"});
    EXPECT_EQ(dry.Status, 0);
    EXPECT_NE(dry.Out.find("would add 11 events"), std::string::npos) << dry.Out;
    const ToolRun running = Ical({"contacts", Path("book"), Path("cal.kal")}, true);
    EXPECT_EQ(running.Status, 1);
    EXPECT_NE(running.Err.find("novek is running"), std::string::npos);
    const ToolRun none = Ical({"contacts", Path("book/notes.txt"), Path("cal.kal")});
    EXPECT_EQ(none.Status, 1);
    EXPECT_NE(none.Err.find("holds no vCard"), std::string::npos);
    const ToolRun missing = Ical({"contacts", Path("nothing.vcf"), Path("cal.kal")});
    EXPECT_EQ(missing.Status, 1);
    // One comparison after the four runs is enough, since a write by any of them would still show
    // here.
    EXPECT_EQ(Bytes("cal.kal"), before);
}

}  // namespace
}  // namespace novek
