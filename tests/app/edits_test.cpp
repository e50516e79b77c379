// The edits of the open calendar through the application, and what its
// observers hear of each, in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/terminapp.hpp"
#include "text/catalogue.hpp"

namespace novek {
namespace {

std::unique_ptr<TTermin> Event(int day, int month, const char* description) {
    auto t = std::make_unique<TTermin>(kDeutsch);
    t->DayIndex = static_cast<std::int16_t>(day - 1);
    t->MonthIndex = static_cast<std::int16_t>(month - 1);
    t->Description.Set(description);
    return t;
}

std::string Descriptions(const TTerminApp& app) {
    std::string out;
    app.Document().Events.ForEach([&](const TTermin& t) {
        out += (out.empty() ? "" : ",") + std::string(t.Description.Text());
    });
    return out;
}

// Writes down every call, with what the calendar holds at that moment.
class Journal : public CalendarObserver {
public:
    explicit Journal(const TTerminApp& app) : app_(app) {}

    void EventAdded(const TTermin& event) override {
        Calls.push_back("added " + std::string(event.Description.Text()) + " [" +
                        Descriptions(app_) + "]");
    }
    void EventChanged(const TTermin& before, const TTermin& after) override {
        Calls.push_back("changed " + std::string(before.Description.Text()) + " " +
                        std::to_string(before.DayIndex + 1) + " -> " +
                        std::string(after.Description.Text()) + " " +
                        std::to_string(after.DayIndex + 1) + " [" + Descriptions(app_) + "]");
    }
    void EventAboutToBeRemoved(const TTermin& event) override {
        // The event is still whole and still in the list.
        Calls.push_back("removing " + std::string(event.Description.Text()) + " [" +
                        Descriptions(app_) + "]");
    }
    void CalendarChanged(CalendarChange what) override {
        static const char* const names[] = {"events", "todos", "calendar"};
        Calls.push_back(std::string("changed list ") + names[static_cast<int>(what)]);
    }

    std::vector<std::string> Calls;

private:
    const TTerminApp& app_;
};

class EditsTest : public ::testing::Test {
protected:
    EditsTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("novek-edits-" + std::to_string(::getpid()))),
          profile_((dir_ / "novek.ini").string()),
          app_(profile_, (dir_ / "data").string(),
               [this](int code, int info) {
                   errors_.push_back({code, info});
               }),
          journal_(app_) {
        app_.AddObserver(journal_);
    }
    ~EditsTest() override {
        app_.RemoveObserver(journal_);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    ProfileFile profile_;
    std::vector<std::pair<int, int>> errors_;
    TTerminApp app_;
    Journal journal_;
};

TEST_F(EditsTest, EventsAddedChangedAndRemoved) {
    ASSERT_TRUE(app_.AddEvent(Event(24, 12, "Heiligabend")));
    ASSERT_TRUE(app_.AddEvent(Event(15, 3, "Jörg")));
    const TTermin& joerg = *app_.Document().Events.At(0);

    // Cancel in the editor: back first among its day, nothing changed.
    ASSERT_TRUE(app_.AddEvent(Event(15, 3, "Zahnarzt")));
    ASSERT_TRUE(app_.PutBackEvent(joerg, nullptr));
    EXPECT_EQ(Descriptions(app_), "Jörg,Zahnarzt,Heiligabend");

    // OK with the same fields changes nothing either.
    TTermin same = joerg;
    ASSERT_TRUE(app_.PutBackEvent(joerg, &same));

    TTermin edited = joerg;
    edited.Description.Set("Jörg 50");
    edited.DayIndex = 30;
    ASSERT_TRUE(app_.PutBackEvent(joerg, &edited));
    EXPECT_EQ(&joerg, app_.Document().Events.At(1)) << "the same event, at its new place";
    EXPECT_TRUE(joerg == edited);

    ASSERT_TRUE(app_.DeleteEvent(2));
    EXPECT_FALSE(app_.DeleteEvent(2));
    EXPECT_EQ(errors_, (std::vector<std::pair<int, int>>{{-1, 2}}));

    EXPECT_EQ(journal_.Calls, (std::vector<std::string>{
                                  "added Heiligabend [Heiligabend]",
                                  "changed list events",
                                  "added Jörg [Jörg,Heiligabend]",
                                  "changed list events",
                                  "added Zahnarzt [Zahnarzt,Jörg,Heiligabend]",
                                  "changed list events",
                                  "changed list events",  // put back unchanged
                                  "changed list events",  // OK without a change
                                  "changed Jörg 15 -> Jörg 50 31 [Zahnarzt,Jörg 50,Heiligabend]",
                                  "changed list events",
                                  "removing Heiligabend [Zahnarzt,Jörg 50,Heiligabend]",
                                  "changed list events",
                              }));
}

TEST_F(EditsTest, AnEventNoLongerInTheCalendarIsLeftAlone) {
    ASSERT_TRUE(app_.AddEvent(Event(1, 1, "Neujahr")));
    const TTermin outside = *app_.Document().Events.At(0);
    journal_.Calls.clear();
    EXPECT_FALSE(app_.PutBackEvent(outside, &outside));
    EXPECT_TRUE(journal_.Calls.empty());
    EXPECT_EQ(app_.Document().Events.Count(), 1);
}

TEST_F(EditsTest, ToDosAndAnotherCalendar) {
    EXPECT_TRUE(app_.AddToDo("Brot"));
    EXPECT_FALSE(app_.AddToDo("Brot"));  // a repeat
    EXPECT_FALSE(app_.AddToDo(""));
    EXPECT_TRUE(app_.AddToDo("Milch"));
    app_.ReplaceToDo(0, "Butter");  // "Brot"
    app_.RemoveToDo(1);             // "Milch"
    app_.RemoveToDo(5);
    std::vector<std::string> left;
    app_.Document().ToDos.ForEach([&](const std::string& t) { left.push_back(t); });
    EXPECT_EQ(left, std::vector<std::string>{"Butter"});
    EXPECT_EQ(errors_, (std::vector<std::pair<int, int>>{{-1, 5}}));

    SetupChange change;
    change.Document = std::make_unique<TTerminDatei>();
    app_.ApplySetup(std::move(change));
    EXPECT_TRUE(app_.Document().ToDos.Empty());
    EXPECT_EQ(journal_.Calls, (std::vector<std::string>{"changed list todos", "changed list todos",
                                                        "changed list todos", "changed list todos",
                                                        "changed list calendar"}));
}

// An observer may leave while it is told, and one that has left hears
// nothing more.
TEST_F(EditsTest, ObserversThatLeave) {
    class Leaving : public CalendarObserver {
    public:
        explicit Leaving(TTerminApp& app) : app_(app) {}
        void CalendarChanged(CalendarChange) override {
            ++Told;
            app_.RemoveObserver(*this);
        }
        int Told = 0;

    private:
        TTerminApp& app_;
    } leaving(app_);
    app_.AddObserver(leaving);
    Journal later(app_);
    app_.AddObserver(later);
    ASSERT_TRUE(app_.AddToDo("Brot"));
    ASSERT_TRUE(app_.AddToDo("Milch"));
    EXPECT_EQ(leaving.Told, 1);
    EXPECT_EQ(later.Calls.size(), 2u);
    app_.RemoveObserver(later);
    ASSERT_TRUE(app_.AddToDo("Wein"));
    EXPECT_EQ(later.Calls.size(), 2u);
    EXPECT_EQ(journal_.Calls.size(), 3u);
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The print dialogs' choices are stored by the application, under the key
// names of the language the dialog speaks; the three of OK in one batch.
TEST_F(EditsTest, PrintSettingsAndFonts) {
    ASSERT_TRUE(app_.ApplyPrintSettings(kDeutsch, {true, false, "2,5"}).Ok());
    ASSERT_TRUE(
        app_.ApplyPrintFont(kEnglish, kDruckDatumFont, "Liberation Serif,Bold,10,1000700").Ok());
    EXPECT_EQ(FileBytes(dir_ / "novek.ini"),
              "[Novek]\nDruckMonate=1\nDruckLinien=0\nDruckRand=2,5\n"
              "PrintDateFont=Liberation Serif,Bold,10,1000700\n");
    EXPECT_EQ(app_.Settings().ReadIntSetting(kDeutsch, kDruckMonate, 9), 1);

    // A margin that no line can hold is left out of the batch; the other two
    // are still written, and the result says that the file was not written.
    const IoResult refused = app_.ApplyPrintSettings(kDeutsch, {false, true, "1\n2"});
    EXPECT_FALSE(refused.Ok());
    ASSERT_TRUE(refused.Message.has_value());
    EXPECT_EQ(refused.Message->Text,
              "Fehler beim Speichern der Einstellungen.\rKein Schreibzugriff möglich auf " +
                  (dir_ / "novek.ini").string());
    EXPECT_EQ(app_.Settings().ReadIntSetting(kDeutsch, kDruckMonate, 9), 0);
    EXPECT_EQ(app_.Settings().ReadIntSetting(kDeutsch, kDruckLinien, 9), 1);
    EXPECT_EQ(app_.Settings().ReadSettingOr(kDeutsch, kDruckRand, "", 256), "2,5");
}

}  // namespace
}  // namespace novek
