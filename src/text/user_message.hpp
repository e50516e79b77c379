// A message for the user, composed by the core and shown by the shell.
#pragma once

#include <string>

namespace novek {

// Message-box flags as the program uses them.
enum MessageFlags : int {
    kMbOk = 0,
    kMbOkCancel = 1,
    kMbYesNo = 4,
    kMbIconStop = 16,
    kMbIconQuestion = 32,
    kMbIconExclamation = 48,
    kMbIconMask = 0xF0,  // the icon bits, without the buttons
    // The second button is the default: for questions whose first answer
    // destroys data, so that Enter keeps it.
    kMbDefButton2 = 0x100,
};

// Text and caption are UTF-8: a message may carry a file name, which keeps
// the bytes of the file system, so the catalogue pieces are converted when the
// message is composed. "\r" stands for a line break, as in the catalogue.
struct UserMessage {
    std::string Text;
    std::string Caption;
    int Flags = kMbOk;
};

}  // namespace novek
