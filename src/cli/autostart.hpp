// The login entry of `novek-cli autostart`: an XDG Autostart file that starts
// the installed novek with /E, so that the reminders show once a day.
#pragma once

#include <optional>
#include <string>

#include "command/output_buffer.hpp"

namespace novek {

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
