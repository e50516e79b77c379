#include "dialogs/main_dialog.hpp"

#include <QFontMetrics>
#include <QTimerEvent>
#include <algorithm>

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "dialogs/setup_dialog.hpp"
#include "dialogs/todo_dialog.hpp"
#include "dialogs/view_dialog.hpp"
#include "model/calendar.hpp"
#include "platform/cp1252_validator.hpp"
#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {
constexpr int kRollingLines = 4;  // the lines that the to-do list shows at once

// The most days a label counts: back, at most the longest back window; ahead,
// the most lead days an event's own three-digit text can give.
constexpr int kMostDaysBack = MaxBackDays;
constexpr int kMostDaysAhead = 999;
// A reminder keeps at most this many characters of its label.
constexpr std::size_t kLabelLength = 10;

// The widest of `texts` (Windows-1252) in `metrics`.
std::string Widest(const std::vector<std::string>& texts, const QFontMetrics& metrics) {
    std::string widest;
    int width = -1;
    for (const std::string& text : texts) {
        const int w = metrics.horizontalAdvance(FromCp1252(text));
        if (w > width) {
            width = w;
            widest = text;
        }
    }
    return widest;
}

}  // namespace

std::vector<std::string> ReminderLabelWords(std::int16_t language, const QFontMetrics& metrics) {
    std::vector<std::string> words;
    for (const std::uint16_t id :
         {kTextTwoDaysAgo, kTextYesterday, kTextToday, kTextTomorrow, kTextInTwoDays}) {
        words.push_back(LoadText(language, id, kLabelLength));
    }
    const std::string daysAgo = LoadText(language, kTextDaysAgo, kLabelLength);
    for (int days = 3; days <= kMostDaysBack; ++days) {
        words.push_back(FormatInt(daysAgo, days).substr(0, kLabelLength));
    }
    const std::string inDays = LoadText(language, kTextInDays, kLabelLength);
    for (int days = 3; days <= 99; ++days) {
        words.push_back(FormatInt(inDays, days).substr(0, kLabelLength));
    }
    // Of the three-digit counts, the one of the widest digits: digits stand
    // side by side unkerned, so no other is wider.
    std::vector<std::string> digits;
    for (int d = 0; d <= 9; ++d) {
        digits.push_back(FormatInt("%d", d));
    }
    const std::string widestDigit = Widest(digits, metrics);
    const std::string widestLead = Widest({digits.begin() + 1, digits.end()}, metrics);
    const int widest3 = StrToNum(widestLead + widestDigit + widestDigit);
    words.push_back(FormatInt(inDays, std::min(widest3, kMostDaysAhead)).substr(0, kLabelLength));
    return words;
}

std::vector<std::string> ReminderColumnFloor(std::int16_t language, bool usDate,
                                             const QFontMetrics& metrics) {
    // The widest day of the month beside the widest month, as a date text;
    // a day that no month has only widens the column by a pixel.
    std::vector<std::string> days;
    for (int day = 1; day <= 31; ++day) {
        days.push_back(DayMonthText(day, 1, usDate));
    }
    std::vector<std::string> months;
    for (int month = 1; month <= 12; ++month) {
        months.push_back(DayMonthText(1, month, usDate));
    }
    const auto indexOf = [](const std::vector<std::string>& texts, const std::string& text) {
        return static_cast<int>(std::find(texts.begin(), texts.end(), text) - texts.begin());
    };
    const std::string day = DayMonthText(indexOf(days, Widest(days, metrics)) + 1,
                                         indexOf(months, Widest(months, metrics)) + 1, usDate);
    std::vector<std::string> weekdays;
    for (std::uint16_t w = 0; w < 7; ++w) {
        weekdays.push_back(LoadText(language, static_cast<std::uint16_t>(kTextSundayShort + w), 2));
    }
    // A date text is one day and its weekday, or a span of two days.
    const std::string date =
        Widest({day + "   " + Widest(weekdays, metrics), day + "-" + day}, metrics);
    return {date, Widest(ReminderLabelWords(language, metrics), metrics)};
}

TTermineDialog::TTermineDialog(TTerminApp& app, Prompter& prompter, QWidget* parent,
                               PrintChoosers& choosers)
    : TemplateDialog(TermineTemplate(), parent),
      app_(app),
      prompter_(prompter),
      choosers_(choosers) {
    LocalizeDialog(*this, kLocalizationBlock, app_.Language());
    ShowHeader();
    // The stops are computed from the base unit and handed to the list box as
    // its own dialog units.
    const double b = BaseUnitX();
    ListSetTabStops(kReminderList, {static_cast<int>(b * 24 / 4), static_cast<int>(b * 42 / 4)});
    BuildReminderList();
    FillToDoList();
    timerId_ = startTimer(kTimerPeriodMs);
    PlaceOnScreen();
    app_.AddObserver(*this);
}

TTermineDialog::~TTermineDialog() {
    app_.RemoveObserver(*this);
    if (timerId_ != 0) {
        killTimer(timerId_);
    }
}

void TTermineDialog::EventAboutToBeRemoved(const TTermin&) {
    // The reminders refer to the events; none may outlive its event.
    reminders_.clear();
}

void TTermineDialog::CalendarChanged(CalendarChange what) {
    if (what != CalendarChange::ToDos) {
        BuildReminderList();
    }
    if (what != CalendarChange::Events) {
        FillToDoList();
    }
}

void TTermineDialog::ShowHeader() {
    const TodayDate& today = app_.Today();
    SetText(kTitleText, HeaderTitle(today, app_.Setup().UsDate, app_.Language()));
    SetText(kDayOfYearText, DayOfYearMark(today, app_.Language()));
    SetText(kWeekText, WeekText(today, app_.Language()));
}

void TTermineDialog::BuildReminderList() {
    // The columns hold the widest date and label of the language, so that
    // the descriptions start at the same place whatever is due.
    const FloorKey key{app_.Language(), app_.Setup().UsDate};
    if (!floorKey_ || *floorKey_ != key) {
        floorKey_ = key;
        ListSetColumnFloor(
            kReminderList,
            ReminderColumnFloor(key.first, key.second, Control(kReminderList)->fontMetrics()));
    }
    ListClear(kReminderList);
    reminders_ =
        BuildReminders(app_.Document().Events, app_.Today(), app_.ReminderSettingsInEffect());
    SetText(kSummaryText,
            HeaderSentence(app_.ReminderSettingsInEffect().LeadDays, app_.Language()));
    ListSetLines(kReminderList, ReminderLineBlock(reminders_, app_.Language()));
}

void TTermineDialog::FillToDoList() {
    ListClear(kToDoList);
    const TToDoListe& todos = app_.Document().ToDos;
    if (todos.Empty()) {
        ListAdd(kToDoList, LoadText(app_.Language(), kTextToDoListEmpty, 80));
        return;
    }
    todos.ForEach([&](const std::string& text) { ListAdd(kToDoList, text); });
}

void TTermineDialog::TimerTick() {
    const int n = ListCount(kToDoList);
    if (n <= kRollingLines || ListSelection(kToDoList) >= 0 || !app_.Setup().RollingToDo) {
        return;
    }
    topIndex_ = static_cast<std::int16_t>(topIndex_ + direction_);
    if (topIndex_ < 0) {
        topIndex_ = 0;
        direction_ = 1;
    }
    if (topIndex_ > n - kRollingLines) {
        topIndex_ = static_cast<std::int16_t>(n - kRollingLines);
        direction_ = -1;
    }
    ListSetTopIndex(kToDoList, topIndex_);
}

void TTermineDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_) {
        TimerTick();
        return;
    }
    TemplateDialog::timerEvent(event);
}

void TTermineDialog::PlaceOnScreen() {
    // Where the window system places windows itself (Wayland), a move has
    // no visible effect; the settings are read and written all the same.
    if (app_.Setup().Center) {
        CenterOnScreen();
        return;
    }
    if (const auto place = app_.RememberedWindowPosition()) {
        MoveTo(place->first, place->second);
    }
}

bool TTermineDialog::OnOk() {
    const QRect frame = FrameRect();
    // A settings file that cannot be written is shown once, by the shutdown
    // that follows, which writes the same file.
    app_.RememberWindowPosition(static_cast<std::int16_t>(frame.left()),
                                static_cast<std::int16_t>(frame.top()));
    return true;
}

void TTermineDialog::OnCommand(int id, int notification) {
    switch (id) {
        case kEventsButton:
            if (notification == kClicked) {
                TViewDialog view(app_, prompter_, this, choosers_);
                ConnectEventList(view);
                view.exec();
            }
            break;
        case kSetupButton:
            if (notification == kClicked) {
                RefreshAfterSetup(RunSetupFrom(app_, prompter_, this));
            }
            break;
        case kToDoButton:
            NewToDo(app_, this);
            break;
        case kReminderList:
            if (notification == kDoubleClick) {
                EditReminderEvent(ListSelection(kReminderList));
            }
            break;
        case kToDoList:
            if (notification == kDoubleClick) {
                const int line = ListSelection(kToDoList);
                EditToDo(app_, this, line, line >= 0 ? ListText(kToDoList, line) : std::string());
            }
            break;
        default:
            break;
    }
}

void TTermineDialog::EditReminderEvent(int line) {
    // The placeholder line of an empty list belongs to no reminder.
    if (line < 0 || line >= static_cast<int>(reminders_.size())) {
        return;
    }
    // The application tells of every change, and the reminders are rebuilt
    // from it, so a reminder's event is in the calendar.
    EditTermin(app_, *reminders_[static_cast<std::size_t>(line)]->Event, this);
}

void TTermineDialog::ConnectEventList(TViewDialog& view) {
    connect(&view, &TViewDialog::setupChanged, this, &TTermineDialog::RefreshAfterSetup);
}

void TTermineDialog::RefreshAfterSetup(bool languageChanged) {
    if (languageChanged) {
        LocalizeDialog(*this, kLocalizationBlock, app_.Language());
    }
    BuildReminderList();
    FillToDoList();
    ShowHeader();
}

}  // namespace novek
