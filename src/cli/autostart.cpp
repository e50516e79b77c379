/*
 * Writes, removes or reports a desktop file that starts a program at login. RunLoginEntry does the
 * work for both kinds of entry, and a LoginEntryKind supplies the names and texts that differ.
 * LoginEntryText puts a marker line into each entry and IsOurs looks for it later, which is how an
 * entry of the user's is told from one written here. An existing entry is examined before anything
 * is changed, and a new one is written only once the program is found and its path fits.
 */
#include "cli/autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "os/atomic_file.hpp"
#include "os/user_folders.hpp"
#include "text/catalogue.hpp"

namespace novek {

namespace {

// The line that marks an entry as written by this command; `off` removes
// nothing without it, so a user's own entry of the same name stays.
constexpr std::string_view kMarker = "X-Novek-Autostart=novek-cli";
// Limit for reading an existing entry; when the read fails, the entry is treated as not ours.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// One argument of an Exec line: quoted where the desktop entry rules reserve
// a character, with the quoting escapes, then the string escape for "\" and
// the field-code escape for "%".
std::string ExecArgument(const std::string& arg) {
    // The two passes must keep this order, quoting first and the value escapes second. For /a$b
    // the first gives "/a\$b" in quotes and the second doubles the backslash, "/a\\$b". A
    // backslash in the path ends up as four.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = arg.find_first_of(reserved) != std::string::npos;
    std::string quoted;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
        }
        quoted += c;
    }
    if (quote) {
        quoted = '"' + quoted + '"';
    }
    std::string value;
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

// The marker must fill a whole line: a trailing space, a carriage return or a leading # makes the
// entry foreign. The last line counts without a newline too, since `end` then becomes the size of
// the text and the next `pos` lies beyond it, which ends the loop.
bool IsOurs(const std::string& text) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (std::string_view(text).substr(pos, end - pos) == kMarker) {
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// Creates the folders of `path` that are missing, private to the user as the
// XDG rules ask of the configuration folder.
int MakeParents(const std::string& path) {
    // The search starts at 1 to pass over the root slash, and the part after the last slash is
    // never created. For /home/u/.config/autostart/novek.desktop the calls are for /home, /home/u,
    // /home/u/.config and /home/u/.config/autostart; those that exist answer EEXIST and are passed
    // over.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

// The arguments start with a space because LoginEntryText appends them directly to the program's
// path.
const LoginEntryKind kNovekLoginEntry = {
    "novek.desktop",
    "novek",
    " /E",
    "Novek",
    "Shows the due birthdays, dates and to-dos at the first login of each day",
    "Zeigt bei der ersten Anmeldung des Tages die anstehenden Termine",
    "autostart",
    "/E at login",
};

const LoginEntryKind kNotifyLoginEntry = {
    "novek-notify.desktop",
    "novek-notify",
    "",
    "Novek notifications",
    "Shows the due birthdays and dates as notifications, each day, while the session runs",
    "Zeigt die anstehenden Termine jeden Tag als Benachrichtigung, solange die Sitzung läuft",
    "notify",
    "at login, for the notifications through the day",
};

// An empty folder is passed on as an empty path, not as "/novek.desktop"; RunLoginEntry tests for
// that.
std::string LoginEntryPath(const LoginEntryKind& kind) {
    const std::string folder = UserFolder(UserFolderKind::Autostart);
    return folder.empty() ? folder : folder + "/" + std::string(kind.FileName);
}

// readlink adds no terminating null and cuts a long path without an error, so a result that fills
// the buffer is taken as cut off and gives an empty string. For /usr/bin/novek-cli the part up to
// and including the last slash is kept, giving /usr/bin/novek. Whether that program exists is
// tested later, in RunLoginEntry.
std::string ProgramBesideThisProgram(std::string_view program) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) {
        return {};
    }
    self.resize(static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + std::string(program);
}

std::optional<std::string> LoginEntryText(const LoginEntryKind& kind,
                                          const std::string& programPath) {
    // The char has to be unsigned: where char is signed, the bytes of a UTF-8 letter would be
    // negative, fall below 0x20 and make the path of a folder such as Büro unusable. A newline let
    // through would start a new line of the entry.
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
    }
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + std::string(kind.Name) + "\n";
    text += "Comment=" + std::string(kind.Comment) + "\n";
    text += "Comment[de]=" + std::string(kind.CommentDe) + "\n";
    // Only the path goes through ExecArgument. The arguments stay outside its quotes, or the
    // program and /E would become one word.
    text += "Exec=" + ExecArgument(programPath) + std::string(kind.Arguments) + "\n";
    text +=
        "Icon=novek\n"
        "Terminal=false\n";
    text += kMarker;
    text += '\n';
    return text;
}

std::string AutostartEntryPath() {
    return LoginEntryPath(kNovekLoginEntry);
}

std::string NovekBesideThisProgram() {
    return ProgramBesideThisProgram(kNovekLoginEntry.Program);
}

std::optional<std::string> AutostartEntry(const std::string& novekPath) {
    return LoginEntryText(kNovekLoginEntry, novekPath);
}

int RunAutostart(const std::string& action, const std::string& entryPath,
                 const std::string& novekPath, OutputBuffer& out, OutputBuffer& err) {
    return RunLoginEntry(kNovekLoginEntry, action, entryPath, novekPath, out, err);
}

int RunLoginEntry(const LoginEntryKind& kind, const std::string& action,
                  const std::string& entryPath, const std::string& novekPath, OutputBuffer& out,
                  OutputBuffer& err) {
    const std::string program(kind.Program);
    if (entryPath.empty()) {
        err << "novek-cli: no home folder, so no autostart folder\n";
        return 1;
    }
    // lstat looks at a link itself, so a link whose target is gone still counts as an existing
    // entry and is not replaced.
    struct stat st {};
    const bool exists = ::lstat(entryPath.c_str(), &st) == 0;
    std::optional<std::string> current;
    std::string bytes;
    // An entry that cannot be read counts as someone else's and is left alone.
    if (exists && ReadWholeFile(entryPath, kMaxEntryBytes, bytes).Ok()) {
        current = std::move(bytes);
    }
    const bool ours = current && IsOurs(*current);

    // Answered ahead of the ownership test, so that a foreign entry is reported with status 0
    // instead of being refused.
    if (action == "status") {
        if (!exists) {
            out << "off: no autostart entry " << entryPath << '\n';
        } else if (ours) {
            out << "on: " << entryPath << '\n';
        } else {
            out << "off: " << entryPath << " exists but was not written by novek-cli\n";
        }
        return 0;
    }
    // From here on an existing entry is known to be ours, which both the removal and the
    // overwriting below depend on.
    if (exists && !ours) {
        err << "novek-cli: " << entryPath << " was not written by novek-cli " << kind.Command
            << "; it stays as it is\n";
        return 1;
    }
    if (action == "off") {
        if (!exists) {
            out << "off: there was no autostart entry\n";
            return 0;
        }
        if (::unlink(entryPath.c_str()) != 0) {
            err << "novek-cli: cannot remove " << entryPath << ": " << std::strerror(errno) << '\n';
            return 1;
        }
        out << "off: removed " << entryPath << '\n';
        return 0;
    }

    // Every action other than status and off gets here and is treated as on. The program is tested
    // before anything is written, so that no entry is left that starts nothing.
    if (novekPath.empty() || ::access(novekPath.c_str(), X_OK) != 0) {
        err << "novek-cli: there is no " << program << " beside novek-cli"
            << (novekPath.empty() ? std::string() : " (" + novekPath + ")") << "; " << kind.Command
            << " needs an installed " << program << "\n";
        return 1;
    }
    const std::optional<std::string> entry = LoginEntryText(kind, novekPath);
    if (!entry) {
        err << "novek-cli: the path of " << program
            << " holds a control character and cannot go into an "
               "autostart entry\n";
        return 1;
    }
    // The folders come first, since the file cannot be created in a folder that does not exist.
    // MakeParents returns an errno value, which strerror words.
    if (const int rc = MakeParents(entryPath); rc != 0) {
        err << "novek-cli: cannot write " << entryPath << ": " << std::strerror(rc) << '\n';
        return 1;
    }
    // By the status, not the errno: a failure without one is a failure too.
    if (const IoResult written = WriteFileAtomically(entryPath, *entry); !written.Ok()) {
        err << "novek-cli: cannot write " << entryPath << ": "
            << WriteFailureReason(written, kEnglish) << '\n';
        return 1;
    }
    out << "on: " << entryPath << " starts " << novekPath << ' ' << kind.Purpose << '\n';
    return 0;
}

}  // namespace novek
