#include "app/edit_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "os/user_folders.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

std::string PathDigest(const std::string& path) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only to help a person find the file; the digest tells files apart.
    for (char& c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) {
            c = '_';
        }
    }
    return name.size() > 64 ? name.substr(0, 64) : name;
}

// The event's stored fields as hex, so a line holds any bytes.
void PutEvent(std::string& out, const TTermin& t) {
    static const char* hex = "0123456789abcdef";
    const auto put = [&](std::string_view bytes) {
        for (unsigned char c : bytes) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        out += ' ';
    };
    put(t.Description.Text());
    out += std::to_string(t.DayIndex) + ' ' + std::to_string(t.MonthIndex) + ' ';
    put(t.YearText.Text());
    put(t.DurationText.Text());
    put(t.LeadDaysText.Text());
    out += std::to_string(t.Holiday);
}

bool Unhex(std::string_view h, std::string& out) {
    out.clear();
    if (h.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < h.size(); i += 2) {
        int v = 0;
        for (char c : h.substr(i, 2)) {
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v += c - '0';
            } else if (c >= 'a' && c <= 'f') {
                v += c - 'a' + 10;
            } else {
                return false;
            }
        }
        out += static_cast<char>(v);
    }
    return true;
}

bool Number(std::string_view s, int lo, int hi, std::int16_t& out) {
    const std::optional<int> v = ParseDecimal(s, lo, hi);
    if (v) {
        out = static_cast<std::int16_t>(*v);
    }
    return v.has_value();
}

template <std::size_t N>
bool SetField(TextField<N>& field, std::string_view hex) {
    std::string bytes;
    if (!Unhex(hex, bytes) || bytes.size() > TextField<N>::MaxLength) {
        return false;
    }
    field.Bytes.fill('\0');
    field.Set(bytes);
    return true;
}

bool ReadEvent(const std::vector<std::string_view>& w, std::size_t at, TTermin& t) {
    return SetField(t.Description, w[at]) && Number(w[at + 1], 0, 30, t.DayIndex) &&
           Number(w[at + 2], 0, 11, t.MonthIndex) && SetField(t.YearText, w[at + 3]) &&
           SetField(t.DurationText, w[at + 4]) && SetField(t.LeadDaysText, w[at + 5]) &&
           Number(w[at + 6], 0, 65535, t.Holiday);
}

}  // namespace

std::string CalendarStateBase(const std::string& absolutePath) {
    const std::string folder = UserFolder(UserFolderKind::State);
    if (folder.empty()) {
        return {};
    }
    return folder + "/sync-" + BaseName(absolutePath) + "-" + PathDigest(absolutePath);
}

std::string JournalLine(const TTermin& before, const TTermin& after) {
    std::string line = "edit ";
    PutEvent(line, before);
    line += ' ';
    PutEvent(line, after);
    line += '\n';
    return line;
}

std::vector<JournalEdit> ParseEditJournal(std::string_view text) {
    std::vector<JournalEdit> edits;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        if (nl == std::string_view::npos) {
            break;  // cut short
        }
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        std::vector<std::string_view> words;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ' ') {
                words.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        }
        JournalEdit e;
        if (words.size() == 15 && words[0] == "edit" && ReadEvent(words, 1, e.Before) &&
            ReadEvent(words, 8, e.After)) {
            edits.push_back(e);
        }
    }
    return edits;
}

void EditJournal::EventChanged(const TTermin& before, const TTermin& after) {
    const std::string calendar = calendar_ ? calendar_() : std::string();
    const std::string path = calendar.empty() ? calendar : EditJournalPath(calendar);
    if (path.empty()) {
        return;
    }
    // Only for a calendar that syncs: its folder of sync files is there.
    const auto slash = path.rfind('/');
    struct stat st {};
    if (slash == std::string::npos || ::stat(path.substr(0, slash).c_str(), &st) != 0) {
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;  // without the note the sync falls back on its careful match
    }
    const std::string line = JournalLine(before, after);
    const ssize_t written = ::write(fd, line.data(), line.size());
    static_cast<void>(written);
    ::close(fd);
}

}  // namespace novek
