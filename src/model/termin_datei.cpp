#include "model/termin_datei.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/atomic_file.hpp"
#include "text/str_to_num.hpp"

namespace novek {

static_assert(kBannerText.size() == 48);

static_assert(kBannerText.size() < kal::kBannerSize);

// Bounds-checked little-endian reader over the bytes of a file. Every read
// that would pass the end fails and leaves the reader failed. Over an open
// file it holds only a window of the file: what a read asks for beyond the
// window is read in chunks of kWindow, so that a file is read once, in
// order, whatever its size. A count the file is too short for fails before
// anything is read (Fits).
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data), size_(data.size()) {}
    ByteReader(int fd, std::uint64_t fileSize) : fd_(fd), size_(fileSize) {}

    bool Ok() const { return ok_; }
    std::uint64_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
    std::uint64_t Consumed() const { return pos_; }

    // Whether the next n bytes lie within the file; fails the reader when not.
    bool Fits(std::uint64_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
        }
        return ok_;
    }

    std::uint16_t U16() {
        if (!Need(2)) {
            return 0;
        }
        const char* p = At();
        pos_ += 2;
        return kal::LoadU16(p);
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint8_t U8() {
        if (!Need(1)) {
            return 0;
        }
        const char* p = At();
        ++pos_;
        return static_cast<std::uint8_t>(*p);
    }
    // Copies n bytes to dest; fails unless a zero lies among them when the
    // bytes are a text field.
    bool Bytes(char* dest, std::size_t n, bool textField) {
        if (!Need(n)) {
            return false;
        }
        const char* p = At();
        std::memcpy(dest, p, n);
        pos_ += n;
        if (textField && std::find(p, p + n, '\0') == p + n) {
            ok_ = false;
        }
        return ok_;
    }
    // The next n bytes in place, or nullptr when the file has fewer; valid
    // until the next read.
    const char* Item(std::size_t n) {
        if (!Need(n)) {
            return nullptr;
        }
        const char* p = At();
        pos_ += n;
        return p;
    }
    // The next n bytes; the view is valid until the next read.
    std::string_view Take(std::size_t n) {
        if (!Need(n)) {
            return {};
        }
        const std::string_view view(At(), n);
        pos_ += n;
        return view;
    }
    void Skip(std::size_t n) { Take(n); }
    void Fail() { ok_ = false; }

private:
    static constexpr std::size_t kWindow = 64 * 1024;

    const char* At() const { return data_.data() + (pos_ - base_); }

    bool Need(std::uint64_t n) {
        if (!Fits(n)) {
            return false;
        }
        if (base_ + data_.size() - pos_ >= n) {
            return true;
        }
        if (fd_ < 0) {
            ok_ = false;
            return false;
        }
        return Fill(static_cast<std::size_t>(n));
    }

    // Moves what is left of the window to its front and reads on until it
    // holds at least n bytes, a whole window when the file has that much.
    bool Fill(std::size_t n) {
        const std::size_t left = static_cast<std::size_t>(base_ + data_.size() - pos_);
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kWindow), size_ - pos_));
        if (window_.size() < want) {
            std::vector<char> bigger(want);
            if (left > 0) {
                std::memcpy(bigger.data(), At(), left);
            }
            window_.swap(bigger);
        } else if (left > 0) {
            std::memmove(window_.data(), At(), left);
        }
        base_ = pos_;
        std::size_t have = left;
        while (have < want) {
            const ssize_t r = ::read(fd_, window_.data() + have, want - have);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                break;  // shorter than it said, or unreadable
            }
            have += static_cast<std::size_t>(r);
        }
        data_ = std::string_view(window_.data(), have);
        if (have < n) {
            ok_ = false;
        }
        return ok_;
    }

    int fd_ = -1;
    std::vector<char> window_;  // over a file: bytes base_ .. base_ + data_.size()
    std::string_view data_;
    std::uint64_t base_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    bool ok_ = true;
};

namespace {

class ByteWriter {
public:
    void U16(std::uint16_t v) { kal::AppendU16(out_, v); }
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

// Whether a zero lies among the n bytes at p, eight at a time.
bool HasZeroByte(const char* p, std::size_t n) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (((v - kOnes) & ~v & kHighs) != 0) {
            return true;
        }
    }
    for (; i < n; ++i) {
        if (p[i] == '\0') {
            return true;
        }
    }
    return false;
}

// Copies `width` bytes of a text field from p; false when they must hold a
// terminator (`terminated`) and do not.
template <std::size_t N>
bool TextAt(TextField<N>& field, const char* p, std::size_t width, bool terminated = true) {
    std::memcpy(field.Bytes.data(), p, width);
    return !terminated || HasZeroByte(p, width);
}

// Fills `t`, a copy of a new event's defaults, from the next event item in
// the layout of `format`; false when the item is damaged. `yearlyWord` is the
// year text of a yearly event of format 0.
bool ReadEvent(ByteReader& in, std::int16_t format, const TodayDate& today,
               std::string_view yearlyWord, TTermin& t) {
    const kal::EventLayout layout = kal::EventLayoutOf(format);
    const char* p = in.Item(layout.Size);
    if (p == nullptr) {
        return false;
    }
    bool sound = TextAt(t.Description, p + layout.Description, kal::kDescriptionSize);
    t.DayIndex = kal::LoadI16(p + layout.Day);
    t.MonthIndex = kal::LoadI16(p + layout.Month);
    if (layout.Year != kal::kAbsent) {
        // Formats 1 to 4 store the year in 6 bytes: a year text of six
        // characters ("chaque") fills them and has its terminator only in
        // the seventh byte of the field in memory.
        const bool whole = layout.YearSize == kal::kYearSize;
        sound = TextAt(t.YearText, p + layout.Year, layout.YearSize, whole) && sound;
        if (!whole) {
            t.YearText.Bytes[kal::kOldYearSize] = '\0';
        }
        sound = TextAt(t.DurationText, p + layout.Duration, kal::kDurationSize) && sound;
        sound = TextAt(t.LeadDaysText, p + layout.LeadDays, kal::kLeadDaysSize) && sound;
        if (layout.Holiday != kal::kAbsent) {
            t.Holiday = kal::LoadI16(p + layout.Holiday);
        }
        // Formats 1 to 3 end in 200 bytes without meaning and store no holiday flag.
    } else {
        sound = TextAt(t.DurationText, p + layout.Duration, kal::kDurationSize) && sound;
        const std::int16_t kind = kal::LoadI16(p + layout.Kind);
        if (kind > 0) {
            t.YearText.Set(yearlyWord);
        } else {
            // A one-time event of format 0 stores no year: it is the next
            // occurrence from today on, and an event dated today gets next year.
            const int key = (t.MonthIndex + 1) * 32 + (t.DayIndex + 1);
            const int year = key > today.Month * 32 + today.Day ? today.Year : today.Year + 1;
            t.YearText.Set(FormatInt("%4d", year));
        }
        t.LeadDaysText.Set("0");
        // 200 bytes without meaning end the item.
    }
    return sound && t.DayIndex >= 0 && t.DayIndex <= 30 && t.MonthIndex >= 0 && t.MonthIndex <= 11;
}

// Reads count, limit and delta; false for a count that cannot be right, or
// one that the rest of the file is too short for.
bool ReadListHead(ByteReader& in, std::size_t minItemSize, int& count, std::int16_t& limit,
                  std::int16_t& delta) {
    count = in.I16();
    limit = in.I16();
    delta = in.I16();
    if (!in.Ok() || count < 0 || count > MaxCollectionSize) {
        return false;
    }
    // Every item and the duplicates byte must still fit into the file.
    return in.Fits(static_cast<std::uint64_t>(count) * minItemSize + kal::kDuplicatesSize);
}

bool ReadEvents(ByteReader& in, std::int16_t format, const TodayDate& today, std::int16_t language,
                TTerminListe& list, const KeepEvent& keep) {
    int count = 0;
    std::int16_t limit = 0;
    std::int16_t delta = 0;
    if (!ReadListHead(in, kal::EventLayoutOf(format).Size, count, limit, delta)) {
        return false;
    }
    // A filtered read keeps a small part: no room for all of them.
    list.SetStoredState(count, limit, delta, list.DuplicatesByte(), !keep);
    // Every event starts from the defaults of a new one, made once for the
    // whole list, with the yearly word of `language`.
    const TTermin defaults(language);
    const std::string yearlyWord(defaults.YearText.Text());
    if (keep) {
        for (int i = 0; i < count; ++i) {
            TTermin event = defaults;
            if (!ReadEvent(in, format, today, yearlyWord, event)) {
                return false;
            }
            if (keep(event)) {
                list.Append(std::make_unique<TTermin>(event));
            }
        }
    } else {
        TerminBlock block(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto event = block.Make(defaults);
            if (!ReadEvent(in, format, today, yearlyWord, *event)) {
                return false;
            }
            list.Append(std::move(event));
        }
    }
    list.SetDuplicatesByte(in.U8());
    return in.Ok();
}

bool ReadToDos(ByteReader& in, TToDoListe& list) {
    int count = 0;
    std::int16_t limit = 0;
    std::int16_t delta = 0;
    if (!ReadListHead(in, kal::kToDoLengthSize, count, limit, delta)) {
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

IoResult TTerminDatei::LoadFile(const std::string& fileName, const TodayDate& today,
                                std::int16_t language, const KeepEvent& keep) {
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
        return IoResult::Failed(IoStatus::CannotOpen, err);
    }
    ByteReader in(fd, static_cast<std::uint64_t>(st.st_size));
    IoResult result = Load(in, fileName, today, language, keep);
    ::close(fd);
    return result;
}

IoResult TTerminDatei::LoadBytes(std::string_view data, const std::string& fileName,
                                 const TodayDate& today, std::int16_t language,
                                 const KeepEvent& keep) {
    ByteReader in(data);
    return Load(in, fileName, today, language, keep);
}

IoResult TTerminDatei::Load(ByteReader& in, const std::string& fileName, const TodayDate& today,
                            std::int16_t language, const KeepEvent& keep) {
    IoResult result;
    tailFile_.clear();
    unreadBytes_ = 0;
    Signature = in.U16();
    if (!in.Ok() || Signature != kCalendarSignature) {
        if (!in.Ok()) {
            Signature = 0;
        }
        result.Status = IoStatus::NotCalendar;
        return result;
    }
    in.Bytes(Banner.data(), Banner.size(), false);
    Format = in.I16();
    bool sound = in.Ok() && Format >= 0;
    if (sound && Format > kCurrentFormat) {
        result.Status = IoStatus::NewerFormat;
        return result;
    }
    sound = sound && ReadEvents(in, Format, today, language, Events, keep);
    if (sound && Format >= kal::kFirstFormatWithToDos) {
        sound = ReadToDos(in, ToDos);
    }
    if (!sound) {
        Events.FreeAll();
        ToDos.FreeAll();
        Signature = 0;
        result.Status = IoStatus::Damaged;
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
    out.Reserve(kal::kHeaderSize + 2 * (kal::kListHeadSize + kal::kDuplicatesSize) +
                static_cast<std::size_t>(Events.Count()) * kal::EventLayoutOf(Format).Size);
    out.U16(Signature);
    out.Bytes(Banner);
    out.I16(Format);

    out.I16(static_cast<std::int16_t>(Events.Count()));
    out.I16(Events.Limit());
    out.I16(Events.Delta());
    // An event's fields are written whole, one behind the other, as the
    // format-5 item lays them out.
    constexpr kal::EventLayout kItem = kal::EventLayoutOf(kal::kWrittenFormat);
    static_assert(kItem.Description == 0 && kItem.Day == decltype(TTermin::Description)::Width &&
                  kItem.Month == kItem.Day + sizeof(TTermin::DayIndex) &&
                  kItem.Year == kItem.Month + sizeof(TTermin::MonthIndex) &&
                  kItem.Duration == kItem.Year + decltype(TTermin::YearText)::Width &&
                  kItem.LeadDays == kItem.Duration + decltype(TTermin::DurationText)::Width &&
                  kItem.Holiday == kItem.LeadDays + decltype(TTermin::LeadDaysText)::Width &&
                  kItem.Size == kItem.Holiday + sizeof(TTermin::Holiday));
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

IoResult TTerminDatei::SaveFile(const std::string& fileName, SaveReport* report) {
    AtomicWriteOptions options;
    const bool keepOld = !tailFile_.empty() && tailFile_ == fileName;
    if (keepOld) {
        options.BackupPath = fileName + ".bak";
    }
    AtomicWriteInfo info;
    IoResult result = WriteFileAtomically(fileName, Serialize(), options, &info);
    if (!result.Ok()) {
        return result;
    }
    // Once saved, the file holds what the document holds: nothing left to keep.
    if (keepOld) {
        tailFile_.clear();
        unreadBytes_ = 0;
    }
    const bool firstSplit = info.SplitHardLink && !hardLinkTold_;
    hardLinkTold_ = hardLinkTold_ || info.SplitHardLink;
    if (report != nullptr) {
        report->BackupMade = std::move(info.BackupMade);
        report->SplitHardLink = firstSplit;
    }
    return result;
}

}  // namespace novek
