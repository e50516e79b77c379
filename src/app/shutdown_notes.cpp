#include "app/shutdown_notes.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "os/atomic_file.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// One note a line: the flags, a tab, the caption, a tab, the text; a
// backslash, a tab and the line ends inside them are escaped. A file name in a
// text may hold any byte but the zero, so nothing else may end a note.
constexpr std::size_t kMaxNotesBytes = 256 * 1024;
constexpr std::size_t kMaxNotes = 32;

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

}  // namespace

std::string ShutdownNotesPath(const std::string& dataDir) {
    return dataDir + "/shutdown-notes.txt";
}

std::vector<std::string> ShutdownNotesPaths(const std::string& dataDir,
                                            const std::string& settingsPath,
                                            const std::string& homeDir) {
    std::vector<std::string> paths;
    const auto add = [&paths](std::string path) {
        if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) {
            paths.push_back(std::move(path));
        }
    };
    if (!dataDir.empty()) {
        add(ShutdownNotesPath(dataDir));
    }
    if (const auto slash = settingsPath.rfind('/'); slash != std::string::npos && slash > 0) {
        add(settingsPath.substr(0, slash) + "/shutdown-notes.txt");
    }
    if (!homeDir.empty()) {
        add(homeDir + (homeDir.back() == '/' ? "" : "/") + ".novek-shutdown-notes.txt");
    }
    return paths;
}

IoResult AppendShutdownNotes(const std::vector<std::string>& paths,
                             const std::vector<UserMessage>& messages) {
    if (messages.empty()) {
        return {};
    }
    std::string added;
    for (const UserMessage& m : messages) {
        added +=
            std::to_string(m.Flags) + '\t' + Escaped(m.Caption) + '\t' + Escaped(m.Text) + '\n';
    }
    IoResult result = IoResult::Failed(IoStatus::CannotWrite, ENOENT);
    for (const std::string& path : paths) {
        std::error_code ignored;  // a folder that cannot be made fails the write
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::string bytes;
        if (!ReadWholeFile(path, kMaxNotesBytes, bytes).Ok()) {
            bytes.clear();
        }
        result = WriteFileAtomically(path, bytes + added);
        if (result.Ok()) {
            return result;
        }
    }
    return result;
}

IoResult AppendShutdownNotes(const std::string& dataDir, const std::vector<UserMessage>& messages) {
    if (dataDir.empty()) {
        return messages.empty() ? IoResult{} : IoResult::Failed(IoStatus::CannotWrite, ENOENT);
    }
    return AppendShutdownNotes(std::vector<std::string>{ShutdownNotesPath(dataDir)}, messages);
}

std::vector<UserMessage> TakeShutdownNotes(const std::vector<std::string>& paths) {
    std::vector<UserMessage> notes;
    for (const std::string& path : paths) {
        std::string bytes;
        if (notes.size() >= kMaxNotes || !ReadWholeFile(path, kMaxNotesBytes, bytes).Ok()) {
            continue;
        }
        ::unlink(path.c_str());
        std::size_t start = 0;
        while (start < bytes.size() && notes.size() < kMaxNotes) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) {
                end = bytes.size();
            }
            const std::string_view line(bytes.data() + start, end - start);
            start = end + 1;
            const std::size_t tab1 = line.find('\t');
            const std::size_t tab2 =
                tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string_view::npos) {
                continue;  // not a note of ours
            }
            notes.push_back(UserMessage{Unescaped(line.substr(tab2 + 1)),
                                        Unescaped(line.substr(tab1 + 1, tab2 - tab1 - 1)),
                                        StrToNum(line.substr(0, tab1))});
        }
    }
    return notes;
}

std::vector<UserMessage> TakeShutdownNotes(const std::string& dataDir) {
    if (dataDir.empty()) {
        return {};
    }
    return TakeShutdownNotes(std::vector<std::string>{ShutdownNotesPath(dataDir)});
}

}  // namespace novek
