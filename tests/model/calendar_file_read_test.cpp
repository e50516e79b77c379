// Reading a calendar file through the reader's window: files much larger
// than the window come back byte for byte, a cut anywhere is refused as from
// memory, and a reader that keeps only some events still checks them all.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

// A fixed date passed to each load keeps the results independent of the machine's clock.
const TodayDate kToday = TodayDate::FromDate(2024, 2, 29);

class CalendarFileRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's files, since TearDown deletes the whole directory.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("novek-read-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = (dir_ / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned. Binary mode prevents newline translation, and
        // reusing a name replaces the earlier content.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir_;
};

// A full calendar whose texts leave bytes behind their terminators, and
// to-dos up to the size of the window.
std::string FullCalendarBytes() {
    TTerminDatei doc;
    for (int i = 0; i < MaxCollectionSize; ++i) {
        auto t = std::make_unique<TTermin>(kDeutsch);
        // The long text goes in first so that the shorter one set next leaves its tail in the
        // field. A round trip then matches only if the whole field is carried, not just the
        // visible text.
        t->Description.Set("Ein langer Text, der das Feld fast fuellt, Nummer " +
                           std::to_string(i));
        t->Description.Set("Termin " + std::to_string(i));
        // Indices run from 0 to 30 and 0 to 11 independently, so event 61 pairs day index 30 with
        // month index 1. The load must accept such a pair.
        t->DayIndex = static_cast<std::int16_t>(i % 31);
        t->MonthIndex = static_cast<std::int16_t>(i % 12);
        t->YearText.Set(i % 3 == 0 ? "1999" : "jedes");
        t->DurationText.Set(std::to_string(1 + i % 14));
        t->LeadDaysText.Set(i % 5 == 0 ? "30" : "");
        // Odd events are holidays and even ones are not; the filter test relies on this for its
        // count and for choosing events to damage.
        t->Holiday = static_cast<std::int16_t>(i % 2);
        doc.Events.Append(std::move(t));
    }
    // With the added mark the longest entry has 65001 characters, just below the 65536 of the
    // window.
    for (const std::size_t length : {1u, 7u, 300u, 40000u, 65000u}) {
        doc.ToDos.Insert(std::make_unique<std::string>(std::string(length, 'a') + "!"));
    }
    return doc.Serialize();
}

TEST_F(CalendarFileRead, FilesLargerThanTheWindowComeBackByteForByte) {
    const std::string bytes = FullCalendarBytes();
    // Guards the premise of the test: the file must exceed 1048576 bytes, sixteen windows, so that
    // reading has to refill many times.
    ASSERT_GT(bytes.size(), 16u * 64u * 1024u);
    const std::string path = Write("voll.kal", bytes);

    TTerminDatei fromFile;
    ASSERT_TRUE(fromFile.LoadFile(path, kToday, kDeutsch).Ok());
    TTerminDatei fromMemory;
    ASSERT_TRUE(fromMemory.LoadBytes(bytes, "voll.kal", kToday, kDeutsch).Ok());
    EXPECT_EQ(fromFile.Events.Count(), MaxCollectionSize);
    EXPECT_EQ(fromFile.ToDos.Count(), 5);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both large strings.
    EXPECT_TRUE(fromFile.Serialize() == bytes);
    EXPECT_TRUE(fromMemory.Serialize() == bytes);
}

TEST_F(CalendarFileRead, ACutAnywhereIsRefusedAsFromMemory) {
    const std::string bytes = FullCalendarBytes();
    const std::size_t window = 64 * 1024;
    // The cuts fall just past offset 84, on and beside the window's edge, and near the end. The
    // to-do texts total over 105000 characters, so the last two cuts land among them, after the
    // events.
    for (const std::size_t size : {std::size_t{85}, window - 1, window, window + 1, 2 * window + 7,
                                   bytes.size() - 40000, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        const std::string cut = bytes.substr(0, size);
        const std::string path = Write("kurz.kal", cut);
        TTerminDatei fromFile;
        const IoResult file = fromFile.LoadFile(path, kToday, kDeutsch);
        TTerminDatei fromMemory;
        const IoResult memory = fromMemory.LoadBytes(cut, "kurz.kal", kToday, kDeutsch);
        EXPECT_EQ(file.Status, IoStatus::Damaged);
        EXPECT_EQ(memory.Status, IoStatus::Damaged);
        // Even when only the last byte is missing, the events already read must not remain in the
        // document.
        EXPECT_EQ(fromFile.Events.Count(), 0);
        EXPECT_EQ(fromFile.ToDos.Count(), 0);
        EXPECT_FALSE(fromFile.IsUsable());
    }
}

TEST_F(CalendarFileRead, KeepingSomeEventsStillChecksEveryOne) {
    const std::string bytes = FullCalendarBytes();
    const std::string path = Write("voll.kal", bytes);
    const KeepEvent holidays = [](const TTermin& t) { return t.Holiday != 0; };

    TTerminDatei kept;
    ASSERT_TRUE(kept.LoadFile(path, kToday, kDeutsch, holidays).Ok());
    TTerminDatei all;
    ASSERT_TRUE(all.LoadFile(path, kToday, kDeutsch).Ok());
    std::vector<std::string> expected;
    all.Events.ForEach([&](const TTermin& t) {
        if (t.Holiday != 0) {
            // The whole field is copied, including bytes after the terminator, so the comparison
            // also covers leftovers and order.
            expected.emplace_back(t.Description.Bytes.data(), t.Description.Bytes.size());
        }
    });
    std::vector<std::string> got;
    kept.Events.ForEach([&](const TTermin& t) {
        got.emplace_back(t.Description.Bytes.data(), t.Description.Bytes.size());
    });
    // Odd indices below n number n / 2 rounded down, so this holds for an odd maximum too.
    EXPECT_EQ(got.size(), static_cast<std::size_t>(MaxCollectionSize / 2));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(kept.ToDos.Count(), 5);

    // Damage in an event that is not kept, or behind the events, is found all the same.
    const std::size_t firstEvent = 84 + 6;
    std::string badDay = bytes;
    badDay[firstEvent + 72 * 100 + 51] = 40;  // event 100 is no holiday
    std::string noTerminator = bytes;
    for (std::size_t i = 0; i < 4; ++i) {
        // Event 200 is even, so it is also filtered out. Overwriting all four bytes leaves no
        // terminator inside the field.
        noTerminator[firstEvent + 72 * 200 + 62 + i] = '9';  // its duration text
    }
    std::string shortToDos = bytes.substr(0, bytes.size() - 2);
    for (const std::string& damaged : {badDay, noTerminator, shortToDos}) {
        TTerminDatei doc;
        EXPECT_EQ(doc.LoadFile(Write("schaden.kal", damaged), kToday, kDeutsch, holidays).Status,
                  IoStatus::Damaged);
        EXPECT_EQ(doc.Events.Count(), 0);
    }
}

}  // namespace
}  // namespace novek
