// Message boxes: the program's questions and messages shown with Qt.
#pragma once

#include "text/prompter.hpp"

class QMessageBox;
class QWidget;

namespace novek {

// The buttons and icon that the flags select: 0 OK, 1 OK and Cancel, 4 Yes
// and No; 16 stop, 32 question, 48 exclamation icon. Returns 1 OK, 2 Cancel,
// 6 Yes or 7 No. "\r" in the text is a line break.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    int Ask(const UserMessage& message) override;
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // Gives `box` the text, caption, buttons, icon, default and Escape button
    // of the message, without showing it.
    static void SetUpBox(QMessageBox& box, const UserMessage& message);

private:
    QWidget* owner_;
};

}  // namespace novek
