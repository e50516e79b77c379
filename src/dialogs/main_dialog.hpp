// The main dialog "Was liegt an?": today's header, the due reminders with the
// sentence that sums them up, the to-do list that rolls slowly, and the
// buttons to the event list, a new to-do and the setup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"
#include "printing/druck_dialog.hpp"
#include "reminders/reminder_list.hpp"

class QFontMetrics;

namespace novek {

class TViewDialog;

// The labels a reminder line can carry in the language, among them the
// widest in `metrics`: the fixed words and the day counts back and ahead.
std::vector<std::string> ReminderLabelWords(std::int16_t language, const QFontMetrics& metrics);
// The widest date text and the widest label in `metrics`: what the first two
// columns of the reminder list must hold.
std::vector<std::string> ReminderColumnFloor(std::int16_t language, bool usDate,
                                             const QFontMetrics& metrics);

// It shows the calendar as the application tells it of every change.
class TTermineDialog : public TemplateDialog, private CalendarObserver {
    Q_OBJECT

public:
    // The controls of the template TERMINE.
    enum ControlId : int {
        kReminderList = 701,
        kEventsButton = 702,  // "&Termine": the event list
        kSetupButton = 703,
        kTitleText = 704,    // today's date
        kSummaryText = 705,  // the header sentence
        kToDoList = 706,
        kToDoButton = 707,
        kWeekText = 708,
        kDayOfYearText = 709,
    };
    static constexpr std::uint16_t kLocalizationBlock = 5;

    // Builds and sets the dialog up; `prompter` shows its messages, and
    // `choosers` pick the printer and the fonts when the event list prints.
    TTermineDialog(TTerminApp& app, Prompter& prompter, QWidget* parent = nullptr,
                   PrintChoosers& choosers = QtPrintChoosers());
    ~TTermineDialog() override;

    void ShowHeader();
    void BuildReminderList();
    void FillToDoList();
    // After a setup: relabels the dialog when the language changed, then
    // rebuilds the reminders, the to-do list and the header.
    void RefreshAfterSetup(bool languageChanged);
    // Refreshes after every setup that the event list runs.
    void ConnectEventList(TViewDialog& view);
    // One period of the rolling to-do list.
    void TimerTick();

    // The reminders behind the lines of the reminder list, in line order.
    const ReminderCollection& Reminders() const { return reminders_; }
    // The first line that the rolling to-do list shows.
    std::int16_t TopIndex() const { return topIndex_; }

    static constexpr int kTimerPeriodMs = 1500;

protected:
    void OnCommand(int id, int notification) override;
    bool OnOk() override;
    void timerEvent(QTimerEvent* event) override;

private:
    void EventAboutToBeRemoved(const TTermin& event) override;
    void CalendarChanged(CalendarChange what) override;
    void PlaceOnScreen();
    // Edits the event behind a line of the reminder list.
    void EditReminderEvent(int line);

    TTerminApp& app_;
    Prompter& prompter_;
    PrintChoosers& choosers_;
    ReminderCollection reminders_;
    std::int16_t topIndex_ = 0;
    std::int16_t direction_ = 1;  // where the rolling list moves next
    // The language and date form that the columns were last made to hold.
    using FloorKey = std::pair<std::int16_t, bool>;
    std::optional<FloorKey> floorKey_;
    int timerId_ = 0;
};

}  // namespace novek
