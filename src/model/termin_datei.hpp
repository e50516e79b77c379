// The calendar document and its file: an 84-byte header, the event list and
// the to-do list. Formats 0 to 5 are read; format 5 is written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/calendar.hpp"
#include "model/collections.hpp"
#include "text/user_message.hpp"

namespace novek {

inline constexpr std::uint16_t kCalendarSignature = 0x3001;
inline constexpr std::int16_t kCurrentFormat = 5;

enum class LoadStatus {
    Ok,
    CannotOpen,   // the file cannot be read
    NotCalendar,  // the first word is not the signature
    NewerFormat,  // a format this version does not read
    Damaged,      // the contents past the header do not hold together
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Ok;
    std::optional<UserMessage> Message;
    // Set for a newer format: the caller's file name becomes the first-run name.
    std::optional<std::string> ReplacementName;
    // Bytes of a sound file behind its lists, which the document does not hold.
    std::uint64_t UnreadBytes = 0;
};

struct SaveResult {
    bool Ok = true;
    int Errno = 0;
    std::optional<UserMessage> Message;
    // After a successful save, what the user is to be told once: the old file
    // was kept under BackupPath, or the file's other hard links keep the old
    // contents.
    std::optional<UserMessage> Notice;
    std::string BackupPath;
};

// The bounds-checked reader of the file's bytes.
class ByteReader;

class TTerminDatei {
public:
    TTerminDatei();
    virtual ~TTerminDatei() = default;

    std::uint16_t Signature = kCalendarSignature;
    std::array<char, 80> Banner{};
    std::int16_t Format = kCurrentFormat;
    TTerminListe Events;
    TToDoListe ToDos;

    bool IsUsable() const { return Signature == kCalendarSignature && Format <= kCurrentFormat; }

    // Fills the empty document from a file. `today` dates the one-time events
    // of format 0, which store no year. On any failure the lists stay empty,
    // the document is unusable and the result carries the message to show.
    // A damaged file leaves Signature at 0. The header is read and checked
    // first, and no more of the file is read than its counts call for.
    LoadResult LoadFile(const std::string& fileName, const TodayDate& today);
    // The same for the bytes of a file already read; `fileName` names it in messages.
    LoadResult LoadBytes(std::string_view data, const std::string& fileName,
                         const TodayDate& today);

    // The document as the bytes of a format-5 file. Sets Banner and Format
    // as a save does.
    std::string Serialize();

    // Replaces the file atomically; on failure the old file stays as it was.
    // When the file was loaded with bytes behind its lists, the first save over
    // it keeps the old file as NAME.bak (or NAME.bak.2 ..., never overwriting
    // an older backup) and says so in the result's Notice.
    SaveResult SaveFile(const std::string& fileName);

    // The file whose unread bytes the next save over it would drop; empty when none.
    const std::string& UnreadTailFile() const { return tailFile_; }

private:
    LoadResult Load(ByteReader& in, const std::string& fileName, const TodayDate& today);

    std::string tailFile_;
    bool hardLinkTold_ = false;
};

// The banner that this program writes into every file it saves.
inline constexpr std::string_view kBannerText = "Terminkalender-Datei von NOVEK fuer Linux, V 4.0";

// The message for a file that cannot be opened: mode 1 for reading, 2 for writing.
UserMessage ShowFileError(const std::string& fileName, int mode);

}  // namespace novek
