#include "dialogs/main_dialog.hpp"

#include <QTimerEvent>

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "dialogs/setup_dialog.hpp"
#include "dialogs/todo_dialog.hpp"
#include "dialogs/view_dialog.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {
constexpr int kRollingLines = 4;  // the lines that the to-do list shows at once
}  // namespace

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
