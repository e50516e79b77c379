// What an unattended end of a run (a signal, the end of the session) could not
// show: its messages are kept in a file of the data folder and shown once by
// the next start.
#pragma once

#include <string>
#include <vector>

#include "os/io_result.hpp"
#include "text/prompter.hpp"

namespace novek {

// Keeps every message instead of showing it, and answers OK. Stands in for
// the message boxes where nobody may be left to press a button.
class RecordingPrompter : public Prompter {
public:
    int Ask(const UserMessage& message) override {
        Messages.push_back(message);
        return kIdOk;
    }
    std::vector<UserMessage> Messages;
};

// The notes file in `dataDir`.
std::string ShutdownNotesPath(const std::string& dataDir);

// Adds `messages` to the notes that the next start shows; notes of earlier
// runs that were never shown are kept. Replaces the file atomically.
IoResult AppendShutdownNotes(const std::string& dataDir, const std::vector<UserMessage>& messages);

// The notes kept so far, oldest first, and the file removed, so that each is
// shown once. A file that cannot be read gives none.
std::vector<UserMessage> TakeShutdownNotes(const std::string& dataDir);

}  // namespace novek
