// The to-do entry dialog: one line of text to add, change or mark done, and
// the two ways the main dialog opens it (a new entry, a double-clicked line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/terminapp.hpp"
#include "model/collections.hpp"
#include "platform/template_dialog.hpp"

class QWidget;

namespace novek {

// Longest to-do text the dialog takes: the transfer buffer holds 80
// characters and its terminator.
inline constexpr std::size_t kToDoTextMax = 80;

class TToDoDialog : public TemplateDialog {
    Q_OBJECT

public:
    // Button "E&rledigt", and the dialog's result besides OK (1) and Cancel (2).
    static constexpr int kIdDone = 550;
    static constexpr int kIdEntry = 551;      // the edit
    static constexpr int kEntryLabel = 1000;  // "&Eintrag:"
    static constexpr std::uint16_t kLocalizationBlock = 9;

    // Shows `buffer` in the edit; only OK writes the edit back into it.
    TToDoDialog(std::string& buffer, std::int16_t language, QWidget* parent);

protected:
    void OnCommand(int id, int notification) override;
    bool OnOk() override;

private:
    std::string& buffer_;
};

// Button "To&Do...": asks for a new entry and adds it unless it is empty or
// already there. Returns the dialog's buffer after it closed: empty, or what
// OK took from the edit.
std::string NewToDo(TTerminApp& app, QWidget* parent);

// A double-click on line `selectedLine` (-1 for none) of the to-do list, which
// shows `lineText`: edits or completes that entry. Lines at or past the
// number of entries (the placeholder of an empty list) are not entries.
// Returns the dialog's buffer after it closed (the entry's text unless OK
// changed it), or nothing when no dialog ran.
std::string EditToDo(TTerminApp& app, QWidget* parent, int selectedLine,
                     const std::string& lineText);

}  // namespace novek
