#include "model/termin_datei.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

static_assert(kBannerText.size() == 48);

constexpr std::size_t kHeaderSize = 84;
constexpr std::size_t kDescriptionSize = 51;
constexpr std::size_t kOldEventPadding = 200;

// Bounds-checked little-endian reader over the bytes of a file. Every read
// that would pass the end fails and leaves the reader failed. Over an open
// file it reads only what is asked for, so that it never holds more than the
// header and the counts of the file call for; a count the file is too short
// for fails before anything is read.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data), size_(data.size()) {}
    ByteReader(int fd, std::uint64_t fileSize) : fd_(fd), size_(fileSize) {}

    bool Ok() const { return ok_; }
    std::uint64_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
    std::uint64_t Consumed() const { return pos_; }

    // Reads the next n bytes of the file in one go; false when it has fewer.
    bool Prefetch(std::uint64_t n) { return Need(n); }

    std::uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        const auto lo = static_cast<unsigned char>(data_[pos_]);
        const auto hi = static_cast<unsigned char>(data_[pos_ + 1]);
        pos_ += 2;
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    // Copies n bytes to dest; fails unless a zero lies among them when the
    // bytes are a text field.
    bool Bytes(char* dest, std::size_t n, bool textField) {
        if (!Need(n)) {
            return false;
        }
        std::memcpy(dest, data_.data() + pos_, n);
        pos_ += n;
        if (textField && std::memchr(dest, 0, n) == nullptr) {
            ok_ = false;
        }
        return ok_;
    }
    std::string_view Take(std::size_t n) {
        if (!Need(n)) {
            return {};
        }
        const auto view = data_.substr(pos_, n);
        pos_ += n;
        return view;
    }
    void Skip(std::size_t n) { Take(n); }
    void Fail() { ok_ = false; }

private:
    bool Need(std::uint64_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return false;
        }
        if (data_.size() - pos_ >= n) {
            return true;
        }
        if (fd_ < 0) {
            ok_ = false;
            return false;
        }
        const std::size_t had = held_.size();
        const std::size_t want = static_cast<std::size_t>(pos_ + n - had);
        held_.resize(had + want);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t r = ::read(fd_, held_.data() + had + got, want - got);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                held_.resize(had + got);
                ok_ = false;  // shorter than it said, or unreadable
                return false;
            }
            got += static_cast<std::size_t>(r);
        }
        data_ = held_;
        return true;
    }

    int fd_ = -1;
    std::string held_;  // what was read of the file so far
    std::string_view data_;
    std::uint64_t size_ = 0;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

namespace {

class ByteWriter {
public:
    void U16(std::uint16_t v) {
        out_ += static_cast<char>(v & 0xFF);
        out_ += static_cast<char>(v >> 8);
    }
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U8(std::uint8_t v) { out_ += static_cast<char>(v); }
    template <std::size_t N>
    void Bytes(const std::array<char, N>& a) {
        out_.append(a.data(), N);
    }
    void Bytes(std::string_view s) { out_.append(s); }
    std::string Take() { return std::move(out_); }
    void Reserve(std::size_t n) { out_.reserve(n); }

private:
    std::string out_;
};

UserMessage Problem(std::int16_t language, std::string text, int flags) {
    return UserMessage{std::move(text), MessageText(language, kTextProblemCaption), flags};
}

// One event item in the layout of `format`; nullptr when the item is damaged.
std::unique_ptr<TTermin> ReadEvent(ByteReader& in, std::int16_t format, const TodayDate& today,
                                   std::int16_t language) {
    auto t = std::make_unique<TTermin>(language);
    in.Bytes(t->Description.Bytes.data(), kDescriptionSize, true);
    t->DayIndex = in.I16();
    t->MonthIndex = in.I16();
    if (format >= 1) {
        // Formats 1 to 4 store the year in 6 bytes: a year text of six
        // characters ("chaque") fills them and has its terminator only in
        // the seventh byte of the field in memory.
        const std::size_t yearWidth = format == 5 ? 7 : 6;
        in.Bytes(t->YearText.Bytes.data(), yearWidth, yearWidth == 7);
        if (yearWidth == 6) {
            t->YearText.Bytes[6] = '\0';
        }
        in.Bytes(t->DurationText.Bytes.data(), 4, true);
        in.Bytes(t->LeadDaysText.Bytes.data(), 4, true);
        if (format >= 4) {
            t->Holiday = in.I16();
        } else {
            in.Skip(kOldEventPadding);
        }
    } else {
        in.Bytes(t->DurationText.Bytes.data(), 4, true);
        const std::int16_t kind = in.I16();
        if (kind > 0) {
            t->YearText.Set(LoadText(language, kTextEveryYear, 6));
        } else {
            // A one-time event of format 0 stores no year: it is the next
            // occurrence from today on, and an event dated today gets next year.
            const int key = (t->MonthIndex + 1) * 32 + (t->DayIndex + 1);
            const int year = key > today.Month * 32 + today.Day ? today.Year : today.Year + 1;
            t->YearText.Set(FormatInt("%4d", year));
        }
        t->LeadDaysText.Set("0");
        in.Skip(kOldEventPadding);
    }
    if (!in.Ok() || t->DayIndex < 0 || t->DayIndex > 30 || t->MonthIndex < 0 ||
        t->MonthIndex > 11) {
        return nullptr;
    }
    return t;
}

// Reads count, limit and delta; false for a count that cannot be right. The
// items (at least minItemSize each) and the duplicates byte are then read.
bool ReadListHead(ByteReader& in, std::size_t minItemSize, int& count, std::int16_t& limit,
                  std::int16_t& delta) {
    count = in.I16();
    limit = in.I16();
    delta = in.I16();
    if (!in.Ok() || count < 0 || count > MaxCollectionSize) {
        return false;
    }
    // Every item and the duplicates byte must still fit into the file.
    return in.Prefetch(static_cast<std::uint64_t>(count) * minItemSize + 1);
}

bool ReadEvents(ByteReader& in, std::int16_t format, const TodayDate& today, std::int16_t language,
                TTerminListe& list) {
    const std::size_t itemSize = format == 5 ? 72 : format == 4 ? 71 : format >= 1 ? 269 : 261;
    int count = 0;
    std::int16_t limit = 0;
    std::int16_t delta = 0;
    if (!ReadListHead(in, itemSize, count, limit, delta)) {
        return false;
    }
    list.SetStoredState(count, limit, delta, list.DuplicatesByte());
    for (int i = 0; i < count; ++i) {
        auto event = ReadEvent(in, format, today, language);
        if (!event) {
            return false;
        }
        list.Append(std::move(event));
    }
    list.SetDuplicatesByte(in.U8());
    return in.Ok();
}

bool ReadToDos(ByteReader& in, TToDoListe& list) {
    int count = 0;
    std::int16_t limit = 0;
    std::int16_t delta = 0;
    if (!ReadListHead(in, 2, count, limit, delta)) {
        return false;
    }
    list.SetStoredState(count, limit, delta, list.DuplicatesByte());
    for (int i = 0; i < count; ++i) {
        const std::uint16_t len = in.U16();
        const std::string_view text = in.Take(len);
        if (!in.Ok()) {
            return false;
        }
        // In memory an entry is a zero-terminated text: a stored zero ends it.
        const auto nul = text.find('\0');
        list.Append(std::make_unique<std::string>(text.substr(0, nul)));
    }
    list.SetDuplicatesByte(in.U8());
    return in.Ok();
}

}  // namespace

TTerminDatei::TTerminDatei() {
    std::memcpy(Banner.data(), kBannerText.data(), kBannerText.size());
}

UserMessage ShowFileError(std::int16_t language, const std::string& fileName, int mode) {
    return Problem(
        language,
        MessageText(language, mode == 1 ? kTextCannotReadFile : kTextCannotWriteFile) + fileName,
        kMbIconExclamation);
}

std::string FirstCalendarName(std::int16_t language) {
    return LoadText(language, kTextFirstCalendarName, 120);
}

IoResult TTerminDatei::LoadFile(const std::string& fileName, const TodayDate& today,
                                std::int16_t language) {
    // Non-blocking, so that opening a FIFO cannot hang; only a regular file is read.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    int err = 0;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (err != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        Signature = 0;
        IoResult result = IoResult::Failed(IoStatus::CannotOpen, err);
        result.Message = ShowFileError(language, fileName, 1);
        return result;
    }
    ByteReader in(fd, static_cast<std::uint64_t>(st.st_size));
    IoResult result = Load(in, fileName, today, language);
    ::close(fd);
    return result;
}

IoResult TTerminDatei::LoadBytes(std::string_view data, const std::string& fileName,
                                 const TodayDate& today, std::int16_t language) {
    ByteReader in(data);
    return Load(in, fileName, today, language);
}

IoResult TTerminDatei::Load(ByteReader& in, const std::string& fileName, const TodayDate& today,
                            std::int16_t language) {
    IoResult result;
    tailFile_.clear();
    unreadBytes_ = 0;
    Signature = in.U16();
    if (!in.Ok() || Signature != kCalendarSignature) {
        if (!in.Ok()) {
            Signature = 0;
        }
        result.Status = IoStatus::NotCalendar;
        result.Message = Problem(language, fileName + MessageText(language, kTextNotCalendarFile),
                                 kMbIconExclamation);
        return result;
    }
    in.Bytes(Banner.data(), Banner.size(), false);
    Format = in.I16();
    bool sound = in.Ok() && Format >= 0;
    if (sound && Format > kCurrentFormat) {
        result.Status = IoStatus::NewerFormat;
        result.Message = Problem(
            language,
            fileName + Cp1252ToUtf8(FormatInt(LoadText(language, kTextNewerFormat, 255), Format)) +
                Cp1252ToUtf8(
                    FormatInt(LoadText(language, kTextReadsFormatsUpTo, 255), kCurrentFormat)),
            kMbOk);
        return result;
    }
    sound = sound && ReadEvents(in, Format, today, language, Events);
    if (sound && Format >= 2) {
        sound = ReadToDos(in, ToDos);
    }
    if (!sound) {
        Events.FreeAll();
        ToDos.FreeAll();
        Signature = 0;
        result.Status = IoStatus::Damaged;
        result.Message = Problem(language, fileName + MessageText(language, kTextDamagedFile),
                                 kMbIconExclamation);
        return result;
    }
    // Bytes behind the lists (a to-do count lowered by damage, something
    // appended) are not taken, and a save would drop them: the first save
    // over this file keeps the file as it was beside it.
    unreadBytes_ = in.Remaining();
    if (unreadBytes_ > 0) {
        tailFile_ = fileName;
    }
    return result;
}

std::string TTerminDatei::Serialize() {
    std::memcpy(Banner.data(), kBannerText.data(), kBannerText.size());
    Banner[kBannerText.size()] = '\0';
    Format = kCurrentFormat;

    ByteWriter out;
    out.Reserve(kHeaderSize + 14 + static_cast<std::size_t>(Events.Count()) * 72);
    out.U16(Signature);
    out.Bytes(Banner);
    out.I16(Format);

    out.I16(static_cast<std::int16_t>(Events.Count()));
    out.I16(Events.Limit());
    out.I16(Events.Delta());
    Events.ForEach([&](const TTermin& t) {
        out.Bytes(t.Description.Bytes);
        out.I16(t.DayIndex);
        out.I16(t.MonthIndex);
        out.Bytes(t.YearText.Bytes);
        out.Bytes(t.DurationText.Bytes);
        out.Bytes(t.LeadDaysText.Bytes);
        out.I16(t.Holiday);
    });
    out.U8(Events.DuplicatesByte());

    out.I16(static_cast<std::int16_t>(ToDos.Count()));
    out.I16(ToDos.Limit());
    out.I16(ToDos.Delta());
    ToDos.ForEach([&](const std::string& text) {
        out.U16(static_cast<std::uint16_t>(text.size()));
        out.Bytes(text);
    });
    out.U8(ToDos.DuplicatesByte());
    return out.Take();
}

IoResult TTerminDatei::SaveFile(const std::string& fileName, std::int16_t language) {
    AtomicWriteOptions options;
    const bool keepOld = !tailFile_.empty() && tailFile_ == fileName;
    if (keepOld) {
        options.BackupPath = fileName + ".bak";
    }
    AtomicWriteInfo info;
    IoResult result = WriteFileAtomically(fileName, Serialize(), options, &info);
    if (!result.Ok()) {
        result.Message = ShowFileError(language, fileName, 2);
        return result;
    }
    // Once saved, the file holds what the document holds: nothing left to keep.
    if (keepOld) {
        tailFile_.clear();
        unreadBytes_ = 0;
    }
    std::string notice;
    if (!info.BackupMade.empty()) {
        notice = fileName + MessageText(language, kTextOldFileKeptAs) + info.BackupMade;
    }
    if (info.SplitHardLink && !hardLinkTold_) {
        hardLinkTold_ = true;
        notice += (notice.empty() ? "" : "\r\r") + fileName +
                  MessageText(language, kTextHardLinksKeepOldFile);
    }
    if (!notice.empty()) {
        result.Notice = Problem(language, std::move(notice), kMbIconExclamation);
    }
    return result;
}

}  // namespace novek
