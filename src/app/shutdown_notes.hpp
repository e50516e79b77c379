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

// Where the notes may be kept, in the order they are tried: the data folder,
// the folder of the settings file at `settingsPath`, and the home folder
// under a hidden name, beside a rescue file that went there. A data folder
// that cannot be written (or a notes file replaced by a folder) must not
// swallow what the next start is to tell; empty places and repeats are
// left out.
std::vector<std::string> ShutdownNotesPaths(const std::string& dataDir,
                                            const std::string& settingsPath,
                                            const std::string& homeDir);

// Adds `messages` to the notes that the next start shows, in the first of
// `paths` that takes them; notes of earlier runs that were never shown are
// kept. Replaces the file atomically. Fails only when no place took them.
IoResult AppendShutdownNotes(const std::vector<std::string>& paths,
                             const std::vector<UserMessage>& messages);
// The same with the data folder's notes file as the only place.
IoResult AppendShutdownNotes(const std::string& dataDir, const std::vector<UserMessage>& messages);

// The notes kept so far in all of `paths`, oldest first within each place,
// and the files removed, so that each is shown once. A file that cannot be
// read gives none.
std::vector<UserMessage> TakeShutdownNotes(const std::vector<std::string>& paths);
std::vector<UserMessage> TakeShutdownNotes(const std::string& dataDir);

}  // namespace novek
