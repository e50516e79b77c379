// The calendar document and its file: a header, the event list and the to-do
// list (laid out in kal_format.hpp). Formats 0 to 5 are read; format 5 is written.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/calendar.hpp"
#include "model/collections.hpp"
#include "model/kal_format.hpp"
#include "os/io_result.hpp"

namespace novek {

inline constexpr std::uint16_t kCalendarSignature = kal::kSignature;
inline constexpr std::int16_t kCurrentFormat = kal::kWrittenFormat;

// The bounds-checked reader of the file's bytes.
class ByteReader;

// Whether a document keeps an event read from its file.
using KeepEvent = std::function<bool(const TTermin&)>;

class TTerminDatei {
public:
    TTerminDatei();

    std::uint16_t Signature = kCalendarSignature;
    std::array<char, kal::kBannerSize> Banner{};
    std::int16_t Format = kCurrentFormat;
    TTerminListe Events;
    TToDoListe ToDos;

    bool IsUsable() const { return Signature == kCalendarSignature && Format <= kCurrentFormat; }

    // Fills the empty document from a file. `today` dates the one-time events
    // of format 0, which store no year; `language` is that of the events'
    // yearly word. On any failure the lists stay empty, the document is
    // unusable and the result says what failed; the caller words it.
    // A damaged file leaves Signature at 0. For a file of a newer format the
    // caller goes on with FirstCalendarName instead. The header is read and
    // checked first, and no more of the file is read than its counts call
    // for, once, through a window of 64 KiB. With `keep`, every event is read
    // and checked as always but only those for which it is true are kept: for
    // a caller that shows part of the calendar and never saves it.
    IoResult LoadFile(const std::string& fileName, const TodayDate& today, std::int16_t language,
                      const KeepEvent& keep = {});
    // The same for the bytes of a file already read; `fileName` is the file
    // they came from.
    IoResult LoadBytes(std::string_view data, const std::string& fileName, const TodayDate& today,
                       std::int16_t language, const KeepEvent& keep = {});

    // The document as the bytes of a format-5 file. Sets Banner and Format
    // as a save does.
    std::string Serialize();

    // What a save did besides replacing the file, for the user to be told.
    struct SaveReport {
        // When the file was loaded with bytes behind its lists, the first save
        // over it keeps the old file under this name (NAME.bak, or NAME.bak.2
        // ..., never overwriting an older backup).
        std::string BackupMade;
        // The file had other hard links, which keep the old contents; true at
        // the first such save of the document only.
        bool SplitHardLink = false;
    };
    // Replaces the file atomically; on failure the old file stays as it was,
    // and the result says what failed.
    IoResult SaveFile(const std::string& fileName, SaveReport* report = nullptr);

    // The bytes of the loaded file behind its lists, which the document does
    // not hold; 0 once a save kept them.
    std::uint64_t UnreadBytes() const { return unreadBytes_; }

private:
    IoResult Load(ByteReader& in, const std::string& fileName, const TodayDate& today,
                  std::int16_t language, const KeepEvent& keep);

    std::string tailFile_;
    std::uint64_t unreadBytes_ = 0;
    bool hardLinkTold_ = false;
};

// The banner that this program writes into every file it saves.
inline constexpr std::string_view kBannerText = "Terminkalender-Datei von NOVEK fuer Linux, V 4.0";

}  // namespace novek
