// The settings file that stands in for WIN.INI: profile strings read and written
// the way the old platform did, editing the file line by line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/io_result.hpp"

namespace novek {

// How a value travels between the file (UTF-8) and the caller.
enum class ValueEncoding {
    Cp1252,  // the caller holds Windows-1252 bytes; the file holds their UTF-8 form
    Native,  // a path: the file's bytes are handed over as they are, both ways
};

// Reading rules, as the old platform had them:
// - Section and key names match without regard to case (Windows-1252 letters).
// - A line whose first non-blank character is ';' is a comment; elsewhere ';', '#',
//   ',' and '\' are ordinary characters of a value.
// - Blanks (space, tab) around a key and around a value are ignored. A value
//   enclosed in double quotes loses the two quotes and keeps what lies inside.
// - The first section of a name counts, and in it the first line of a key.
// - A line that is neither a section header, a comment nor "key=value" is kept
//   as it is and otherwise ignored.
// - Values are cut at a NUL byte, since the callers hold them as C texts.
// Converting a value to Windows-1252, a byte that is not part of valid UTF-8 is
// taken as a Windows-1252 byte (a line copied from an old WIN.INI reads as it
// did there), and a character that Windows-1252 cannot hold reads as '?'.
class ProfileFile {
public:
    explicit ProfileFile(std::string path);

    // $XDG_CONFIG_HOME/novek/novek.ini, or ~/.config/novek/novek.ini when the
    // variable is unset, empty or not an absolute path. Empty when no home
    // folder can be found.
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }

    // Copies the key's value, or `def` when the key is absent, into `out`: at
    // most size - 1 characters. Returns the count copied. A key with an empty
    // value is present, so it gives the empty text and 0, not the default.
    // `section`, `key` and `def` are Windows-1252. A file that cannot be read
    // reads as an empty one.
    int GetProfileString(std::string_view section, std::string_view key, std::string_view def,
                         std::string& out, std::size_t size,
                         ValueEncoding encoding = ValueEncoding::Cp1252);

    // Creates or replaces the key; a null `value` deletes it. Outside a batch
    // it re-reads the file first, changes only the key's own line and replaces the file atomically,
    // creating its folder when needed. A value that begins or ends with a blank,
    // or is itself in double quotes, is written in double quotes so that it
    // reads back unchanged. Leaves the file as it was and says why when the
    // file cannot be written (CannotWrite), when it exists but cannot be read
    // (CannotOpen), or when the name or the value cannot be stored in a line
    // (NotStorable: CR, LF or NUL in either, '=' or surrounding blanks in a
    // key, ']' in a section name), or when the file would grow past
    // kMaxFileBytes (CannotWrite, EFBIG). The result carries no message: the
    // caller words it.
    IoResult WriteProfileString(std::string_view section, std::string_view key,
                                const std::string* value,
                                ValueEncoding encoding = ValueEncoding::Cp1252);

    // Collects every write up to the matching CommitBatch, which replaces the
    // file once with all of them, so that a run killed in between leaves
    // either every old or every new value. Batches nest; the outermost
    // commits. Reads in between see the collected writes. A write that is
    // refused (a value a line cannot hold, a file that would pass the read
    // limit) is left out and the others still go in.
    void BeginBatch();
    // Ok once the file holds every write of the batch. Else the failure of the
    // replacement (the file keeps every old value), or of reading the file
    // when the batch began (nothing is written), or of the first write that
    // was left out (the others are written).
    IoResult CommitBatch();

    // The largest settings file that is read; a write that would make the file
    // larger is refused. WIN.INI was limited to 64 KB: a file far beyond that is
    // not ours, and reading only part of it would lose the rest on a write.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

private:
    struct Batch {
        std::string Original;   // the file when the batch began
        std::string Bytes;      // with the writes so far
        IoResult Loaded;        // reading the file when the batch began
        IoResult FirstRefused;  // the first write that was left out
    };

    // The file's bytes; a missing file is empty. Fails when it exists but
    // cannot be read, or is too big to be ours (EFBIG).
    IoResult Load(std::string& bytes) const;
    IoResult Refuse(IoResult failure);
    IoResult Store(const std::string& bytes);

    std::string path_;
    std::optional<std::string> cache_;  // the file as last read or written
    std::optional<Batch> batch_;
    int batchDepth_ = 0;
};

}  // namespace novek
