/*
 * Turns a SyncState into bytes and back, and keeps the state file and the conflict log on disk.
 * Put and Reader are the two halves of one framing of tagged fields; EventValue and ParseEvent
 * pack an event into the value of a single field. The order of the fields carries meaning: "item"
 * opens a record that the fields after it fill, "pending" comes before "pendingnew", and "end"
 * proves that the bytes are whole. Intents use the same framing, with "done" to close each entry.
 */
#include "ical/sync/sync_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "app/edit_journal.hpp"
#include "os/atomic_file.hpp"
#include "os/user_folders.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// ParseSyncState compares the whole line, newline included, so a change here makes it refuse the
// state files already on disk.
constexpr std::string_view kMagic = "NOVEK-SYNC 1\n";
// 1 GiB: the limit for reading the file, and the value past which Reader takes no more digits of a
// length.
constexpr std::size_t kMaxStateBytes = std::size_t{1} << 30;

std::string StateBase(const std::string& absolutePath) {
    return CalendarStateBase(absolutePath);
}

// Each value is written as "tag length\n" and its bytes and "\n", so any
// bytes survive.
void Put(std::string& out, std::string_view tag, std::string_view value) {
    // Put(out, "uid", "ab") adds "uid 2\nab\n"; an empty value keeps both newlines. A tag must
    // hold no space or newline, because Reader ends it at the first space.
    out += tag;
    out += ' ';
    out += std::to_string(value.size());
    out += '\n';
    out += value;
    out += '\n';
}

// Hands out views into the bytes it was given, so these must outlive both the reader and the tags
// and values taken from it. A failed Next leaves rest_ as it was, which lets AtEnd tell a clean
// end from damage.
class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    bool AtEnd() const { return rest_.empty(); }
    bool Next(std::string_view& tag, std::string_view& value) {
        const auto space = rest_.find(' ');
        const auto nl = rest_.find('\n');
        // A space found only after the newline belongs to a later line, so this header has no
        // length.
        if (space == std::string_view::npos || nl == std::string_view::npos || nl < space) {
            return false;
        }
        tag = rest_.substr(0, space);
        std::size_t len = 0;
        for (char c : rest_.substr(space + 1, nl - space - 1)) {
            // The limit is tested before the next digit is added, so a long run of digits cannot
            // wrap a 64-bit length.
            if (c < '0' || c > '9' || len > kMaxStateBytes) {
                return false;
            }
            len = len * 10 + static_cast<std::size_t>(c - '0');
        }
        // The value needs len + 1 bytes, its closing newline included. For "uid 2\nab\n" nl is 5
        // and the size 9, so 3 bytes are left and 3 are needed; the prefix then removed is 5 + 2 +
        // 2 = 9.
        if (nl + 1 > rest_.size() || rest_.size() - nl - 1 < len + 1 ||
            rest_[nl + 1 + len] != '\n') {
            return false;
        }
        value = rest_.substr(nl + 1, len);
        rest_.remove_prefix(nl + 2 + len);
        return true;
    }

private:
    std::string_view rest_;
};

// Seven parts with a NUL between them, in the order that ParseEvent indexes them. A NUL inside one
// of the texts would make an eighth part, and the value would not read back.
std::string EventValue(const TTermin& t) {
    std::string v(t.Description.Text());
    v += '\0';
    v += std::to_string(t.DayIndex) + '\0' + std::to_string(t.MonthIndex) + '\0';
    v += t.YearText.Text();
    v += '\0';
    v += t.DurationText.Text();
    v += '\0';
    v += t.LeadDaysText.Text();
    v += '\0';
    v += std::to_string(t.Holiday);
    return v;
}

// Writes `out` only on success. The caller chooses the range, as the cast to 16 bits does not
// check it.
bool SmallInt(std::string_view s, int lo, int hi, std::int16_t& out) {
    const std::optional<int> v = ParseDecimal(s, lo, hi);
    if (v) {
        out = static_cast<std::int16_t>(*v);
    }
    return v.has_value();
}

std::optional<TTermin> ParseEvent(std::string_view v) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto z = v.find('\0');
        // Without a further NUL, z is npos and substr takes all that is left, so the last part is
        // stored before the loop ends. An empty value gives one empty part and is refused below.
        parts.push_back(v.substr(0, z));
        if (z == std::string_view::npos) {
            break;
        }
        v.remove_prefix(z + 1);
    }
    TTermin t(0);
    // The count is tested first because the other tests index into parts. The lengths are tested
    // before any Set, so a text too long for its field refuses the event.
    if (parts.size() != 7 || parts[0].size() > decltype(t.Description)::MaxLength ||
        parts[3].size() > decltype(t.YearText)::MaxLength ||
        parts[4].size() > decltype(t.DurationText)::MaxLength ||
        parts[5].size() > decltype(t.LeadDaysText)::MaxLength ||
        !SmallInt(parts[1], 0, 30, t.DayIndex) || !SmallInt(parts[2], 0, 11, t.MonthIndex) ||
        !SmallInt(parts[6], 0, 65535, t.Holiday)) {
        return std::nullopt;
    }
    // Each buffer is zeroed before its text is set, so the bytes that Set does not write are zero.
    t.Description.Bytes.fill('\0');
    t.Description.Set(parts[0]);
    t.YearText.Bytes.fill('\0');
    t.YearText.Set(parts[3]);
    t.DurationText.Bytes.fill('\0');
    t.DurationText.Set(parts[4]);
    t.LeadDaysText.Bytes.fill('\0');
    t.LeadDaysText.Set(parts[5]);
    return t;
}

}  // namespace

std::string SyncStatePath(const std::string& absolutePath) {
    const std::string base = StateBase(absolutePath);
    // An empty base stays empty: with the suffix added it would become ".state", a file in the
    // current folder.
    return base.empty() ? base : base + ".state";
}

std::string ConflictLogPath(const std::string& absolutePath) {
    const std::string base = StateBase(absolutePath);
    return base.empty() ? base : base + ".conflicts";
}

std::string SerializeSyncState(const SyncState& state) {
    std::string out(kMagic);
    Put(out, "calendar", state.Calendar);
    Put(out, "target", state.Target);
    Put(out, "token", state.Token);
    for (const SyncRecord& r : state.Items) {
        Put(out, "item", r.Href);
        Put(out, "etag", r.Etag);
        Put(out, "uid", r.Uid);
        // A record is written with either an event or a reason, never both.
        if (r.Event) {
            Put(out, "event", EventValue(*r.Event));
        } else {
            Put(out, "serveronly", r.ServerOnlyWhy);
        }
        if (r.Pending) {
            // An empty value and a damaged event both read back as no event, so "pendingnew" says
            // which was meant: "1" for an item that had no event before.
            Put(out, "pending", r.Before ? EventValue(*r.Before) : "");
            Put(out, "pendingnew", r.Before ? "0" : "1");
        }
        Put(out, "text", r.ServerText);
    }
    for (const TTermin& t : state.PendingDeletes) {
        Put(out, "deleted", EventValue(t));
    }
    Put(out, "end", "");
    return out;
}

bool ParseSyncState(std::string_view bytes, SyncState& state, std::string& error) {
    // Cleared at the start and filled as the fields arrive, so after a failure it holds whatever
    // was read up to there.
    state = SyncState{};
    if (!bytes.starts_with(kMagic)) {
        error = "not a sync state of this version";
        return false;
    }
    Reader in(bytes.substr(kMagic.size()));
    std::string_view tag;
    std::string_view value;
    bool ended = false;
    SyncRecord* current = nullptr;
    while (!ended && in.Next(tag, value)) {
        if (tag == "calendar") {
            state.Calendar = value;
        } else if (tag == "target") {
            state.Target = value;
        } else if (tag == "token") {
            state.Token = value;
        } else if (tag == "item") {
            state.Items.emplace_back();
            // Taken anew for each item, because emplace_back may move the records and leave the
            // old pointer dangling.
            current = &state.Items.back();
            current->Href = value;
        } else if (tag == "end") {
            ended = true;
        } else if (tag == "deleted") {
            auto t = ParseEvent(value);
            if (!t) {
                error = "damaged (an event that does not read)";
                return false;
            }
            state.PendingDeletes.push_back(*t);
        } else if (current == nullptr) {
            // Until the first item is open, a tag not handled above is an error, even an unknown
            // one.
            error = "damaged (a field outside an item)";
            return false;
        } else if (tag == "etag") {
            current->Etag = value;
        } else if (tag == "uid") {
            current->Uid = value;
        } else if (tag == "text") {
            current->ServerText = value;
        } else if (tag == "serveronly") {
            current->ServerOnlyWhy = value;
        } else if (tag == "pending") {
            current->Pending = true;
            // An event that does not read is no error yet; the "pendingnew" that follows decides
            // whether one was expected.
            current->Before = ParseEvent(value);
        } else if (tag == "pendingnew") {
            if (value == "1") {
                current->Before.reset();
            } else if (!current->Before) {
                error = "damaged (an event that does not read)";
                return false;
            }
        } else if (tag == "event") {
            current->Event = ParseEvent(value);
            if (!current->Event) {
                error = "damaged (an event that does not read)";
                return false;
            }
        }
        // Other tags come from a later version and are passed over.
    }
    // The loop also stops at a field that is cut short, so only "end" shows success. Bytes after
    // "end" are refused too.
    if (!ended || !in.AtEnd()) {
        error = "damaged (it ends early)";
        return false;
    }
    return true;
}

bool LoadSyncState(const std::string& path, SyncState& state, std::string& error) {
    std::string bytes;
    const IoResult read = ReadWholeFile(path, kMaxStateBytes, bytes);
    if (!read.Ok()) {
        if (read.Errno == ENOENT) {
            // No file yet is the normal case before the first sync, so it counts as success.
            state = SyncState{};
            return true;
        }
        error = "cannot read " + path;
        return false;
    }
    if (!ParseSyncState(bytes, state, error)) {
        // The parser's messages are worded to follow "PATH is ".
        error = path + " is " + error;
        return false;
    }
    return true;
}

void SaveSyncStateFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) {
        // Each missing folder on the way, private.
        for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= slash;
             at = path.find('/', at + 1)) {
            ::mkdir(path.substr(0, at).c_str(), 0700);
        }
    }
}

IoResult SaveSyncState(const std::string& path, const SyncState& state) {
    SaveSyncStateFolder(path);
    // Takes group and other permissions from whatever the write creates. The mask belongs to the
    // whole process, so it is put back before the result is returned.
    const mode_t old = ::umask(077);
    IoResult r = WriteFileAtomically(path, SerializeSyncState(state));
    ::umask(old);
    return r;
}

std::string IntentPath(const std::string& statePath) {
    return statePath + ".intent";
}

// Has no header and closes itself with "done", so several entries can stand one after the other in
// one file.
std::string SerializeIntent(const SyncRecord& planned) {
    std::string out;
    Put(out, "item", planned.Href);
    Put(out, "uid", planned.Uid);
    if (planned.Event) {
        Put(out, "event", EventValue(*planned.Event));
    }
    Put(out, "done", "");
    return out;
}

std::vector<SyncRecord> ParseIntents(std::string_view bytes) {
    std::vector<SyncRecord> out;
    Reader in(bytes);
    std::string_view tag;
    std::string_view value;
    SyncRecord current;
    while (in.Next(tag, value)) {
        if (tag == "item") {
            // Starts from an empty record, so the event of an entry without its "done" cannot end
            // up in the next one.
            current = SyncRecord{};
            current.Href = value;
        } else if (tag == "uid") {
            current.Uid = value;
        } else if (tag == "event") {
            current.Event = ParseEvent(value);
        } else if (tag == "done" && current.Event) {
            out.push_back(current);
        }
    }
    return out;
}

// Changes only the state in memory; the caller has to save it for the next load to see nothing
// pending. Event stays as it is.
void SettleSyncState(SyncState& state) {
    for (SyncRecord& r : state.Items) {
        r.Pending = false;
        r.Before.reset();
    }
    state.PendingDeletes.clear();
}

bool AppendConflictLog(const std::string& path, const std::string& text) {
    SaveSyncStateFolder(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, text);
    // Syncs even after a failed write, so that the part that did arrive reaches the disk; `ok`
    // still remembers the failure. The close below likewise stands before `ok`, so it runs in
    // either case.
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

}  // namespace novek
