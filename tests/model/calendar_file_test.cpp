// The calendar file: its sizes, byte-exact round trips, the old formats,
// foreign, newer and damaged files, and saves that fail or must keep the
// file's permissions and links.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/calendar_file_messages.hpp"
#include "model/termin_datei.hpp"
#include "os/atomic_file.hpp"
#include "support/kal_bytes.hpp"
#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"

namespace novek {
namespace {

using fixture::KalBytes;
using fixture::KalEvent;
using fixture::KalFile;
using namespace std::string_literals;

// LoadBytes with the message that the program shows for its result.
IoResult LoadWorded(TTerminDatei& doc, std::string_view bytes, const std::string& fileName,
                    const TodayDate& today, std::int16_t language) {
    // Loading comes first because it fills doc.Format, which the message needs: a file of format 6
    // is refused, yet doc.Format holds 6 afterwards and the text names that number.
    IoResult result = doc.LoadBytes(bytes, fileName, today, language);
    result.Message =
        CalendarFileMessage(CalendarStep::Load, result, fileName, doc.Format, language);
    return result;
}

// A fixed day keeps the date-dependent conversion of format 0 repeatable. It lies before 24
// December, so a one-time event on that date is still ahead in 1996.
const TodayDate kMarch15 = TodayDate::FromDate(1996, 3, 15);

// The German texts of the messages, as the user reads them.
const std::string kReadError = "Fehler beim Öffnen der Datei.\rKein Lesezugriff möglich auf ";
const std::string kWriteError = "Fehler beim Öffnen der Datei.\rKein Schreibzugriff möglich auf ";
const std::string kNotCalendar = " ist keine Terminkalender-Datei.";
const std::string kDamaged = " ist beschädigt und kann nicht gelesen werden.";

// Empty on purpose: it gives the plain tests and the parameterised classes below a common base and
// suite name.
class CalendarFile : public ::testing::Test {};

// Returns the text of the message, or "" when there is none, so comparing with "" checks that the
// user sees nothing. The status goes out through `result`. The name is fixed as test.kal, which is
// why the expected texts begin with it.
std::string Load(TTerminDatei& doc, IoResult& result, std::string_view bytes,
                 const TodayDate& today = kMarch15, std::int16_t language = kDeutsch) {
    result = LoadWorded(doc, bytes, "test.kal", today, language);
    return result.Message ? result.Message->Text : "";
}

// Takes day and month as people count them and stores them from zero: 24 December becomes DayIndex
// 23 and MonthIndex 11. No range check is made, so callers pass a day from 1 and a month from 1 to
// 12.
std::unique_ptr<TTermin> NewEvent(const std::string& description, int day, int month) {
    auto t = std::make_unique<TTermin>(kDeutsch);
    t->Description.Set(description);
    t->DayIndex = static_cast<std::int16_t>(day - 1);
    t->MonthIndex = static_cast<std::int16_t>(month - 1);
    return t;
}

// Days run from 1 to 28, so each date exists in whatever month it meets. Event 30, for instance,
// falls on day 3 (30 % 28 + 1) of month 7 (30 % 12 + 1). The number in the description keeps the
// events apart.
void AddEvents(TTerminDatei& doc, int n) {
    for (int i = 0; i < n; ++i) {
        doc.Events.Insert(NewEvent("Termin " + std::to_string(i), 1 + i % 28, 1 + i % 12));
    }
}

// The folder of a test, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer; the unique name
        // keeps tests that run in parallel out of each other's folders.
        std::string name = ::testing::TempDir() + "novek-kal-XXXXXX";
        path_ = ::mkdtemp(name.data());
    }
    ~TempDir() {
        ::chmod(path_.c_str(), 0700);  // a test may have made it read-only
        // With an error code remove_all reports failure instead of throwing, which would end the
        // program if it happened in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller goes on. An existing file is emptied first.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads at most 64 MiB. A failure comes back as a text that no expected calendar equals, so it
// shows up in the caller's comparison and needs no check of its own.
std::string ReadBytes(const std::string& path) {
    std::string bytes;
    return ReadWholeFile(path, 64u << 20, bytes).Ok() ? bytes : "<cannot be read>";
}

// The iterator gives entries in no fixed order, so they are sorted to be comparable with a literal
// list. Names that begin with a dot are included, which is how a temporary file left by a save is
// noticed. A folder that cannot be read gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- sizes

TEST_F(CalendarFile, NewDocumentIs98Bytes) {
    // The 98 bytes are a header of 84, then for each list a head of 6 and an end of 1. The ends
    // differ in a new document: the events list carries a duplicates byte of 1, the to-do list one
    // of 0.
    TTerminDatei doc;
    EXPECT_EQ(
        doc.Serialize(),
        KalBytes().Header(5, kBannerText).ListHead(0).ListEnd(1).ListHead(0).ListEnd(0).Bytes());
    EXPECT_EQ(doc.Serialize().size(), 98u);
}

// 176 is the empty document's 98, plus 72 for a format-5 event, plus a to-do entry of 6: a length
// word and the four letters of "Brot".
TEST_F(CalendarFile, OneEventAndOneToDoAre176Bytes) {
    TTerminDatei doc;
    doc.Events.Insert(std::make_unique<TTermin>(kDeutsch));
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
    // Both indexes of a fresh event are 1, not 0; counted from zero that is 2 February.
    const KalEvent defaults{.Description = "", .DayIndex = 1, .MonthIndex = 1};
    const std::string expected = KalBytes()
                                     .Header(5, kBannerText)
                                     .ListHead(1)
                                     .Event(5, defaults)
                                     .ListEnd(1)
                                     .ListHead(1)
                                     .ToDo("Brot")
                                     .ListEnd(0)
                                     .Bytes();
    EXPECT_EQ(doc.Serialize(), expected);
    EXPECT_EQ(expected.size(), 176u);
}

// ---------------------------------------------------------------- round trips

// A format-5 file as this program writes it, with meaningless bytes behind
// every terminator and list heads that differ from a new list's.
struct RoundTripCase {
    // Limit, step and duplicates byte are stored in the file beside the count, so a byte-exact
    // round trip has to bring them back even where they differ from what a new list would have.
    const char* Name;
    std::int16_t EventLimit, EventDelta;
    std::uint8_t EventDuplicates;
    std::int16_t ToDoLimit, ToDoDelta;
    std::uint8_t ToDoDuplicates;
};

std::string RoundTripFile(const RoundTripCase& c) {
    // The banner text ends at its zero byte; the 0xA7 bytes behind it stand for leftovers in the
    // field that loading and saving must carry along.
    const std::string banner = std::string(kBannerText) + '\0' + std::string(31, '\xA7');
    // The s suffix keeps the zero byte inside the literals; a plain C string would end there and
    // the leftovers behind it would never get into the file. The lead days start with the
    // terminator, so their text is empty but their bytes are not.
    const KalEvent first{.Description = "Geburtstag Jörg\0Reste von früher"s,
                         .DayIndex = 30,
                         .MonthIndex = 11,
                         .YearText = "1996\0\xFFx"s,
                         .DurationText = "3\0z"s,
                         .LeadDaysText = "\0\x01\x02"s,
                         .Holiday = 1};
    // Fifty characters and the terminator fill the 51-byte description. Holiday is a full word
    // here, so 0x1234 would come back changed if it were reduced to a flag or to one byte.
    const KalEvent second{.Description = std::string(50, 'A'),
                          .YearText = "jedes\0"s,
                          .DurationText = "14\0"s,
                          .LeadDaysText = "365",
                          .Holiday = 0x1234};
    // The second entry is empty and the third has bytes above 0x7F, to show that entries go by
    // their length word and that no character conversion touches them.
    return KalBytes()
        .Header(5, banner)
        .ListHead(2, c.EventLimit, c.EventDelta)
        .Event(5, first)
        .Event(5, second)
        .ListEnd(c.EventDuplicates)
        .ListHead(3, c.ToDoLimit, c.ToDoDelta)
        .ToDo("Brot")
        .ToDo("")
        .ToDo("\x80\xFF\x81")
        .ListEnd(c.ToDoDuplicates)
        .Bytes();
}

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.Name;
}

class RoundTrip : public CalendarFile, public ::testing::WithParamInterface<RoundTripCase> {};

// Stays in memory, so a difference found here lies in reading or writing the format and not in the
// handling of files.
TEST_P(RoundTrip, LoadAndSerializeGiveTheSameBytes) {
    const std::string bytes = RoundTripFile(GetParam());
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, bytes), "");
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(doc.Events.Count(), 2);
    EXPECT_EQ(doc.ToDos.Count(), 3);
    EXPECT_EQ(doc.Serialize(), bytes);
}

// The same comparison through the disk: the file is loaded and saved over itself. The case has no
// bytes behind its lists, so nothing is left unread.
TEST_P(RoundTrip, LoadFileAndSaveFileGiveTheSameBytes) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string bytes = RoundTripFile(GetParam());
    WriteBytes(path, bytes);
    TTerminDatei doc;
    ASSERT_EQ(LoadCalendar(doc, path, kMarch15, kDeutsch).Status, IoStatus::Ok);
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    EXPECT_EQ(ReadBytes(path), bytes);
}

// The limits stay between the counts, 2 and 3, and 16380. Outside that range the reader adjusts
// them and the bytes would rightly differ. Steps and duplicates bytes may be anything, so the
// extremes of their types are used.
INSTANTIATE_TEST_SUITE_P(
    CalendarFile, RoundTrip,
    ::testing::Values(RoundTripCase{"NewListHeads", 100, 10, 1, 100, 10, 0},
                      RoundTripCase{"GrownLimitsOddDeltas", 137, 7, 0x5A, 250, -3, 2},
                      RoundTripCase{"LimitEqualsCountZeroDelta", 2, 0, 0, 3, 0, 1},
                      RoundTripCase{"LargestLimit", 16380, 32767, 0xFF, 16380, -32768, 0x80}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CalendarFile, WriterMadeCalendarSurvivesSaveAndLoad) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    TTerminDatei doc;
    AddEvents(doc, 150);  // past the first limit: the list has grown
    doc.ToDos.Insert(std::make_unique<std::string>("Brot"));
    // 0xC4 is a single byte of the file's 8-bit text, not UTF-8; it has to pass through save and
    // load as it is.
    doc.ToDos.Insert(std::make_unique<std::string>("\xC4pfel"));
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    const std::string saved = ReadBytes(path);

    TTerminDatei again;
    ASSERT_EQ(LoadCalendar(again, path, kMarch15, kDeutsch).Status, IoStatus::Ok);
    // A new list has room for 100 and grows by 10, so 150 events fill it exactly after five steps.
    // The grown limit is written to the file and read back from there.
    EXPECT_EQ(again.Events.Limit(), 150);
    EXPECT_EQ(again.Serialize(), saved);
}

// The reader keeps the capacity at least the count and at most 16380; the
// growth step and the duplicates byte stay as stored.
TEST_F(CalendarFile, StoredLimitIsBroughtIntoRange) {
    // The first list stores limit 1 with two events, the second 32767 with none. The first is
    // raised to its count, 2, and the second is lowered to 16380.
    const std::string bytes = KalBytes()
                                  .Header(5)
                                  .ListHead(2, 1, -7)
                                  .Event(5, {})
                                  .Event(5, {})
                                  .ListEnd(9)
                                  .ListHead(0, 32767, 0)
                                  .ListEnd(3)
                                  .Bytes();
    TTerminDatei doc;
    IoResult r;
    Load(doc, r, bytes);
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(doc.Events.Limit(), 2);
    EXPECT_EQ(doc.Events.Delta(), -7);
    EXPECT_EQ(doc.Events.DuplicatesByte(), 9);
    EXPECT_EQ(doc.ToDos.Limit(), 16380);
    EXPECT_EQ(doc.ToDos.Delta(), 0);
    EXPECT_EQ(doc.ToDos.DuplicatesByte(), 3);
}

// ---------------------------------------------------------------- old formats

struct FormatCase {
    // Stored is what goes into the file, Today the day of loading. The fields after them are what
    // the document must hold once the older format has been converted.
    const char* Name;
    std::int16_t Format;
    KalEvent Stored;
    TodayDate Today;
    std::string YearText;  // as read
    std::string LeadDaysText;
    std::int16_t Holiday;
    std::vector<std::string> ToDos;  // stored in formats 2 to 5, read back the same
};

// Counted from zero, 23 and 11 are 24 December. The stored year is 1999, so a result of 1996 or
// 1997 can come only from the conversion of format 0. `kind` matters to that format alone: 1 is
// yearly, while 0 and -5 count as one-time.
KalEvent OnChristmasEve(std::int16_t kind) {
    return KalEvent{.Description = "Bescherung",
                    .DayIndex = 23,
                    .MonthIndex = 11,
                    .YearText = "1999",
                    .DurationText = "2",
                    .LeadDaysText = "5",
                    .Holiday = 1,
                    .Kind = kind,
                    .Filler = '\xEE'};
}

std::vector<FormatCase> FormatCases() {
    // The day before the event and the day itself mark the edge: loaded on 23 December 1996 the
    // one-time event gets 1996, loaded on the 24th it has to wait for 1997.
    const TodayDate dec23 = TodayDate::FromDate(1996, 12, 23);
    const TodayDate dec24 = TodayDate::FromDate(1996, 12, 24);
    const std::vector<std::string> toDos{"Brot", "Milch"};
    // Format 0 gets its year from kind and today, and lead days of "0". Formats 1 to 5 keep the
    // stored year and lead days, the to-do list is read from format 2 on, and the holiday mark
    // from format 4 on; before that it reads as 0.
    return {
        {"Format0Yearly", 0, OnChristmasEve(1), kMarch15, "jedes", "0", 0, {}},
        {"Format0OneTimeAhead", 0, OnChristmasEve(0), kMarch15, "1996", "0", 0, {}},
        {"Format0OneTimeDayBefore", 0, OnChristmasEve(0), dec23, "1996", "0", 0, {}},
        {"Format0OneTimeDatedToday", 0, OnChristmasEve(0), dec24, "1997", "0", 0, {}},
        {"Format0NegativeKindIsOneTime", 0, OnChristmasEve(-5), dec24, "1997", "0", 0, {}},
        {"Format1", 1, OnChristmasEve(0), kMarch15, "1999", "5", 0, {}},
        {"Format2", 2, OnChristmasEve(0), kMarch15, "1999", "5", 0, toDos},
        {"Format3", 3, OnChristmasEve(0), kMarch15, "1999", "5", 0, toDos},
        {"Format4", 4, OnChristmasEve(0), kMarch15, "1999", "5", 1, toDos},
        {"Format5", 5, OnChristmasEve(0), kMarch15, "1999", "5", 1, toDos},
    };
}

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.Name;
}

class OldFormat : public CalendarFile, public ::testing::WithParamInterface<FormatCase> {};

// One stored event goes through every format, and the result is then saved, since an old calendar
// must come out as a complete format-5 file.
TEST_P(OldFormat, IsReadWithItsConversions) {
    const FormatCase& c = GetParam();
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, KalFile(c.Format, {c.Stored}, c.ToDos), c.Today), "");
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_TRUE(doc.IsUsable());
    // Loading leaves the number found in the file; it becomes 5 only when the document is
    // serialized below.
    EXPECT_EQ(doc.Format, c.Format);
    ASSERT_EQ(doc.Events.Count(), 1);
    const TTermin& t = *doc.Events.At(0);
    EXPECT_EQ(t.Description.Text(), "Bescherung");
    EXPECT_EQ(t.DayIndex, 23);
    EXPECT_EQ(t.MonthIndex, 11);
    EXPECT_EQ(t.YearText.Text(), c.YearText);
    // The year takes seven bytes in memory but six in formats 1 to 4, so the seventh must be zero
    // for the text to have an end.
    EXPECT_EQ(t.YearText.Bytes[6], '\0');
    EXPECT_EQ(t.DurationText.Text(), "2");
    EXPECT_EQ(t.LeadDaysText.Text(), c.LeadDaysText);
    EXPECT_EQ(t.Holiday, c.Holiday);
    std::vector<std::string> toDos;
    doc.ToDos.ForEach([&](const std::string& s) { toDos.push_back(s); });
    EXPECT_EQ(toDos, c.ToDos);

    // Saved, it is a format-5 file with both lists.
    const std::string saved = doc.Serialize();
    // Serialize also changes the document: from here on it calls itself format 5, not the format
    // it was read from.
    EXPECT_EQ(doc.Format, 5);
    // The format word follows the signature word and 80 bytes of banner, low byte first.
    EXPECT_EQ(saved.substr(82, 2), "\x05\x00"s);
    std::size_t toDoBytes = 0;
    for (const auto& s : c.ToDos) {
        toDoBytes += 2 + s.size();
    }
    // In file order: header, events head, one event, events end, to-do head, entries, to-do end.
    // With "Brot" and "Milch" the entries take 6 + 7 = 13 bytes and the file 183; without to-dos
    // it is 170.
    EXPECT_EQ(saved.size(), 84 + 6 + 72 + 1 + 6 + toDoBytes + 1);
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, OldFormat, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CalendarFile, Format0YearlyWordIsTheCurrentLanguages) {
    TTerminDatei doc;
    IoResult r;
    // The file stores only the kind, so the word has to come from the language passed to the load;
    // the same event gives "jedes" in German.
    Load(doc, r, KalFile(0, {OnChristmasEve(1)}), kMarch15, kEnglish);
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(doc.Events.At(0)->YearText.Text(), "every");
}

// The six bytes are copied as they are, leftovers included, and the seventh is set to zero.
// Cutting the text at its terminator would lose "abc".
TEST_F(CalendarFile, Format4KeepsTheBytesOfItsSixByteYear) {
    KalEvent e;
    e.YearText = "96\0abc"s;
    TTerminDatei doc;
    IoResult r;
    Load(doc, r, KalFile(4, {e}));
    ASSERT_EQ(r.Status, IoStatus::Ok);
    // Built with an explicit length, because a string made from the pointer alone would stop after
    // "96".
    EXPECT_EQ(std::string(doc.Events.At(0)->YearText.Bytes.data(), 7), "96\0abc\0"s);
}

// Texts that fill their fields exactly: 50 characters and the terminator in
// the description, 3 in duration and lead days, a year of six characters
// that in formats 1 to 4 takes all 6 bytes without a terminator. Each is
// read whole and written back whole in format 5.
struct FullFieldCase {
    const char* Name;
    std::int16_t Format;
    std::string YearText;  // stored; formats 1 to 5
};

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const FullFieldCase& c, std::ostream* os) {
    *os << c.Name;
}

class FullFields : public CalendarFile, public ::testing::WithParamInterface<FullFieldCase> {};

TEST_P(FullFields, AreReadAndWrittenWhole) {
    const FullFieldCase& c = GetParam();
    // "Geburtstag von " has 15 characters and the name with its space 9; the 26 that follow make
    // 50. The assertion guards this count, since a shorter text would no longer fill the field.
    const std::string description = "Geburtstag von \xC9l\xE9onore " + std::string(26, '\xFC');
    ASSERT_EQ(description.size(), 50u);
    const KalEvent full{.Description = description,
                        .DayIndex = 30,
                        .MonthIndex = 11,
                        .YearText = c.YearText,
                        .DurationText = "365",
                        .LeadDaysText = "365",
                        .Kind = 1};
    TTerminDatei doc;
    IoResult r;
    // The event is stored twice because a field read one byte too short or too long in the first
    // would shift the second, which is the one checked. The to-do entry of 255 characters needs no
    // terminator, as its length is stored.
    EXPECT_EQ(Load(doc, r, KalFile(c.Format, {full, full}, {std::string(255, 'x')})), "");
    ASSERT_EQ(r.Status, IoStatus::Ok);
    ASSERT_EQ(doc.Events.Count(), 2);
    const TTermin& t = *doc.Events.At(1);
    EXPECT_EQ(t.Description.Text(), description);
    EXPECT_EQ(t.DurationText.Text(), "365");
    // Format 0 is left out here: its year and lead days are not taken from the file but set by the
    // conversion.
    if (c.Format >= 1) {
        EXPECT_EQ(t.YearText.Text(), c.YearText);
        EXPECT_EQ(t.LeadDaysText.Text(), "365");
    }
    const std::string saved = doc.Serialize();
    // The second event starts behind the header, the list head and the first event, at byte 162.
    const std::string item = saved.substr(84 + 6 + 72, 72);
    EXPECT_EQ(item.substr(0, 51), description + '\0');
    // Within an event the year begins at byte 55 and is padded with zeros to seven bytes, so
    // "chaque" gets one. The duration follows at 62 in four bytes.
    EXPECT_EQ(item.substr(55, 7),
              std::string(t.YearText.Text()) + std::string(7 - t.YearText.Text().size(), '\0'));
    EXPECT_EQ(item.substr(62, 4), "365\0"s);
    // Loading the saved file again shows that the full fields are accepted in format 5 too, where
    // each must have a terminator.
    TTerminDatei again;
    EXPECT_EQ(Load(again, r, saved), "");
    EXPECT_EQ(again.Serialize(), saved);
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, FullFields,
                         ::testing::Values(FullFieldCase{"Format0", 0, ""},
                                           FullFieldCase{"Format1Chaque", 1, "chaque"},
                                           FullFieldCase{"Format2Chaque", 2, "chaque"},
                                           FullFieldCase{"Format3SixDigits", 3, "199612"},
                                           FullFieldCase{"Format4Chaque", 4, "chaque"},
                                           FullFieldCase{"Format5Chaque", 5, "chaque"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The French yearly word has six characters and is what format 0's yearly
// events become; formats 1 to 4 hold it in their 6-byte year without a
// terminator, as an old French calendar does.
TEST_F(CalendarFile, FrenchYearlyWordFillsTheOldYearField) {
    TTerminDatei doc;
    IoResult r;
    Load(doc, r, KalFile(0, {OnChristmasEve(1)}), kMarch15, kFrancais);
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(doc.Events.At(0)->YearText.Text(), "chaque");
    const std::string old = KalBytes()
                                .Header(4)
                                .ListHead(1)
                                .Event(4, KalEvent{.YearText = "chaque"})
                                .ListEnd(1)
                                .ListHead(0)
                                .ListEnd(0)
                                .Bytes();
    // 84 + 6 + 55 = 145 is the start of the first event's year. This checks the test file itself:
    // if the fixture had shortened the word, the load below would prove nothing.
    EXPECT_EQ(old.substr(84 + 6 + 55, 6), "chaque");  // no terminator in the field
    TTerminDatei french;
    EXPECT_EQ(Load(french, r, old), "");
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(french.Events.At(0)->YearText.Text(), "chaque");
    // A year text that is no number converts to 0, and that is how a yearly event is recognised,
    // whatever the language of the word.
    EXPECT_EQ(StrToNum(french.Events.At(0)->YearText.Text()), 0);  // yearly
}

TEST_F(CalendarFile, NewerFormatIsRefusedAndNamesTheFirstRunFile) {
    TTerminDatei doc;
    IoResult r;
    const std::string bytes = KalFile(6, {KalEvent{}}, {"Brot"});
    // The name is shown as it was passed in, folder and all; it serves only the message, and no
    // such file is opened.
    r = LoadWorded(doc, bytes, "C:\\TERMINE.KAL", kMarch15, kDeutsch);
    EXPECT_EQ(r.Status, IoStatus::NewerFormat);
    ASSERT_TRUE(r.Message);
    EXPECT_EQ(r.Message->Text,
              "C:\\TERMINE.KAL ist zwar eine Terminkalender-Datei, jedoch vom Format 6.Diese "
              "Version liest nur Dateien bis Format 5.");
    EXPECT_EQ(r.Message->Caption, "Problem!");
    EXPECT_EQ(r.Message->Flags, kMbOk);
    EXPECT_EQ(FirstCalendarName(kDeutsch), "namenlos.kal");
    // A refused newer file leaves its format number in the document, but no events or to-dos, so
    // nothing half understood can be used.
    EXPECT_FALSE(doc.IsUsable());
    EXPECT_EQ(doc.Format, 6);
    EXPECT_TRUE(doc.Events.Empty());
    EXPECT_TRUE(doc.ToDos.Empty());

    TTerminDatei english;
    r = LoadWorded(english, bytes, "a.kal", kMarch15, kEnglish);
    EXPECT_EQ(r.Message->Text,
              "a.kal is a \"Reminder\" file, but it is of type 6.This Version will read files up "
              "to type 5.");
    EXPECT_EQ(FirstCalendarName(kEnglish), "unnamed.kal");
}

// ---------------------------------------------------------------- foreign and unreadable files

struct ForeignCase {
    const char* Name;
    std::string Bytes;
    // 0 when the file is too short to hold the word. Otherwise it is the word as read, low byte
    // first: "PK" (0x50, 0x4B) gives 0x4B50.
    std::uint16_t Signature;  // as the document holds it afterwards
};

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.Name;
}

class ForeignFile : public CalendarFile, public ::testing::WithParamInterface<ForeignCase> {};

// A foreign file differs from a damaged one in its message and in keeping the signature found; a
// damaged calendar has its signature set to 0.
TEST_P(ForeignFile, IsNoCalendarFile) {
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, GetParam().Bytes), "test.kal" + kNotCalendar);
    EXPECT_EQ(r.Status, IoStatus::NotCalendar);
    EXPECT_EQ(r.Message->Caption, "Problem!");
    EXPECT_EQ(r.Message->Flags, kMbIconExclamation);
    EXPECT_EQ(doc.Signature, GetParam().Signature);
    EXPECT_FALSE(doc.IsUsable());
    EXPECT_TRUE(doc.Events.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    CalendarFile, ForeignFile,
    ::testing::Values(ForeignCase{"Empty", "", 0}, ForeignCase{"OneByte", "\x01", 0},
                      ForeignCase{"SwappedSignature", KalBytes().U16(0x0130).Bytes(), 0x0130},
                      ForeignCase{"Zip", "PK\x03\x04" + std::string(200, '\0'), 0x4B50}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CalendarFile, ForeignFileMessageInEnglish) {
    TTerminDatei doc;
    IoResult r;
    // One byte is too short for a signature word, which is enough to make the file a foreign one.
    EXPECT_EQ(Load(doc, r, "x", kMarch15, kEnglish), "test.kal is not a \"Reminder\" file.");
}

TEST_F(CalendarFile, MissingFileCannotBeOpened) {
    TempDir tmp;
    const std::string path = tmp.Path("fehlt.kal");
    TTerminDatei doc;
    // The failure happens before any byte is read, so the document keeps signature 0 and the
    // result carries the system's error number beside the message.
    const IoResult r = LoadCalendar(doc, path, kMarch15, kDeutsch);
    EXPECT_EQ(r.Status, IoStatus::CannotOpen);
    EXPECT_EQ(r.Errno, ENOENT);
    ASSERT_TRUE(r.Message);
    EXPECT_EQ(r.Message->Text, kReadError + path);
    EXPECT_EQ(r.Message->Caption, "Problem!");
    EXPECT_EQ(r.Message->Flags, kMbIconExclamation);
    EXPECT_EQ(doc.Signature, 0);
    EXPECT_FALSE(doc.IsUsable());
}

// ---------------------------------------------------------------- damaged files

// A format-5 file whose events list says `count` and holds `items` copies of
// `e`, and whose to-do list says `toDoCount` and holds `toDoItems` entries.
std::string Format5(std::int16_t count, int items, const KalEvent& e = {},
                    std::int16_t toDoCount = 0, int toDoItems = 0) {
    // Counts and contents are given separately so that they can disagree. Format5(2, 1) promises
    // two events but has only 8 bytes behind the first, far fewer than the 72 the second needs.
    KalBytes b;
    b.Header(5).ListHead(count);
    for (int i = 0; i < items; ++i) {
        b.Event(5, e);
    }
    b.ListEnd(1).ListHead(toDoCount);
    for (int i = 0; i < toDoItems; ++i) {
        b.ToDo("");
    }
    return b.ListEnd(0).Bytes();
}

// Used for damaged and for sound files alike; which outcome is expected depends on the suite that
// runs the case.
struct ReadCase {
    const char* Name;
    std::string Bytes;
};

std::vector<ReadCase> DamagedCases() {
    // Each file has one defect. With 16381 entries all of them are really present, so only the
    // limit can be the reason. Texts of 51, 7 and 4 characters fill their fields and leave no
    // terminator. A full year counts as damage in format 5 alone, because in formats 1 to 4 six
    // characters without a terminator are allowed.
    return {
        {"NegativeFormat", KalBytes().Header(-1).ListHead(0).ListEnd(1).Bytes()},
        {"HeaderOnly", KalBytes().Header(5).Bytes()},
        {"NegativeEventCount", Format5(-1, 0)},
        {"NegativeToDoCount", Format5(0, 0, {}, -1, 0)},
        {"EventCountAboveLargestList", Format5(16381, 16381)},
        {"ToDoCountAboveLargestList", Format5(0, 0, {}, 16381, 16381)},
        {"EventCountAboveData", Format5(2, 1)},
        {"ToDoCountAboveData", Format5(0, 0, {}, 3, 2)},
        {"ToDoLengthAboveData", KalBytes()
                                    .Header(5)
                                    .ListHead(0)
                                    .ListEnd(1)
                                    .ListHead(1)
                                    .U16(10)
                                    .Raw("Brot")
                                    .ListEnd(0)
                                    .Bytes()},
        {"Format0EventCountAboveData", KalBytes().Header(0).ListHead(1).ListEnd(1).Bytes()},
        {"UnterminatedDescription", Format5(1, 1, KalEvent{.Description = std::string(51, 'x')})},
        {"UnterminatedYear", Format5(1, 1, KalEvent{.YearText = "1996199"})},
        {"UnterminatedDuration", Format5(1, 1, KalEvent{.DurationText = "9999"})},
        {"UnterminatedLeadDays", Format5(1, 1, KalEvent{.LeadDaysText = "9999"})},
        {"Format1UnterminatedLeadDays", KalFile(1, {KalEvent{.LeadDaysText = "9999"}})},
        {"Format0UnterminatedDescription",
         KalFile(0, {KalEvent{.Description = std::string(51, 'x')}})},
        {"Format0UnterminatedDuration", KalFile(0, {KalEvent{.DurationText = "9999"}})},
        {"DayIndex31", Format5(1, 1, KalEvent{.DayIndex = 31})},
        {"DayIndexMinus1", Format5(1, 1, KalEvent{.DayIndex = -1})},
        {"MonthIndex12", Format5(1, 1, KalEvent{.MonthIndex = 12})},
        {"MonthIndexMinus1", Format5(1, 1, KalEvent{.MonthIndex = -1})},
        {"Format0DayIndex31", KalFile(0, {KalEvent{.DayIndex = 31}})},
        {"Format3MonthIndex12", KalFile(3, {KalEvent{.MonthIndex = 12}})},
        {"SecondEventDamaged", KalBytes()
                                   .Header(5)
                                   .ListHead(2)
                                   .Event(5, {})
                                   .Event(5, KalEvent{.MonthIndex = -1})
                                   .ListEnd(1)
                                   .ListHead(0)
                                   .ListEnd(0)
                                   .Bytes()},
    };
}

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.Name;
}

class DamagedFile : public CalendarFile, public ::testing::WithParamInterface<ReadCase> {};

// Shared by the damaged and the truncated files. Damage found late, after events have been read,
// must leave the document as empty as damage in the header: no signature, no events, no to-dos.
void ExpectRefusedAsDamaged(const std::string& bytes) {
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, bytes), "test.kal" + kDamaged);
    EXPECT_EQ(r.Status, IoStatus::Damaged);
    EXPECT_EQ(r.Message->Caption, "Problem!");
    EXPECT_EQ(r.Message->Flags, kMbIconExclamation);
    EXPECT_EQ(doc.Signature, 0);
    EXPECT_FALSE(doc.IsUsable());
    EXPECT_TRUE(doc.Events.Empty());
    EXPECT_TRUE(doc.ToDos.Empty());
}

TEST_P(DamagedFile, IsRefused) {
    ExpectRefusedAsDamaged(GetParam().Bytes);
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, DamagedFile, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every cut of a sound file behind its signature word leaves a damaged file.
class TruncatedFile : public CalendarFile, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(TruncatedFile, IsRefusedAtEveryLength) {
    const std::int16_t format = GetParam();
    // An event of each kind and two to-dos put cuts inside every sort of field. The whole file is
    // loaded first, so that a later refusal can be put down to the cut.
    const std::string whole =
        KalFile(format, {OnChristmasEve(1), OnChristmasEve(0)}, {"Brot", "Milch"});
    TTerminDatei doc;
    IoResult r;
    Load(doc, r, whole);
    ASSERT_EQ(r.Status, IoStatus::Ok);
    // Starts at 2, because anything shorter has no complete signature and is reported as foreign,
    // not as damaged. It stops before the full length, which is sound.
    for (std::size_t n = 2; n < whole.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(whole.size()));
        ExpectRefusedAsDamaged(whole.substr(0, n));
        // One bad length usually means many, so the loop ends at the first instead of repeating
        // the same failure for each longer cut.
        if (HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, TruncatedFile, ::testing::Values(0, 1, 2, 4, 5),
                         [](const auto& info) { return "Format" + std::to_string(info.param); });

TEST_F(CalendarFile, DamagedFileMessageInEnglish) {
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, Format5(-1, 0), kMarch15, kEnglish),
              "test.kal is damaged and cannot be read.");
}

// The limits of what a sound file may hold.
std::vector<ReadCase> SoundCases() {
    // These are the last accepted values; one step further, day index 31, month index 12 or 16381
    // entries, stands among the damaged cases. An entry of length 0 is valid as well.
    return {
        {"LastDayAndMonth", Format5(1, 1, KalEvent{.DayIndex = 30, .MonthIndex = 11})},
        {"LargestEventList", Format5(16380, 16380)},
        {"LargestToDoList", Format5(0, 0, {}, 16380, 16380)},
        {"EmptyToDo", Format5(0, 0, {}, 1, 1)},
    };
}

class SoundFile : public CalendarFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SoundFile, IsRead) {
    TTerminDatei doc;
    IoResult r;
    EXPECT_EQ(Load(doc, r, GetParam().Bytes), "");
    EXPECT_EQ(r.Status, IoStatus::Ok);
    EXPECT_TRUE(doc.IsUsable());
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, SoundFile, ::testing::ValuesIn(SoundCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CalendarFile, TrailingBytesAreIgnored) {
    TTerminDatei plain;
    TTerminDatei trailing;
    IoResult r;
    Load(plain, r, Format5(1, 1, {}, 1, 1));
    // This load overwrites `r`, so the assertion below speaks for the file with the extra bytes.
    Load(trailing, r, Format5(1, 1, {}, 1, 1) + "hinten dran");
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_EQ(trailing.Serialize(), plain.Serialize());

    // Format 1 has no to-do list: one behind its events is just trailing bytes.
    TTerminDatei format1;
    // The events are complete and format 1 ends there, so the bytes of the second list are neither
    // read as to-dos nor taken for damage.
    Load(format1, r,
         KalBytes().Header(1).ListHead(0).ListEnd(1).ListHead(1).ToDo("Brot").ListEnd(0).Bytes());
    ASSERT_EQ(r.Status, IoStatus::Ok);
    EXPECT_TRUE(format1.ToDos.Empty());
}

// ---------------------------------------------------------------- tails

// Sound files with bytes behind their lists: they are read as before, and the
// first save over them keeps the file as it was, once.
struct TailCase {
    const char* Name;
    std::string Bytes;
    // Number of bytes behind the last byte the reader used, which is the end of the to-do list, or
    // in format 1 the end of the events.
    std::uint64_t Unread;
};

std::vector<TailCase> TailCases() {
    const std::string plain = Format5(1, 1, {}, 1, 1);
    // Three to-do entries stored, but the count damaged down to one.
    const std::string lowered = KalBytes()
                                    .Header(5)
                                    .ListHead(0)
                                    .ListEnd(1)
                                    .ListHead(1)
                                    .ToDo("Brot")
                                    .ListEnd(0)
                                    .ToDo("Milch")
                                    .ToDo("K\xE4se")
                                    .ListEnd(0)
                                    .Bytes();
    // The sums follow the stored parts. In the lowered count, "Milch" takes 2 + 5, the next entry
    // 2 + 4 and the list end 1, together 14. In format 1 the list has a head of 6, an entry of 6
    // and an end of 1, together 13.
    return {
        {"Appended", plain + "hinten dran", 11},
        {"ToDoCountLowered", lowered, 2 + 5 + 2 + 4 + 1},
        {"Format1WithAToDoList",
         KalBytes().Header(1).ListHead(0).ListEnd(1).ListHead(1).ToDo("Brot").ListEnd(0).Bytes(),
         6 + 6 + 1},
        {"OneZeroByte", plain + '\0', 1},
    };
}

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const TailCase& c, std::ostream* os) {
    *os << c.Name;
}

class TailFile : public CalendarFile, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailFile, FirstSaveKeepsTheOldFileOnce) {
    const TailCase& c = GetParam();
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    WriteBytes(path, c.Bytes);
    TTerminDatei doc;
    const IoResult loaded = LoadCalendar(doc, path, kMarch15, kDeutsch);
    ASSERT_EQ(loaded.Status, IoStatus::Ok);
    EXPECT_EQ(doc.UnreadBytes(), c.Unread);
    // The unread bytes are counted silently at load time; the user hears of them only when a save
    // would drop them.
    EXPECT_FALSE(loaded.Message);

    const IoResult first = SaveCalendar(doc, path, kDeutsch);
    ASSERT_TRUE(first.Ok());
    // A notice goes with a save that succeeded, unlike Message, which goes with a failure; both
    // can therefore be told apart by the caller.
    ASSERT_TRUE(first.Notice);
    EXPECT_EQ(first.Notice->Text,
              path +
                  " enthielt Daten, die diese Version nicht liest. Die Datei wurde vor dem "
                  "Speichern unverändert aufbewahrt als " +
                  path + ".bak");
    EXPECT_EQ(first.Notice->Caption, "Problem!");
    // The backup is the file as it was, tail included, while the calendar itself now holds just
    // what the document can express.
    EXPECT_EQ(ReadBytes(path + ".bak"), c.Bytes);
    EXPECT_EQ(ReadBytes(path), doc.Serialize());

    // The saved file holds all the document holds: no second backup, no notice.
    const IoResult second = SaveCalendar(doc, path, kDeutsch);
    ASSERT_TRUE(second.Ok());
    EXPECT_FALSE(second.Notice);
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"kalender.kal", "kalender.kal.bak"}));
    TTerminDatei again;
    // Loading the new file finds nothing left over, which confirms that the second save had no
    // reason for a backup.
    ASSERT_TRUE(LoadCalendar(again, path, kMarch15, kDeutsch).Ok());
    EXPECT_EQ(again.UnreadBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CalendarFile, TailFile, ::testing::ValuesIn(TailCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// An older backup is never overwritten: the next free numbered name is taken.
// A save under another name drops nothing and keeps nothing.
TEST_F(CalendarFile, TailBackupTakesAFreeName) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string bytes = Format5(1, 1, {}, 1, 1) + "Rest";
    WriteBytes(path, bytes);
    WriteBytes(path + ".bak", "older backup");
    WriteBytes(path + ".bak.2", "another one");
    TTerminDatei doc;
    ASSERT_TRUE(LoadCalendar(doc, path, kMarch15, kDeutsch).Ok());
    ASSERT_EQ(doc.UnreadBytes(), 4u);
    // The old file is untouched by a save under another name, so no backup is due. The document
    // must still remember the unread bytes, because the next save goes over the original.
    const IoResult elsewhere = SaveCalendar(doc, tmp.Path("anders.kal"), kDeutsch);
    ASSERT_TRUE(elsewhere.Ok());
    EXPECT_FALSE(elsewhere.Notice);
    const IoResult r = SaveCalendar(doc, path, kDeutsch);
    ASSERT_TRUE(r.Ok());
    ASSERT_TRUE(r.Notice);
    // With .bak and .bak.2 taken, the next name is .bak.3; the numbering starts at 2, and the
    // notice has to name the file really written.
    EXPECT_TRUE(r.Notice->Text.ends_with(" " + path + ".bak.3"));
    EXPECT_EQ(ReadBytes(path + ".bak"), "older backup");
    EXPECT_EQ(ReadBytes(path + ".bak.2"), "another one");
    EXPECT_EQ(ReadBytes(path + ".bak.3"), bytes);
}

// A calendar followed by gigabytes of zeros, and a large file that is no
// calendar: the header is checked first and only what the counts call for is
// read, so neither takes the file's size in memory (sparse files, no disk).
TEST_F(CalendarFile, HugeFilesAreReadOnlyAsFarAsTheirCountsGo) {
    TempDir tmp;
    const std::string calendar = tmp.Path("kalender.kal");
    const std::string foreign = tmp.Path("fremd.kal");
    // 244 bytes: the empty document's 98, two events of 72 and an empty to-do entry of 2.
    const std::string small = Format5(2, 2, {}, 1, 1);
    WriteBytes(calendar, small);
    WriteBytes(foreign, "PK\x03\x04");
    // 4 GiB. The shift is done in off_t because it would overflow a 32-bit int.
    constexpr off_t kSize = off_t{4} << 30;
    // Truncating to a larger size lengthens the file with a hole that reads as zeros and takes no
    // disk blocks.
    if (::truncate(calendar.c_str(), kSize) != 0 || ::truncate(foreign.c_str(), kSize) != 0) {
        GTEST_SKIP() << "no sparse files here";
    }
    TTerminDatei doc;
    const IoResult r = LoadCalendar(doc, calendar, kMarch15, kDeutsch);
    ASSERT_EQ(r.Status, IoStatus::Ok);
    // All but the first 244 bytes, 4294967052, must be counted without being read into memory.
    EXPECT_EQ(doc.UnreadBytes(), static_cast<std::uint64_t>(kSize) - small.size());
    EXPECT_EQ(doc.Events.Count(), 2);
    TTerminDatei other;
    EXPECT_EQ(LoadCalendar(other, foreign, kMarch15, kDeutsch).Status, IoStatus::NotCalendar);
}

// ---------------------------------------------------------------- saves

// What a failed save must leave: the message, the old file as it was, and no
// temporary file. "" when all holds.
std::string CheckFailedSave(const IoResult& r, int expectedErrno, const std::string& path,
                            const std::string& oldBytes) {
    // Collects the faults as text instead of using EXPECT, because the check also runs in a forked
    // child, whose test failures would never reach the parent. Each condition is tested even after
    // another has failed, so one report shows them all.
    std::ostringstream bad;
    if (r.Status != IoStatus::CannotWrite) {
        bad << "status " << static_cast<int>(r.Status) << " instead of CannotWrite; ";
    }
    if (r.Errno != expectedErrno) {
        bad << "errno " << r.Errno << " instead of " << expectedErrno << "; ";
    }
    if (!r.Message || r.Message->Text != kWriteError + path || r.Message->Caption != "Problem!" ||
        r.Message->Flags != kMbIconExclamation) {
        bad << "message \"" << (r.Message ? r.Message->Text : "none") << "\"; ";
    }
    if (ReadBytes(path) != oldBytes) {
        bad << "the old file changed; ";
    }
    const std::string name = std::filesystem::path(path).filename().string();
    // The folder must belong to the calendar alone: any other entry counts as a leftover of the
    // save, so tests that use this check put nothing else there.
    const auto names = Names(std::filesystem::path(path).parent_path().string());
    if (names != std::vector<std::string>{name}) {
        bad << "the folder holds:";
        for (const auto& n : names) {
            bad << ' ' << n;
        }
    }
    return bad.str();
}

// The old file: a small calendar written by the program.
std::string WriteOldCalendar(const std::string& path) {
    // Written through SaveCalendar, so the old file is in the current format with nothing behind
    // its lists, and a later save over it makes no backup. If the write fails, the returned text
    // matches no file content and the caller's comparison reports it.
    TTerminDatei old;
    AddEvents(old, 3);
    old.ToDos.Insert(std::make_unique<std::string>("Milch"));
    const IoResult r = SaveCalendar(old, path, kDeutsch);
    return r.Ok() ? ReadBytes(path) : "<not written>";
}

// Tries it out instead of asking for the user id, since capabilities can lift folder permissions
// for users other than root. The probe is removed again, so that the folder listing stays as the
// test expects.
bool CanCreateIn(const std::string& folder) {
    const std::string probe = folder + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Where the folder cannot be written, the save fails before anything is
// kept, and the next save that can be made still keeps the old file.
TEST_F(CalendarFile, TailFileInReadOnlyFolderIsKeptByTheNextSave) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "folder permissions do not bind root";
    }
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string bytes = Format5(1, 1, {}, 1, 1) + "Rest";
    WriteBytes(path, bytes);
    TTerminDatei doc;
    ASSERT_TRUE(LoadCalendar(doc, path, kMarch15, kDeutsch).Ok());
    ASSERT_EQ(doc.UnreadBytes(), 4u);
    // 0500 takes away the right to create or rename files but still lets the folder be listed and
    // the calendar be read.
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0500), 0);
    const IoResult failed = SaveCalendar(doc, path, kDeutsch);
    ::chmod(tmp.Path().c_str(), 0700);
    EXPECT_EQ(CheckFailedSave(failed, EACCES, path, bytes), "");
    // No backup was made, so none may be announced.
    EXPECT_FALSE(failed.Notice);
    // The failed save must not have cleared the document's memory of the unread bytes; otherwise
    // this one would replace the file and lose the tail.
    const IoResult r = SaveCalendar(doc, path, kDeutsch);
    ASSERT_TRUE(r.Ok());
    ASSERT_TRUE(r.Notice);
    EXPECT_TRUE(r.Notice->Text.ends_with(" " + path + ".bak"));
    EXPECT_EQ(ReadBytes(path + ".bak"), bytes);
}

TEST_F(CalendarFile, SaveIntoReadOnlyFolderFailsAndKeepsTheOldFile) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string old = WriteOldCalendar(path);
    ASSERT_EQ(::chmod(tmp.Path().c_str(), 0555), 0);
    // Asked after the chmod, because the question is whether the permission binds the user who
    // runs the test.
    if (CanCreateIn(tmp.Path())) {
        GTEST_SKIP() << "folder permissions do not bind this user (root); "
                        "SaveOntoReadOnlyMount covers the case";
    }
    TTerminDatei doc;
    AddEvents(doc, 5);
    EXPECT_EQ(CheckFailedSave(SaveCalendar(doc, path, kDeutsch), EACCES, path, old), "");
}

// A private mount namespace, so that the tmpfs of a test ends with its process.
// Root may unshare one directly; another user only inside a user namespace.
bool EnterPrivateMountNamespace() {
    // Changes the calling process for good, so it is called in a forked child. The child has a
    // single thread, which the kernel demands for a new user namespace.
    if (::unshare(CLONE_NEWNS) != 0) {
        // The ids are taken before the user namespace is entered; inside it, until the maps are
        // written, they would read as the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        // The kernel lets a user without privileges write gid_map only after setgroups has been
        // denied, so this line has to come before the maps. Mapping the user's own ids to 0 makes
        // the process root inside the namespace.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Mounts may be shared with the parent namespace. Making the whole tree private keeps the
    // tmpfs from appearing on the machine outside.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

struct ChildOutcome {
    // Set when the tmpfs could not be set up, which says nothing about the save; Failure is then
    // empty and must not be taken for a pass.
    bool Skipped = false;
    std::string Failure;  // "" when the check passed
};

// Runs `check` in a child process in which `folder` is a tmpfs of `kib` KiB.
ChildOutcome InPrivateTmpfs(const std::string& folder, int kib,
                            const std::function<std::string()>& check) {
    // The child sends its outcome through this pipe: "S" when the mount was not possible,
    // otherwise "R" followed by the failure text, which is empty on success. The letter tells a
    // passed check from a child that died without a word.
    int fds[2];
    if (::pipe(fds) != 0) {
        return {false, "no pipe"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // For 64 KiB the option is "size=64k"; it is the limit that makes a larger save fail with
        // ENOSPC.
        const std::string options = "size=" + std::to_string(kib) + "k";
        std::string report;
        if (!EnterPrivateMountNamespace() ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            report = "S";
        } else {
            // The check works on the child's copy of memory, so anything it stores through
            // captured references is lost; its returned text is all that reaches the parent.
            report = "R" + check();
        }
        // The byte count decides the exit code, so a report cut short is noticed. _exit skips exit
        // handlers and the flushing of buffers inherited from the test program, which would
        // otherwise run or print twice.
        const ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    char buf[512];
    ssize_t n = 0;
    // Read to the end before waiting for the child, as a long report could fill the pipe and block
    // it. The end is seen because the parent has closed its own writing side.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        report.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (report == "S") {
        return {true, ""};
    }
    // Covers a crash, an incomplete write and a child that never reported; all of them count as
    // failures, not as skips.
    if (report.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {false, "the child process failed"};
    }
    return {false, report.substr(1)};
}

TEST_F(CalendarFile, SaveOntoFullDiskFailsAndKeepsTheOldFile) {
    TempDir tmp;
    const std::string folder = tmp.Path("voll");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/kalender.kal";
    // The old calendar is written inside the child, since the tmpfs hides whatever the folder held
    // before and is invisible to the parent.
    const ChildOutcome outcome = InPrivateTmpfs(folder, 64, [&] {
        const std::string old = WriteOldCalendar(path);
        TTerminDatei big;
        AddEvents(big, 1200);  // about 86 KiB
        return CheckFailedSave(SaveCalendar(big, path, kDeutsch), ENOSPC, path, old);
    });
    if (outcome.Skipped) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    EXPECT_EQ(outcome.Failure, "");
}

TEST_F(CalendarFile, SaveOntoReadOnlyMountFailsAndKeepsTheOldFile) {
    TempDir tmp;
    const std::string folder = tmp.Path("nur-lesen");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/kalender.kal";
    // 256 KiB leaves ample room, so the error can come only from the read-only mount. The return
    // type is spelled out because the lambda returns both a literal and a string.
    const ChildOutcome outcome = InPrivateTmpfs(folder, 256, [&]() -> std::string {
        const std::string old = WriteOldCalendar(path);
        // The remount follows the writing of the old file, which would not be possible afterwards.
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return "cannot remount read-only";
        }
        TTerminDatei doc;
        AddEvents(doc, 5);
        return CheckFailedSave(SaveCalendar(doc, path, kDeutsch), EROFS, path, old);
    });
    if (outcome.Skipped) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    EXPECT_EQ(outcome.Failure, "");
}

// One file-system call of the save fails (save_fault_shim), in save_fault_helper.
struct ShimCase {
    const char* Call;
    int Errno;
    bool SaveFails;  // the folder's fsync comes after the rename and is not reported
};

struct HelperRun {
    // False when the helper did not start, ended with an error or ran without its shim; Result
    // then says nothing about the save.
    bool ShimLoaded = false;
    IoResult Result;
};

HelperRun RunSaveHelper(const std::string& path, const ShimCase& c, bool loadFirst = false) {
    // A program of its own is needed because LD_PRELOAD takes effect when a program starts. The
    // child turns its standard output into the pipe, sets the environment and executes the helper;
    // exit code 127 means that this failed.
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // An ASan runtime linked dynamically wants to come first; the shim does.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Options already set are kept and the new one is added behind a colon, so running the
        // tests with special sanitizer settings still works.
        const std::string asanOptions =
            std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0";
        ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        ::setenv("LD_PRELOAD", NOVEK_SAVE_FAULT_SHIM, 1);
        ::setenv("NOVEK_FAIL_CALL", c.Call, 1);
        ::setenv("NOVEK_FAIL_ERRNO", std::to_string(c.Errno).c_str(), 1);
        ::execl(NOVEK_SAVE_FAULT_HELPER, NOVEK_SAVE_FAULT_HELPER, path.c_str(),
                loadFirst ? "--load" : nullptr, nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);

    // The helper prints four numbers, shim, ok, errno and flags, then a line each for caption,
    // text and notice. The message texts contain carriage returns but no line feed, so each fits
    // on one line.
    HelperRun run;
    std::istringstream in(out);
    int shim = 0;
    int ok = 0;
    UserMessage m;
    in >> shim >> ok >> run.Result.Errno >> m.Flags;
    // Skips the line feed behind the numbers; without this the first getline would return an empty
    // caption and shift the lines after it.
    in.ignore(1);
    std::getline(in, m.Caption);
    std::getline(in, m.Text);
    std::string notice;
    std::getline(in, notice);
    if (!notice.empty()) {
        // Only the text of a notice is passed on, so its caption and flags are empty here and
        // cannot be checked by callers.
        run.Result.Notice = UserMessage{notice, "", 0};
    }
    run.ShimLoaded = WIFEXITED(status) && WEXITSTATUS(status) == 0 && shim == 1;
    // The helper reports just success or failure, so each failure becomes CannotWrite; the error
    // number tells which call was behind it.
    run.Result.Status = ok == 1 ? IoStatus::Ok : IoStatus::CannotWrite;
    if (!m.Text.empty()) {
        run.Result.Message = m;
    }
    return run;
}

// Printed as its name, so that test names and failures carry no memory dump.
void PrintTo(const ShimCase& c, std::ostream* os) {
    *os << c.Call;
}

class FailingCall : public CalendarFile, public ::testing::WithParamInterface<ShimCase> {};

TEST_P(FailingCall, SaveReportsItAndKeepsTheOldFile) {
    const ShimCase& c = GetParam();
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string old = WriteOldCalendar(path);
    // The failing call is confined to the helper; this process then inspects the folder with its
    // file functions working normally.
    const HelperRun run = RunSaveHelper(path, c);
    ASSERT_TRUE(run.ShimLoaded) << "save_fault_helper did not run with its shim";
    if (c.SaveFails) {
        EXPECT_EQ(CheckFailedSave(run.Result, c.Errno, path, old), "");
    } else {
        EXPECT_TRUE(run.Result.Ok());
        // The helper saves a different calendar, so changed bytes prove that the rename took place
        // although the later fsync failed.
        EXPECT_NE(ReadBytes(path), old);
        EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"kalender.kal"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    CalendarFile, FailingCall,
    ::testing::Values(ShimCase{"write", ENOSPC, true}, ShimCase{"fchmod", EPERM, true},
                      ShimCase{"fdatasync", EIO, true}, ShimCase{"close", EDQUOT, true},
                      ShimCase{"rename", EBUSY, true}, ShimCase{"fsync", EIO, false},
                      ShimCase{"flock", ENOLCK, true}),
    [](const auto& info) { return std::string(info.param.Call); });

// On a file system without hard links (vfat, some network shares) the old
// file is kept by a copy.
TEST_F(CalendarFile, BackupWithoutHardLinksIsACopy) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string old = KalFile(5, {KalEvent{}}, {"Brot"}) + "angeh\xE4ngt";
    WriteBytes(path, old);
    // The helper loads the file first so that it knows of the unread tail and needs a backup. A
    // refused link must not make the save fail.
    const HelperRun run = RunSaveHelper(path, ShimCase{"link", EPERM, false}, true);
    ASSERT_TRUE(run.ShimLoaded);
    ASSERT_TRUE(run.Result.Ok());
    ASSERT_TRUE(run.Result.Notice);
    EXPECT_TRUE(run.Result.Notice->Text.ends_with(" " + path + ".bak"));
    EXPECT_EQ(ReadBytes(path + ".bak"), old);
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"kalender.kal", "kalender.kal.bak"}));
    TTerminDatei saved;
    ASSERT_EQ(LoadCalendar(saved, path, kMarch15, kDeutsch).Status, IoStatus::Ok);
    // The old file held one event. Two show that the calendar was really replaced while the backup
    // kept the former bytes.
    EXPECT_EQ(saved.Events.Count(), 2);
}

TEST_F(CalendarFile, SaveKeepsThePermissionsOfTheReplacedFile) {
    // Modes that differ in the group and other bits, so neither a fixed mode nor one derived from
    // the umask could pass for all three.
    for (const mode_t mode : {0640, 0604, 0600}) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << mode);
        TempDir tmp;
        const std::string path = tmp.Path("kalender.kal");
        WriteOldCalendar(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        TTerminDatei doc;
        AddEvents(doc, 7);
        ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask removes the file type but keeps the set-id and sticky bits, so an added special
        // bit would be noticed too.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ReadBytes(path), doc.Serialize());
    }
}

TEST_F(CalendarFile, SaveThroughSymbolicLinkKeepsTheLink) {
    TempDir tmp;
    ASSERT_EQ(::mkdir(tmp.Path("daten").c_str(), 0700), 0);
    const std::string target = tmp.Path("daten/kalender.kal");
    const std::string link = tmp.Path("kalender.kal");
    WriteOldCalendar(target);
    // The link is relative, so it counts from its own folder and not from the working directory of
    // the process.
    ASSERT_EQ(::symlink("daten/kalender.kal", link.c_str()), 0);

    TTerminDatei doc;
    AddEvents(doc, 4);
    ASSERT_TRUE(SaveCalendar(doc, link, kDeutsch).Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "daten/kalender.kal");
    EXPECT_EQ(ReadBytes(target), doc.Serialize());
    // Both folders are listed, because a temporary file could be left beside the link as well as
    // beside its target.
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"daten", "kalender.kal"}));
    EXPECT_EQ(Names(tmp.Path("daten")), std::vector<std::string>{"kalender.kal"});
}

TEST_F(CalendarFile, SaveThroughDanglingLinkCreatesTheNamedFile) {
    TempDir tmp;
    const std::string link = tmp.Path("kalender.kal");
    // The target does not exist yet. The save has to create it under the name in the link and not
    // put a file in the link's place.
    ASSERT_EQ(::symlink("neu.kal", link.c_str()), 0);
    TTerminDatei doc;
    ASSERT_TRUE(SaveCalendar(doc, link, kDeutsch).Ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(tmp.Path("neu.kal")), doc.Serialize());
}

TEST_F(CalendarFile, SaveNearTheNameLengthLimit) {
    TempDir tmp;
    // 254 characters, one below the usual limit of 255. A temporary or lock name formed by adding
    // to the calendar's own name would be too long here.
    const std::string path = tmp.Path(std::string(250, 'k') + ".kal");
    TTerminDatei doc;
    AddEvents(doc, 2);
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    EXPECT_EQ(ReadBytes(path), doc.Serialize());
}

TEST_F(CalendarFile, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string old = WriteOldCalendar(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TTerminDatei doc;
    AddEvents(doc, 3);
    // The folder is writable, so a rename over the file would succeed. The refusal must therefore
    // come from the permissions of the file itself, before anything is left in the folder.
    const IoResult r = SaveCalendar(doc, path, kDeutsch);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Errno, EACCES);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(Names(tmp.Path()), std::vector<std::string>{"kalender.kal"});
}

// Temporary files of saves that were killed are removed at the next save;
// one that a running save holds locked, and whatever else lies there, stay.
TEST_F(CalendarFile, SaveRemovesStaleTemporaryFiles) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    WriteOldCalendar(path);
    // These match the pattern of a temporary file: the prefix with its dot and exactly six
    // characters.
    for (const char* stale : {".novek-save-AbC123", ".novek-save-zzzzzz"}) {
        WriteBytes(tmp.Path(stale), std::string(4096, 'x'));
    }
    const std::string running = tmp.Path(".novek-save-RUN000");
    WriteBytes(running, "a save in progress");
    // An flock belongs to the open file and not to the process, so this lock stops the save below
    // from taking the file even though both run in one process.
    const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Each of these four misses one condition: the ending is longer than six characters, the
    // leading dot is absent, it is a folder, or it is a symbolic link.
    WriteBytes(tmp.Path(".novek-save-toolong1"), "not ours");
    WriteBytes(tmp.Path("novek-save-AbC123"), "not ours");
    ASSERT_EQ(::mkdir(tmp.Path(".novek-save-folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("kalender.kal", tmp.Path(".novek-save-link00").c_str()), 0);

    TTerminDatei doc;
    AddEvents(doc, 2);
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    EXPECT_EQ(
        Names(tmp.Path()),
        (std::vector<std::string>{".novek-save-RUN000", ".novek-save-folder", ".novek-save-link00",
                                  ".novek-save-toolong1", "kalender.kal", "novek-save-AbC123"}));
    ::close(held);  // the save ended without its rename: now it is stale
    // Closing the descriptor released the lock, so the same file that was spared before is now
    // removed, and the others still stay.
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{
                                     ".novek-save-folder", ".novek-save-link00",
                                     ".novek-save-toolong1", "kalender.kal", "novek-save-AbC123"}));
    EXPECT_EQ(ReadBytes(path), doc.Serialize());
}

// In a shared folder the temporary files of other users are theirs to remove.
TEST_F(CalendarFile, SaveLeavesTemporaryFilesOfOtherUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    // The ending has six characters and no lock is held, so the owner is the only thing that
    // protects this file.
    const std::string theirs = tmp.Path(".novek-save-Other1");
    WriteBytes(theirs, "another user's save");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    TTerminDatei doc;
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{".novek-save-Other1", "kalender.kal"}));
}

// A POSIX ACL of the replaced file is kept (the xattr as the kernel holds it:
// version 2, then tag, permissions and id of each entry).
TEST_F(CalendarFile, SaveKeepsTheAccessAcl) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    WriteOldCalendar(path);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // One entry is 8 bytes, low byte first. The id is written as two words, lower half first,
    // because the builder writes 16 bits at a time.
    auto entry = [](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        return KalBytes().U16(tag).U16(perm).U16(id & 0xFFFF).U16(id >> 16).Bytes();
    };
    // 4 bytes of version and five entries make 44 bytes. They are the owner, user 4242 with read
    // and write, the owning group with read, the mask and the others; the id 0xFFFFFFFF marks
    // entries that name nobody. The kernel expects them in this order.
    const std::string acl = KalBytes().U16(2).U16(0).Bytes() + entry(0x01, 6, 0xFFFFFFFF) +
                            entry(0x02, 6, 4242) + entry(0x04, 4, 0xFFFFFFFF) +
                            entry(0x10, 6, 0xFFFFFFFF) + entry(0x20, 0, 0xFFFFFFFF);
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    TTerminDatei doc;
    AddEvents(doc, 3);
    ASSERT_TRUE(SaveCalendar(doc, path, kDeutsch).Ok());
    std::string after(256, '\0');
    const ssize_t n =
        ::getxattr(path.c_str(), "system.posix_acl_access", after.data(), after.size());
    ASSERT_GT(n, 0) << "the ACL was dropped";
    after.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(after, acl);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The owning group itself has only read (4), but with an ACL the group bits of the mode show
    // the mask, read and write (6), hence 0660 instead of the 0640 set above.
    EXPECT_EQ(st.st_mode & 0777, 0660u);  // the group bits show the ACL's mask
    EXPECT_EQ(ReadBytes(path), doc.Serialize());
}

// A hard-linked calendar is still replaced atomically; the other name keeps
// the old contents, and the user is told so once.
TEST_F(CalendarFile, SaveOfAHardLinkedFileSaysSoOnce) {
    TempDir tmp;
    const std::string path = tmp.Path("kalender.kal");
    const std::string old = WriteOldCalendar(path);
    ASSERT_EQ(::link(path.c_str(), tmp.Path("zweiter-name.kal").c_str()), 0);
    TTerminDatei doc;
    AddEvents(doc, 2);
    const IoResult r = SaveCalendar(doc, path, kDeutsch);
    ASSERT_TRUE(r.Ok());
    ASSERT_TRUE(r.Notice);
    EXPECT_EQ(r.Notice->Text, path +
                                  " hatte weitere Namen (harte Links). Nur unter diesem Namen "
                                  "steht jetzt der neue Stand; die anderen Namen zeigen den "
                                  "alten.");
    EXPECT_EQ(ReadBytes(path), doc.Serialize());
    // The save puts a new file under the saved name, so the second name still leads to the old one
    // with its contents untouched.
    EXPECT_EQ(ReadBytes(tmp.Path("zweiter-name.kal")), old);
    // The file just saved had one name again. This gives it a second, so the missing notice below
    // comes from having told the user before and not from the number of links.
    ASSERT_EQ(::link(path.c_str(), tmp.Path("dritter-name.kal").c_str()), 0);
    EXPECT_FALSE(SaveCalendar(doc, path, kDeutsch).Notice);
}

TEST_F(CalendarFile, OnlyRegularFilesAreRead) {
    TempDir tmp;
    const std::string fifo = tmp.Path("pipe.kal");
    // Opening a pipe for reading normally waits until someone writes to it. Nobody does here, so a
    // load that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A folder is reported as EISDIR, the pipe and the device as EINVAL. /dev/zero never ends, so
    // it has to be refused by its type and not by reading it.
    const std::pair<std::string, int> cases[] = {
        {fifo, EINVAL}, {tmp.Path(), EISDIR}, {"/dev/zero", EINVAL}};
    for (const auto& [path, err] : cases) {
        SCOPED_TRACE(path);
        TTerminDatei doc;
        const IoResult r = LoadCalendar(doc, path, TodayDate::FromDate(2024, 3, 15), kDeutsch);
        EXPECT_EQ(r.Status, IoStatus::CannotOpen) << path;
        EXPECT_EQ(r.Errno, err) << path;
        EXPECT_FALSE(doc.IsUsable());
    }
}

}  // namespace
}  // namespace novek
