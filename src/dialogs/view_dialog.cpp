/*
 * Shows the events as lines and lets the user add, change, delete and print them. TEditDialog
 * edits a TEditTransfer record of its own; New and EditTermin fetch that record after the modal
 * run and pass the result to the application, which owns the events. TViewDialog observes the
 * application and refills its list on calendar changes. A line's number serves as the event's
 * index, so the list has to match the collection whenever a command runs.
 */
#include "dialogs/view_dialog.hpp"

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "dialogs/about_dialog.hpp"
#include "dialogs/setup_dialog.hpp"
#include "model/event_line.hpp"
#include "printing/print_command.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

// Clearing first lets the same list be filled again without doubling its items.
void FillList(TemplateDialog& d, int id, const std::vector<std::string>& items) {
    d.ListClear(id);
    for (const std::string& item : items) {
        d.ListAdd(id, item);
    }
}

}  // namespace

// Text within the maximum is returned as typed, not reformatted. Above it, the maximum comes back
// three places wide: if it were 30, "45" would give " 30".
std::string CapLeadDays(const std::string& text) {
    return StrToNum(text) > MaxLeadDays ? FormatInt("%3d", MaxLeadDays) : text;
}

// The caller's record is not changed; the edited one is fetched through Record() after the dialog
// has run.
TEditDialog::TEditDialog(const TValueLists& lists, const TEditTransfer& record,
                         std::int16_t language, QWidget* parent)
    : TemplateDialog(EditTemplate(), parent), record_(record) {
    LocalizeDialog(*this, kLocalizationBlock, language);
    TransferToControls(lists);
}

void TEditDialog::TransferToControls(const TValueLists& lists) {
    const TEditTransfer& r = record_;
    SetText(kDescriptionEdit, r.Description);
    FillList(*this, kDayList, lists.Days);
    // The selection has to follow the filling, which clears the list.
    ListSetSelection(kDayList, r.DayIndex);
    FillList(*this, kMonthList, lists.Months);
    ListSetSelection(kMonthList, r.MonthIndex);
    ComboSetItems(kYearCombo, lists.Years);
    SetText(kYearCombo, r.YearText);
    ComboSetItems(kDurationCombo, lists.Durations);
    SetText(kDurationCombo, r.DurationText);
    ComboSetItems(kLeadCombo, lists.LeadDays);
    SetText(kLeadCombo, r.LeadDaysText);
    SetChecked(kHolidayCheck, r.Holiday != 0);
}

// Each text is cut to the length of the TTermin field that will receive it.
void TEditDialog::TransferFromControls() {
    TEditTransfer& r = record_;
    r.Description =
        ControlText(kDescriptionEdit).substr(0, decltype(TTermin::Description)::MaxLength);
    // A list without a selection keeps the day or month it had.
    if (const int day = ListSelection(kDayList); day >= 0) {
        r.DayIndex = static_cast<std::int16_t>(day);
    }
    if (const int month = ListSelection(kMonthList); month >= 0) {
        r.MonthIndex = static_cast<std::int16_t>(month);
    }
    r.YearText = ControlText(kYearCombo).substr(0, decltype(TTermin::YearText)::MaxLength);
    r.DurationText =
        ControlText(kDurationCombo).substr(0, decltype(TTermin::DurationText)::MaxLength);
    r.LeadDaysText = ControlText(kLeadCombo).substr(0, decltype(TTermin::LeadDaysText)::MaxLength);
    r.Holiday = IsChecked(kHolidayCheck) ? 1 : 0;
}

// OK closes the dialog whatever was entered. A caller that needs more checks it afterwards, as New
// does for an empty description.
bool TEditDialog::OnOk() {
    TransferFromControls();
    return true;
}

// Returns the editor's result. `event` must be the entry in the application's list, not a copy,
// because PutBackEvent is given it to find what to put back.
int EditTermin(TTerminApp& app, const TTermin& event, QWidget* parent) {
    TEditTransfer record;
    record.From(event);
    int result = 0;
    {
        TEditDialog editor(app.Lists(), record, app.Language(), parent);
        result = editor.exec();
        // The record is copied out before the end of the block destroys the editor.
        record = editor.Record();
    }
    // The event stays in the list while the editor is open, so that a save
    // at the session's end, which runs over the open dialogs, still holds
    // it. Afterwards it is taken out and put back, after OK and Cancel
    // alike, so that it goes first among the events of its day.
    if (result != kIdOk) {
        // A null replacement puts the event back unchanged.
        app.PutBackEvent(event, nullptr);
        return result;
    }
    // Starting from a copy keeps whatever the record does not carry.
    TTermin edited = event;
    record.ToExceptLeadDays(edited);
    // The lead days are set apart from the other fields so that they pass through the cap.
    edited.LeadDaysText.Set(CapLeadDays(record.LeadDaysText));
    app.PutBackEvent(event, &edited);
    return result;
}

TViewDialog::TViewDialog(TTerminApp& app, Prompter& prompter, QWidget* parent,
                         PrintChoosers& choosers)
    : TemplateDialog(ViewTemplate(), parent), app_(app), prompter_(prompter), choosers_(choosers) {
    LocalizeDialog(*this, kLocalizationBlock, app_.Language());
    const double w = BaseUnitX();
    // The stops are given in dialog units, four to one base unit of width: with w = 8 they lie at
    // 32 and 48 pixels.
    ListSetTabStops(kEventList, {static_cast<int>(16 * w / 4), static_cast<int>(24 * w / 4)});
    FillList();
    // Registering comes last, so a notification finds a dialog that is fully set up.
    app_.AddObserver(*this);
}

TViewDialog::~TViewDialog() {
    // Without this the application would go on notifying a destroyed dialog.
    app_.RemoveObserver(*this);
}

void TViewDialog::CalendarChanged(CalendarChange what) {
    // To-dos do not appear in this list; any other change refills it.
    if (what != CalendarChange::ToDos) {
        FillList();
    }
}

// Edit, Delete and the double-click pass the line number to Events.At, so the lines must keep the
// order of Events.
void TViewDialog::FillList() {
    ListSetLines(kEventList, EventListLines(app_.Document().Events, app_.Setup().UsDate));
}

void TViewDialog::New() {
    if (!app_.Document().Events.HasRoom()) {
        return;  // the list has said so; nothing typed is lost
    }
    TEditTransfer r;
    // A new event starts with the text for "every year", cut to what the year field holds.
    r.YearText = LoadText(app_.Language(), kTextEveryYear, decltype(TTermin::YearText)::MaxLength);
    int result = 0;
    {
        TEditDialog editor(app_.Lists(), r, app_.Language(), this);
        result = editor.exec();
        r = editor.Record();
    }
    // An entry without a description is dropped without a message, as if cancelled.
    if (result != kIdOk || r.Description.empty()) {
        return;
    }
    auto event = std::make_unique<TTermin>(app_.Language());
    r.ToExceptLeadDays(*event);
    event->LeadDaysText.Set(CapLeadDays(r.LeadDaysText));
    // Ownership of the event passes to the application.
    app_.AddEvent(std::move(event));
}

void TViewDialog::Edit() {
    const int line = ListSelection(kEventList);
    if (line < 0) {
        prompter_.Ask({MessageText(app_.Language(), kTextChooseEntryToEdit),
                       MessageText(app_.Language(), kTextNoEventSelectedCaption),
                       kMbIconExclamation});
        return;
    }
    // A line with no event behind it is ignored.
    if (const TTermin* event = app_.Document().Events.At(line)) {
        EditTermin(app_, *event, this);
    }
}

void TViewDialog::Delete() {
    const int line = ListSelection(kEventList);
    if (line < 0) {
        prompter_.Ask({MessageText(app_.Language(), kTextChooseEntryToDelete),
                       MessageText(app_.Language(), kTextNoEventSelectedCaption),
                       kMbIconExclamation});
        return;
    }
    const TTermin* event = app_.Document().Events.At(line);
    if (event == nullptr) {
        return;
    }
    // The description is stored in code page 1252, while the message is built as UTF-8. Cancel is
    // the default button, so a hasty Enter deletes nothing.
    const UserMessage confirm{MessageText(app_.Language(), kTextDeleteEntryStart) +
                                  Cp1252ToUtf8(event->Description.Text()) +
                                  MessageText(app_.Language(), kTextDeleteEntryEnd),
                              MessageText(app_.Language(), kTextDeleteEventCaption),
                              kMbOkCancel | kMbIconStop | kMbDefButton2};
    if (prompter_.Ask(confirm) != kIdOk) {
        return;
    }
    app_.DeleteEvent(line);
}

void TViewDialog::OnCommand(int id, int notification) {
    if (id == kEventList) {
        if (notification == kDoubleClick) {
            const int line = ListSelection(kEventList);
            // A double-click with no line selected does nothing, whereas the Edit button asks for
            // a selection.
            if (const TTermin* event = line >= 0 ? app_.Document().Events.At(line) : nullptr) {
                EditTermin(app_, *event, this);
            }
        }
        return;
    }
    // The remaining controls are buttons, and only a click on them counts.
    if (notification != kClicked) {
        return;
    }
    switch (id) {
        case kNewButton:
            New();
            break;
        case kEditButton:
            Edit();
            break;
        case kDeleteButton:
            Delete();
            break;
        case kSetupButton:
            RunSetupFromHere();
            break;
        case kAboutButton:
            RunAbout(app_.Language(), this);
            break;
        case kPrintButton:
            Print();
            break;
        default:
            break;
    }
}

void TViewDialog::Print() {
    // The main dialog that opened this list owns the progress box of its
    // reminders.
    RunPrintCommand(app_, prompter_, choosers_, this, parentWidget());
}

void TViewDialog::RunSetupFromHere() {
    const bool languageChanged = RunSetupFrom(app_, prompter_, this);
    if (languageChanged) {
        // The labels have to be loaded again only for a new language.
        LocalizeDialog(*this, kLocalizationBlock, app_.Language());
    }
    // The lines depend on the date format, which the setup can change without touching an event.
    FillList();
    // This is sent after a cancelled setup too; the flag tells the receiver whether the language
    // changed.
    emit setupChanged(languageChanged);
}

}  // namespace novek
