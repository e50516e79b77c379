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
    TopIndex = 0;
    Direction = 1;
    timerId_ = startTimer(kTimerPeriodMs);
    PlaceOnScreen();
}

TTermineDialog::~TTermineDialog() {
    if (timerId_ != 0) {
        killTimer(timerId_);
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
    TopIndex = static_cast<std::int16_t>(TopIndex + Direction);
    if (TopIndex < 0) {
        TopIndex = 0;
        Direction = 1;
    }
    if (TopIndex > n - kRollingLines) {
        TopIndex = static_cast<std::int16_t>(n - kRollingLines);
        Direction = -1;
    }
    ListSetTopIndex(kToDoList, TopIndex);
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
    const int x = app_.Settings().ReadIntDefaulted(app_.Language(), kFensterX);
    const int y = app_.Settings().ReadIntDefaulted(app_.Language(), kFensterY);
    if (x > 0 && y > 0) {
        MoveTo(x, y);
    }
}

bool TTermineDialog::OnOk() {
    const QRect frame = FrameRect();
    // Both coordinates in one replacement of the file, never one without the
    // other. A settings file that cannot be written is shown once, by the
    // shutdown that follows, which writes the same file.
    app_.Settings().BeginBatch();
    app_.Settings().WriteIntSetting(app_.Language(), kFensterX,
                                    static_cast<std::int16_t>(frame.left()));
    app_.Settings().WriteIntSetting(app_.Language(), kFensterY,
                                    static_cast<std::int16_t>(frame.top()));
    app_.Settings().CommitBatch(app_.Language());
    return true;
}

void TTermineDialog::OnCommand(int id, int notification) {
    switch (id) {
        case kEventsButton:
            if (notification == kClicked) {
                TViewDialog view(app_, prompter_, this, choosers_);
                ConnectEventList(view);
                view.exec();
                BuildReminderList();
            }
            break;
        case kSetupButton:
            if (notification == kClicked) {
                RefreshAfterSetup(RunSetupFrom(app_, prompter_, this));
            }
            break;
        case kToDoButton:
            NewToDo(app_, this);
            FillToDoList();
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
                FillToDoList();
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
    const TTermin* target = reminders_[static_cast<std::size_t>(line)]->Event;
    TTerminListe& events = app_.Document().Events;
    for (int i = 0; i < events.Count(); ++i) {
        if (TTermin* event = events.At(i); event == target) {
            EditTermin(app_, *event, this);
            break;
        }
    }
    BuildReminderList();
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
