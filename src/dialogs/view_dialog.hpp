// The event list: one line per event in calendar order, and the editor that
// creates and changes events.
#pragma once

#include <cstdint>

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"
#include "printing/druck_dialog.hpp"

namespace novek {

// The editor of one event: shows a record and, after OK, holds what the
// controls gave back.
class TEditDialog : public TemplateDialog {
    Q_OBJECT

public:
    // The controls of the template EDIT.
    enum ControlId : int {
        kDescriptionEdit = 601,
        kDayList = 602,
        kMonthList = 603,
        kLeadCombo = 604,  // the event's own lead days
        kDurationCombo = 606,
        kYearCombo = 609,
        kHolidayCheck = 610,
    };
    static constexpr std::uint16_t kLocalizationBlock = 8;

    // `language` is the language in effect, which labels it.
    TEditDialog(const TValueLists& lists, const TEditTransfer& record, std::int16_t language,
                QWidget* parent);

    const TEditTransfer& Record() const { return record_; }

protected:
    bool OnOk() override;

private:
    void TransferToControls(const TValueLists& lists);
    void TransferFromControls();

    TEditTransfer record_;
};

// The list follows the calendar: the application tells it of every change.
class TViewDialog : public TemplateDialog, private CalendarObserver {
    Q_OBJECT

public:
    // The controls of the template VIEW.
    enum ControlId : int {
        kEventList = 501,
        kNewButton = 502,
        kEditButton = 503,
        kDeleteButton = 504,
        kSetupButton = 505,
        kAboutButton = 506,
        kPrintButton = 507,
    };
    static constexpr std::uint16_t kLocalizationBlock = 6;

    // `choosers` pick the printer and the fonts when the list prints.
    TViewDialog(TTerminApp& app, Prompter& prompter, QWidget* parent,
                PrintChoosers& choosers = QtPrintChoosers());
    ~TViewDialog() override;

    // Line i shows event i; no line is selected afterwards.
    void FillList();

    // The responses of the buttons, callable without a click.
    void New();
    void Edit();
    void Delete();
    // Button 507: the print dialog, then the report it chose. The current
    // reminders are those of the calendar as it is then.
    void Print();

signals:
    // A setup run from here has closed, and this dialog is relabelled and
    // refilled; whoever shows the settings elsewhere refreshes now.
    void setupChanged(bool languageChanged);

protected:
    void OnCommand(int id, int notification) override;

private:
    void CalendarChanged(CalendarChange what) override;
    void RunSetupFromHere();

    TTerminApp& app_;
    Prompter& prompter_;
    PrintChoosers& choosers_;
};

// Edits an event of the open calendar. The event stays in the list while the
// editor runs and goes back to its sorted place afterwards, after OK and
// Cancel alike, first among the events of its day. Returns the editor's result.
int EditTermin(TTerminApp& app, const TTermin& event, QWidget* parent);

// The lead days as the editor stores them: more than the most allowed
// becomes that most, "365".
std::string CapLeadDays(const std::string& text);

}  // namespace novek
