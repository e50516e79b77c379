// The setup dialog: the calendar file, the reminder window, the date format,
// the placement at start, the language, the holiday rule and the rolling
// to-do list. Its validation may switch, create or empty the calendar file.
#pragma once

#include <cstdint>

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"

namespace novek {

class TSetupDialog : public TemplateDialog {
    Q_OBJECT

public:
    // The controls of the template SETUP.
    enum ControlId : int {
        kLeadCombo = 801,  // Vorlauf
        kFileEdit = 802,
        kFileButton = 803,
        kEraseCheck = 804,
        kUsDateCheck = 805,
        kDisplayGroup = 806,
        kStartGroup = 807,
        kCenterRadio = 808,
        kRememberRadio = 809,
        kFileGroup = 810,
        kLanguageList = 811,
        kBackCombo = 812,  // Nachlauf
        kHolidayCheck = 813,
        kSundayCheck = 814,  // 815 .. 820 Monday .. Saturday
        kSaturdayCheck = 820,
        kHolidayGroup = 821,
        kRollingCheck = 822,
        kLeadLabel = 1000,
        kFileLabel = 1001,
        kLanguageLabel = 1002,
        kBackLabel = 1003,
    };
    static constexpr std::uint16_t kLocalizationBlock = 1;

    // Shows the application's settings and changes none of them: what the
    // user changed is collected for TakeChange. Only a validation may save the
    // open calendar under a new name.
    TSetupDialog(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled);

    // Checks the controls and carries out what they ask for (a new, emptied
    // or other calendar file); false keeps the dialog open. The lead and back
    // days it read take effect, even then.
    bool ValidateSetup();

    // What the dialog changed so far; once, after it closed.
    SetupChange TakeChange() { return std::move(change_); }

    // The file name as the edit holds it, as the file system's bytes.
    std::string FileNameText() const;
    void SetFileNameText(const std::string& path);

    // Closes the dialog even in first-run mode, when the program must end.
    void ForceClose();

protected:
    void OnCommand(int id, int notification) override;
    bool OnOk() override;
    bool OnCancel() override;

private:
    void TransferToControls();
    void TransferFromControls();
    // Caps a day count in a combo box and returns its value.
    std::int16_t CapDays(int comboId, int maximum);

    TTerminApp& app_;
    Prompter& prompter_;
    TSetupTransfer record_;
    SetupChange change_;
    bool cancelEnabled_;
    bool forced_ = false;
};

// Runs the setup dialog on the application's settings and returns what it
// changed, for the application to apply. Without Cancel (first-run mode) it
// closes only with a usable calendar open.
SetupChange RunSetup(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled);

// The setup from an open dialog: saves the calendar first, so that the setup
// may switch files, runs it with Cancel, and carries the settings over to a
// new language. Returns whether the language changed; the caller relabels
// and refreshes its dialogs.
bool RunSetupFrom(TTerminApp& app, Prompter& prompter, QWidget* parent);

}  // namespace novek
