// The event list: one line per event in calendar order, and the editor that
// creates and changes events.
#pragma once

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"
#include "printing/druck_dialog.hpp"

namespace novek {

class TTermineDialog;

// The editor of one event, on the application's edit record.
class TEditDialog : public TemplateDialog {
    Q_OBJECT

public:
    TEditDialog(TTerminApp& app, QWidget* parent);

protected:
    bool OnOk() override;

private:
    void TransferToControls();
    void TransferFromControls();

    TTerminApp& app_;
};

class TViewDialog : public TemplateDialog {
    Q_OBJECT

public:
    // `main` is the main dialog, which the setup from here relabels and
    // refreshes; it may be null.
    TViewDialog(TTerminApp& app, Prompter& prompter, TTermineDialog* main, QWidget* parent);

    // Line i shows event i; no line is selected afterwards.
    void FillList();

    // The responses of the buttons, callable without a click.
    void New();
    void Edit();
    void Delete();
    // Button 507: the print dialog, then the report it chose.
    void Print();
    // Tests choose printers and fonts without Qt's dialogs; null for those.
    void SetPrintChoosers(PrintChoosers* choosers) { choosers_ = choosers; }

protected:
    void OnCommand(int id, int notification) override;

private:
    void RunSetupFromHere();

    TTerminApp& app_;
    Prompter& prompter_;
    TTermineDialog* main_;
    PrintChoosers* choosers_ = nullptr;
};

// Edits an event of the open calendar. The event leaves the list while the
// editor runs and goes back to its sorted place afterwards, after OK and
// Cancel alike, first among the events of its day. Returns the editor's result.
int EditTermin(TTerminApp& app, TTermin& event, QWidget* parent);

// The lead days as the editor stores them: more than the most allowed
// becomes that most, "365".
std::string CapLeadDays(const std::string& text);

}  // namespace novek
