#include "model/termin_datei.hpp"

#include <cstring>

#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

static_assert(kBannerText.size() == 48);

namespace {

constexpr std::size_t kHeaderSize = 84;
constexpr std::size_t kDescriptionSize = 51;
constexpr std::size_t kOldEventPadding = 200;

// The largest file that can hold data: every list full with its largest items.
constexpr std::size_t kMaxMeaningfulSize =
    kHeaderSize + 7 + MaxCollectionSize * 269u + 7 + MaxCollectionSize * (2u + 65535u);

// Bounds-checked little-endian reader over the whole file. Every read that
// would pass the end fails and leaves the reader failed.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    bool Ok() const { return ok_; }
    std::size_t Remaining() const { return ok_ ? data_.size() - pos_ : 0; }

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
    bool Need(std::size_t n) {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
        }
        return ok_;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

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
        const std::size_t yearWidth = format == 5 ? 7 : 6;
        in.Bytes(t->YearText.Bytes.data(), yearWidth, true);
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

// Reads count, limit and delta; false for a count that cannot be right.
bool ReadListHead(ByteReader& in, std::size_t minItemSize, int& count, std::int16_t& limit,
                  std::int16_t& delta) {
    count = in.I16();
    limit = in.I16();
    delta = in.I16();
    if (!in.Ok() || count < 0 || count > MaxCollectionSize) {
        return false;
    }
    // Every item and the duplicates byte must still fit into the file.
    return in.Remaining() >= static_cast<std::size_t>(count) * minItemSize + 1;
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
    std::string data;
    IoResult result = ReadWholeFile(fileName, kMaxMeaningfulSize, data);
    if (!result.Ok()) {
        Signature = 0;
        result.Message = ShowFileError(language, fileName, 1);
        return result;
    }
    return LoadBytes(data, fileName, today, language);
}

IoResult TTerminDatei::LoadBytes(std::string_view data, const std::string& fileName,
                                 const TodayDate& today, std::int16_t language) {
    IoResult result;
    ByteReader in(data);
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
    IoResult result = WriteFileAtomically(fileName, Serialize());
    if (!result.Ok()) {
        result.Message = ShowFileError(language, fileName, 2);
    }
    return result;
}

}  // namespace novek
