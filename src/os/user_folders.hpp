// Where Novek keeps its files for the user: the settings, the first calendar
// and the single-instance lock, by the XDG base directory rules.
#pragma once

#include <string>
#include <string_view>

namespace novek {

enum class UserFolderKind {
    Config,           // $XDG_CONFIG_HOME/novek, or ~/.config/novek
    Autostart,        // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart
    Data,             // $XDG_DATA_HOME/novek, or ~/.local/share/novek
    Runtime,          // $XDG_RUNTIME_DIR itself; empty when it is not set
    RuntimeFallback,  // $TMPDIR/novek-UID (or /tmp/novek-UID), for want of a runtime folder
    Cache,            // $XDG_CACHE_HOME/novek, or ~/.cache/novek
    Home,             // the home folder itself
    State,            // $XDG_STATE_HOME/novek, or ~/.local/state/novek
};

// Novek's folder of `kind`; it is not created. An XDG variable counts only
// when it holds an absolute path; otherwise the folder lies in the home folder
// ($HOME, or the password database's entry when HOME is unset or empty).
// Empty when no home folder can be found. The runtime fallback names $TMPDIR
// with its links resolved, as the temporary folder of Qt does.
std::string UserFolder(UserFolderKind kind);

// `path` as an absolute path: a relative one is taken from the current
// folder. "." and doubled slashes are dropped; ".." and links stay as they
// are, since a link's target decides where ".." leads. Empty stays empty; a
// relative path stays as it is when the current folder cannot be found.
std::string AbsolutePath(std::string_view path);

}  // namespace novek
