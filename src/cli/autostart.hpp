// The login entries of `novek-cli autostart` and `novek-cli notify`: XDG
// Autostart files that start the installed novek with /E, so that the
// reminders show once a day, or novek-notify, which shows them as desktop
// notifications for as long as the session runs. Both may be on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command/output_buffer.hpp"

namespace novek {

// What one login entry starts.
struct LoginEntryKind {
    std::string_view FileName;   // in the autostart folder
    std::string_view Program;    // beside novek-cli
    std::string_view Arguments;  // after the program, already quoted
    std::string_view Name;
    std::string_view Comment;
    std::string_view CommentDe;
    std::string_view Command;  // of novek-cli, for its messages
    std::string_view Purpose;  // what `on` says the entry does
};
extern const LoginEntryKind kNovekLoginEntry;
extern const LoginEntryKind kNotifyLoginEntry;

// $XDG_CONFIG_HOME/autostart/FILE (else ~/.config/autostart/...); empty when
// there is no home folder.
std::string LoginEntryPath(const LoginEntryKind& kind);
// The program of `kind` beside the running program, by its absolute path.
std::string ProgramBesideThisProgram(std::string_view program);
// The entry's text for the program at `programPath`; nullopt for a path that
// a desktop entry cannot hold (a control character).
std::optional<std::string> LoginEntryText(const LoginEntryKind& kind,
                                          const std::string& programPath);
// `action` is on, off or status. Writes or removes only `entryPath`, and
// removes or replaces only an entry that novek-cli wrote. Returns the exit
// status: 0 done, 1 the entry cannot be written or is not ours.
int RunLoginEntry(const LoginEntryKind& kind, const std::string& action,
                  const std::string& entryPath, const std::string& programPath, OutputBuffer& out,
                  OutputBuffer& err);

// $XDG_CONFIG_HOME/autostart/novek.desktop (else ~/.config/autostart/...);
// empty when there is no home folder.
std::string AutostartEntryPath();

// The `novek` beside the running program, by its absolute path.
std::string NovekBesideThisProgram();

// The entry's text for a `novek` at `novekPath`; nullopt for a path that a
// desktop entry cannot hold (a control character).
std::optional<std::string> AutostartEntry(const std::string& novekPath);

// `action` is on, off or status. Writes or removes only `entryPath`, and
// removes or replaces only an entry that this command wrote. Returns the exit
// status: 0 done, 1 the entry cannot be written or is not ours.
int RunAutostart(const std::string& action, const std::string& entryPath,
                 const std::string& novekPath, OutputBuffer& out, OutputBuffer& err);

}  // namespace novek
