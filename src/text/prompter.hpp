// The question a core function asks the user in the middle of its work. The
// shell answers with a message box; tests script the answers.
#pragma once

#include "text/user_message.hpp"

namespace novek {

// Answers of a message box.
enum Answer : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdYes = 6,
    kIdNo = 7,
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the message with the buttons of its flags and returns the answer.
    virtual int Ask(const UserMessage& message) = 0;
};

}  // namespace novek
