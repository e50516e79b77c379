#include "dialogs/view_dialog.hpp"

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "dialogs/about_dialog.hpp"
#include "dialogs/main_dialog.hpp"
#include "dialogs/setup_dialog.hpp"
#include "model/event_line.hpp"
#include "printing/print_command.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

constexpr int kEventList = 501;
constexpr int kDescription = 601;
constexpr int kDayList = 602;
constexpr int kMonthList = 603;
constexpr int kLeadCombo = 604;
constexpr int kDurationCombo = 606;
constexpr int kYearCombo = 609;
constexpr int kHolidayCheck = 610;

void FillList(TemplateDialog& d, int id, const std::vector<std::string>& items) {
    d.ListClear(id);
    for (const std::string& item : items) {
        d.ListAdd(id, item);
    }
}

}  // namespace

std::string CapLeadDays(const std::string& text) {
    return StrToNum(text) > MaxLeadDays ? FormatInt("%3d", MaxLeadDays) : text;
}

TEditDialog::TEditDialog(TTerminApp& app, QWidget* parent)
    : TemplateDialog(EditTemplate(), parent), app_(app) {
    LocalizeDialog(*this, 8, app_.Language());
    TransferToControls();
}

void TEditDialog::TransferToControls() {
    const TEditTransfer& r = app_.EditRecord;
    SetText(kDescription, r.Description);
    FillList(*this, kDayList, app_.Lists.Days);
    ListSetSelection(kDayList, r.DayIndex);
    FillList(*this, kMonthList, app_.Lists.Months);
    ListSetSelection(kMonthList, r.MonthIndex);
    ComboSetItems(kYearCombo, app_.Lists.Years);
    SetText(kYearCombo, r.YearText);
    ComboSetItems(kDurationCombo, app_.Lists.Durations);
    SetText(kDurationCombo, r.DurationText);
    ComboSetItems(kLeadCombo, app_.Lists.LeadDays);
    SetText(kLeadCombo, r.LeadDaysText);
    SetChecked(kHolidayCheck, r.Holiday != 0);
}

void TEditDialog::TransferFromControls() {
    TEditTransfer& r = app_.EditRecord;
    r.Description = ControlText(kDescription).substr(0, 50);
    // A list without a selection keeps the day or month it had.
    if (const int day = ListSelection(kDayList); day >= 0) {
        r.DayIndex = static_cast<std::int16_t>(day);
    }
    if (const int month = ListSelection(kMonthList); month >= 0) {
        r.MonthIndex = static_cast<std::int16_t>(month);
    }
    r.YearText = ControlText(kYearCombo).substr(0, 6);
    r.DurationText = ControlText(kDurationCombo).substr(0, 3);
    r.LeadDaysText = ControlText(kLeadCombo).substr(0, 3);
    r.Holiday = IsChecked(kHolidayCheck) ? 1 : 0;
}

bool TEditDialog::OnOk() {
    TransferFromControls();
    return true;
}

int EditTermin(TTerminApp& app, TTermin& event, QWidget* parent) {
    TTerminListe& events = app.Document().Events;
    app.EditRecord.From(event);
    std::unique_ptr<TTermin> owned = events.Detach(&event);
    int result = 0;
    {
        TEditDialog editor(app, parent);
        result = editor.exec();
    }
    if (result == kIdOk) {
        app.EditRecord.ToExceptLeadDays(event);
        app.EditRecord.LeadDaysText = CapLeadDays(app.EditRecord.LeadDaysText);
        event.LeadDaysText.Set(app.EditRecord.LeadDaysText);
    }
    if (owned) {
        // Back in, whatever duplicates byte the file stored.
        events.PutBack(std::move(owned));
    }
    return result;
}

TViewDialog::TViewDialog(TTerminApp& app, Prompter& prompter, TTermineDialog* main, QWidget* parent)
    : TemplateDialog(ViewTemplate(), parent), app_(app), prompter_(prompter), main_(main) {
    LocalizeDialog(*this, 6, app_.Language());
    const double w = BaseUnitX();
    ListSetTabStops(kEventList, {static_cast<int>(16 * w / 4), static_cast<int>(24 * w / 4)});
    FillList();
}

void TViewDialog::FillList() {
    const bool usDate = app_.Setup.UsDate;
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(app_.Document().Events.Count()));
    app_.Document().Events.ForEach(
        [&](const TTermin& t) { lines.push_back(EventListLine(t, usDate)); });
    ListSetLines(kEventList, lines);
}

void TViewDialog::New() {
    TEditTransfer& r = app_.EditRecord;
    r = TEditTransfer();
    r.YearText = LoadText(app_.Language(), kTextEveryYear, 6);
    int result = 0;
    {
        TEditDialog editor(app_, this);
        result = editor.exec();
    }
    if (result != kIdOk || r.Description.empty()) {
        return;
    }
    auto event = std::make_unique<TTermin>(app_.Language());
    r.ToExceptLeadDays(*event);
    r.LeadDaysText = CapLeadDays(r.LeadDaysText);
    event->LeadDaysText.Set(r.LeadDaysText);
    app_.Document().Events.Insert(std::move(event));
    FillList();
}

void TViewDialog::Edit() {
    const int line = ListSelection(kEventList);
    if (line < 0) {
        prompter_.Ask({MessageText(app_.Language(), kTextChooseEntryToEdit),
                       MessageText(app_.Language(), kTextNoEventSelectedCaption),
                       kMbIconExclamation});
        return;
    }
    if (TTermin* event = app_.Document().Events.At(line)) {
        EditTermin(app_, *event, this);
    }
    FillList();
}

void TViewDialog::Delete() {
    const int line = ListSelection(kEventList);
    if (line < 0) {
        prompter_.Ask({MessageText(app_.Language(), kTextChooseEntryToDelete),
                       MessageText(app_.Language(), kTextNoEventSelectedCaption),
                       kMbIconExclamation});
        return;
    }
    TTermin* event = app_.Document().Events.At(line);
    if (event == nullptr) {
        return;
    }
    const UserMessage confirm{MessageText(app_.Language(), kTextDeleteEntryStart) +
                                  Cp1252ToUtf8(event->Description.Text()) +
                                  MessageText(app_.Language(), kTextDeleteEntryEnd),
                              MessageText(app_.Language(), kTextDeleteEventCaption),
                              kMbOkCancel | kMbIconStop};
    if (prompter_.Ask(confirm) != kIdOk) {
        return;
    }
    app_.Document().Events.AtFree(line);
    FillList();
}

void TViewDialog::OnCommand(int id, int notification) {
    if (id == kEventList) {
        if (notification == kDoubleClick) {
            const int line = ListSelection(kEventList);
            if (TTermin* event = line >= 0 ? app_.Document().Events.At(line) : nullptr) {
                EditTermin(app_, *event, this);
                FillList();
            }
        }
        return;
    }
    if (notification != kClicked) {
        return;
    }
    switch (id) {
        case 502:
            New();
            break;
        case 503:
            Edit();
            break;
        case 504:
            Delete();
            break;
        case 505:
            RunSetupFromHere();
            break;
        case 506:
            RunAbout(app_.Language(), this);
            break;
        case 507:
            Print();
            break;
        default:
            break;
    }
}

void TViewDialog::Print() {
    static PrintChoosers qtChoosers;
    static const ReminderCollection noReminders;
    RunPrintCommand(app_, prompter_, choosers_ != nullptr ? *choosers_ : qtChoosers, this, main_,
                    main_ != nullptr ? main_->Reminders() : noReminders);
}

void TViewDialog::RunSetupFromHere() {
    const bool languageChanged = RunSetupFrom(app_, prompter_, this);
    if (languageChanged) {
        LocalizeDialog(*this, 6, app_.Language());
    }
    FillList();
    if (main_ != nullptr) {
        main_->RefreshAfterSetup(languageChanged);
    }
}

}  // namespace novek
