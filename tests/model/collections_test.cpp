/*
 * Exercises the sorted event and to-do lists, the fixed-size text field and the block that makes
 * many events at once. Events reach a list as unique_ptr, are ordered by month and day, and leave
 * it again through Detach, which hands back ownership of the same object. Insert obeys the
 * duplicates byte while PutBack ignores it, and limit breaches are reported to an error handler
 * rather than thrown. Event and Descriptions build the input and flatten a list to its texts, so
 * that order can be compared in one step.
 */
#include "model/collections.hpp"

#include <gtest/gtest.h>

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

// Takes day and month counted from 1 and stores them counted from 0. The day is not checked
// against the month, so 31 February can be made.
std::unique_ptr<TTermin> Event(int day, int month, const char* description) {
    auto t = std::make_unique<TTermin>(kDeutsch);
    t->DayIndex = static_cast<std::int16_t>(day - 1);
    t->MonthIndex = static_cast<std::int16_t>(month - 1);
    t->Description.Set(description);
    return t;
}

std::vector<std::string> Descriptions(const TTerminListe& list) {
    std::vector<std::string> out;
    list.ForEach([&](const TTermin& t) { out.emplace_back(t.Description.Text()); });
    return out;
}

TEST(TTermin, Defaults) {
    const TTermin t(kDeutsch);
    EXPECT_EQ(t.Description.Text(), "");
    EXPECT_EQ(t.DayIndex, 1);
    EXPECT_EQ(t.MonthIndex, 1);
    EXPECT_EQ(t.YearText.Text(), "jedes");
    EXPECT_EQ(t.DurationText.Text(), "1");
    EXPECT_EQ(t.LeadDaysText.Text(), "");
    EXPECT_EQ(t.Holiday, 0);
}

TEST(TextField, KeepsTheBytesBehindANewTerminator) {
    TextField<7> f;
    f.Set("199612");
    f.Set("12");
    EXPECT_EQ(f.Text(), "12");
    // The second Set writes '1', '2' and a terminator over "199612", leaving the old "612" and its
    // terminator behind. The literal is in two pieces because "\0612" in one would be read as the
    // octal escape \061 followed by '2'; the length 7 keeps the string from ending at the first
    // zero byte.
    EXPECT_EQ(std::string(f.Bytes.data(), 7), std::string("12\0"
                                                          "612\0",
                                                          7));
    // Seven bytes hold six characters and the terminator, so longer text is cut.
    f.Set("toolongtext");
    EXPECT_EQ(f.Text(), "toolon");
}

TEST(TTerminListe, OrdersByDayAndMonthNewestFirst) {
    TTerminListe list;
    list.Insert(Event(1, 3, "01.03"));
    list.Insert(Event(31, 2, "31.02"));
    list.Insert(Event(28, 2, "28.02"));
    list.Insert(Event(24, 12, "first 24.12"));
    list.Insert(Event(24, 12, "second 24.12"));
    list.Insert(Event(1, 1, "01.01"));
    // 31 February keeps its own place between 28 February and 1 March instead of being turned into
    // a March date. Of equal dates, the one inserted last stands first.
    EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"01.01", "28.02", "31.02", "01.03",
                                                            "second 24.12", "first 24.12"}));
}

TEST(TTerminListe, DetachAndReinsertPutsTheEventFirstOfItsDay) {
    TTerminListe list;
    list.Insert(Event(24, 12, "a"));
    list.Insert(Event(24, 12, "b"));
    list.Insert(Event(24, 12, "c"));  // c b a
    TTermin* a = list.At(2);
    auto owned = list.Detach(a);
    ASSERT_EQ(owned.get(), a);
    EXPECT_EQ(list.Count(), 2);
    list.Insert(std::move(owned));
    EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"a", "c", "b"}));
}

// An event taken out for editing comes back first of its day whatever the
// stored duplicates byte, and the byte stays for the next save; Insert still
// follows the byte.
TEST(TTerminListe, PutBackIsNeverRefused) {
    for (const std::uint8_t stored : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{0x80}}) {
        SCOPED_TRACE("duplicates byte " + std::to_string(stored));
        TTerminListe list;
        list.Insert(Event(23, 12, "before"));
        list.Insert(Event(24, 12, "a"));
        list.Insert(Event(24, 12, "b"));
        list.Insert(Event(25, 12, "after"));
        list.SetDuplicatesByte(stored);
        // Newest first within a day, so the order is before, b, a, after and index 2 is "a".
        TTermin* a = list.At(2);
        ASSERT_NE(a, nullptr);
        auto owned = list.Detach(a);
        ASSERT_NE(owned, nullptr);
        owned->Description.Set("a edited");
        list.PutBack(std::move(owned));
        EXPECT_EQ(Descriptions(list),
                  (std::vector<std::string>{"before", "a edited", "b", "after"}));
        EXPECT_EQ(list.DuplicatesByte(), stored);
        // Other events of 24 December are in the list, so a stored 0 refuses the new one; 1 and
        // 0x80 both let it in, as the test is for nonzero.
        EXPECT_EQ(list.Insert(Event(24, 12, "new")),
                  stored == 0 ? InsertResult::Duplicate : InsertResult::Inserted);
    }
}

TEST(TTerminListe, PutBackIntoAFullListAndAnEmptyOne) {
    std::vector<std::pair<int, int>> errors;
    // Both lists report into the same vector, which is checked once at the end. The handler holds
    // it by reference, so it is declared ahead of the lists.
    const ListErrorHandler record = [&](int code, int info) { errors.emplace_back(code, info); };
    TTerminListe list;
    list.SetErrorHandler(record);
    for (int i = 0; i < MaxCollectionSize; ++i) {
        list.Insert(Event(1 + i % 28, 1 + i % 12, "x"));
    }
    // Detaching frees one place, so putting the event back fits without growing past the maximum
    // or reporting an error.
    auto owned = list.Detach(list.At(MaxCollectionSize - 1));
    list.PutBack(std::move(owned));
    EXPECT_EQ(list.Count(), MaxCollectionSize);
    EXPECT_EQ(list.Limit(), MaxCollectionSize);

    TTerminListe one;
    one.SetErrorHandler(record);
    one.Insert(Event(29, 2, "only"));
    one.SetDuplicatesByte(0);
    one.PutBack(one.Detach(one.At(0)));
    EXPECT_EQ(Descriptions(one), (std::vector<std::string>{"only"}));
    EXPECT_TRUE(errors.empty());
}

TEST(TTerminListe, GrowsByDeltaUpToTheMaximum) {
    TTerminListe list;
    EXPECT_EQ(list.Limit(), 100);
    // The list starts with room for 100, so the 101st insertion triggers one growth step of 10.
    for (int i = 0; i < 101; ++i) {
        list.Insert(Event(1 + i % 28, 1 + i % 12, "x"));
    }
    EXPECT_EQ(list.Limit(), 110);
    for (int i = list.Count(); i < MaxCollectionSize; ++i) {
        list.Insert(Event(1, 1, "x"));
    }
    EXPECT_EQ(list.Limit(), MaxCollectionSize);

    std::vector<std::pair<int, int>> errors;
    // Set after the filling, so it records just the three breaches below: -2 for inserting into a
    // full list, and -1 for a bad index, with that index as the info value.
    list.SetErrorHandler([&](int code, int info) { errors.emplace_back(code, info); });
    EXPECT_EQ(list.Insert(Event(1, 1, "one too many")), InsertResult::Full);
    EXPECT_EQ(list.At(MaxCollectionSize), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    list.SetErrorHandler(nullptr);
    EXPECT_EQ(list.Count(), MaxCollectionSize);
    EXPECT_EQ(errors, (std::vector<std::pair<int, int>>{
                          {-2, MaxCollectionSize}, {-1, MaxCollectionSize}, {-1, -1}}));
}

// Events of a block behave as any others in a list: edited in place through a
// detach and re-insertion, freed one by one, outliving the block object; the
// storage goes with the last of them, whatever the order. The sanitizer build
// of this test checks the storage itself: an event read after its storage
// went, or storage that outlives its last event, fails the run.
TEST(TerminBlock, EventsLiveAsLongAsTheirOwnersAndTakeTheStorageAlong) {
    for (const bool blockFirst : {true, false}) {
        SCOPED_TRACE(blockFirst ? "block object gone first" : "events gone first");
        TTerminListe list;
        TTermin prototype(kDeutsch);
        prototype.Description.Set("Vorlage");
        {
            TerminBlock block(3);
            for (int i = 0; i < 5; ++i) {  // two more than it holds: those go to the heap
                auto t = block.Make(prototype);
                // The day indexes fall from 10 to 6, and Append keeps the order of arrival instead
                // of sorting, so the list is deliberately not in date order.
                t->DayIndex = static_cast<std::int16_t>(10 - i);
                t->Description.Set("Termin " + std::to_string(i));
                list.Append(std::move(t));
            }
            if (!blockFirst) {
                list.FreeAll();
                // The block still makes events after its first ones are gone.
                auto late = block.Make(prototype);
                EXPECT_EQ(late->Description.Text(), "Vorlage");
            }
        }
        // The list was emptied above in this round, so the checks on surviving events apply just
        // to the other one.
        if (!blockFirst) {
            continue;
        }
        EXPECT_EQ(Descriptions(list), (std::vector<std::string>{"Termin 0", "Termin 1", "Termin 2",
                                                                "Termin 3", "Termin 4"}));
        EXPECT_EQ(list.At(0)->YearText.Text(), "jedes");

        TTermin* second = list.At(1);
        std::unique_ptr<TTermin> owned = list.Detach(second);
        ASSERT_EQ(owned.get(), second);
        second->Description.Set("bearbeitet");
        // Lower than every other day index in the list, with the month unchanged, so Insert places
        // the event at the front even though the rest is unsorted.
        second->DayIndex = 0;
        list.Insert(std::move(owned));
        EXPECT_EQ(list.At(0), second);
        EXPECT_EQ(list.At(0)->Description.Text(), "bearbeitet");

        // The list is now "bearbeitet", then Termin 0, 2, 3 and 4. Index 3 is Termin 3, which came
        // from the heap, while Termin 0 lies in the block, so both kinds of storage are freed
        // singly.
        list.AtFree(3);
        list.FreeIf([](const TTermin& t) { return t.Description.Text() == "Termin 0"; });
        EXPECT_EQ(Descriptions(list),
                  (std::vector<std::string>{"bearbeitet", "Termin 2", "Termin 4"}));
        list.FreeAll();
    }
}

TEST(TTerminListe, StoredGrowthStepOfZeroStillMakesRoom) {
    TTerminListe list;
    list.SetStoredState(0, 0, 0, 1);
    // With a limit and step of 0, growing by the step alone would give no room; the limit rises to
    // 1 and the stored step stays 0.
    EXPECT_EQ(list.Insert(Event(1, 1, "x")), InsertResult::Inserted);
    EXPECT_EQ(list.Limit(), 1);
    EXPECT_EQ(list.Delta(), 0);
}

TEST(TToDoListe, SortsByByteValueWithoutRepeats) {
    TToDoListe todos;
    const std::string apples = *Utf8ToCp1252("Äpfel");
    for (const std::string& s : {std::string("brot"), apples, std::string("Brot"),
                                 std::string("Brot"), std::string("Bro")}) {
        todos.Insert(std::make_unique<std::string>(s));
    }
    std::vector<std::string> texts;
    todos.ForEach([&](const std::string& s) { texts.push_back(s); });
    // Bytes compare as unsigned: 'B' is 0x42, 'b' 0x62 and the leading letter of apples 0xC4 in
    // code page 1252, so it comes last. A signed comparison would put it first. The second "Brot"
    // is dropped.
    EXPECT_EQ(texts, (std::vector<std::string>{"Bro", "Brot", "brot", apples}));

    const auto found = todos.Search("brot");
    EXPECT_TRUE(found.Found);
    EXPECT_EQ(found.Position, 2);
    // A miss returns the place where the text would be inserted: "Butter" follows "Brot" at 1 and
    // precedes "brot" at 2.
    const auto missing = todos.Search("Butter");
    EXPECT_FALSE(missing.Found);
    EXPECT_EQ(missing.Position, 2);
}

TEST(TToDoListe, StoredDuplicatesFlagAllowsRepeats) {
    TToDoListe todos;
    // Unlike the event list, a new to-do list refuses repeats, so the flag has to be set through
    // the stored state.
    todos.SetStoredState(0, 100, 10, 1);
    todos.Insert(std::make_unique<std::string>("x"));
    EXPECT_EQ(todos.Insert(std::make_unique<std::string>("x")), InsertResult::Inserted);
    EXPECT_EQ(todos.Count(), 2);
}

}  // namespace
}  // namespace novek
