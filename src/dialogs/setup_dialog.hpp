// The setup dialog: the calendar file, the reminder window, the date format,
// the placement at start, the language, the holiday rule and the rolling
// to-do list. Its validation may switch, create or empty the calendar file.
#pragma once

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"

namespace novek {

class TSetupDialog : public TemplateDialog {
    Q_OBJECT

public:
    TSetupDialog(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled);

    // Checks the controls and applies what they ask for; false keeps the
    // dialog open. Lead and back days take effect at once, even then.
    bool ValidateSetup();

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
    bool cancelEnabled_;
    bool forced_ = false;
};

// Runs the setup dialog on the application's settings; returns 1 for OK or 2
// for Cancel. Without Cancel (first-run mode) it closes only with a usable
// calendar open.
int RunSetup(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled);

// The setup from an open dialog: saves the calendar first, so that the setup
// may switch files, runs it with Cancel, and carries the settings over to a
// new language. Returns whether the language changed; the caller relabels
// and refreshes its dialogs.
bool RunSetupFrom(TTerminApp& app, Prompter& prompter, QWidget* parent);

}  // namespace novek
