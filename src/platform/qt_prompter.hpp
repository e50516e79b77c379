// Message boxes: the program's questions and messages shown with Qt.
#pragma once

#include "text/prompter.hpp"

#include <QString>

class QMessageBox;
class QWidget;

namespace novek {

// The text with every path in it made unbreakable, so that a box never wraps
// a line inside one: a path begins with '/' at the start of a word and takes
// in the words after it that hold a '/' (folders with blanks in their names).
QString KeepPathsWhole(const QString& text);

// The width a box needs so that a title bar shows the whole caption, with
// the window's icon and buttons beside it.
int CaptionWidth(const QString& caption);

// The buttons and icon that the flags select: 0 OK, 1 OK and Cancel, 4 Yes
// and No; 16 stop, 32 question, 48 exclamation icon; 0x100 makes the second
// button the default. Returns 1 OK, 2 Cancel, 6 Yes or 7 No. "\r" in the text
// is a line break. A Yes/No box has no Escape answer: Escape and the window's
// close button do nothing there, so the user has to choose.
class QtPrompter : public Prompter {
public:
    // Without a fixed owner, each box is owned by the dialog that raises it:
    // the modal dialog that is open when Ask is called, every dialog of the
    // program being modal. The box is shown over it and transient for it.
    explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    int Ask(const UserMessage& message) override;

    // The window that a box asked for now is owned by, or nullptr.
    QWidget* OwnerNow() const;

    // Gives `box` the text, caption, buttons, icon, default and Escape button
    // of the message, without showing it.
    static void SetUpBox(QMessageBox& box, const UserMessage& message);

private:
    QWidget* owner_;
};

}  // namespace novek
