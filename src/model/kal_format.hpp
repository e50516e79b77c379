// The byte layout of the calendar file (.kal), formats 0 to 5, as
// docs/kal_format.md describes it. The reader, the writer and the widths of
// an event's text fields all take their offsets and sizes from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace novek::kal {

inline constexpr std::uint16_t kSignature = 0x3001;
// Every save writes this format; a reader takes 0 to it.
inline constexpr std::int16_t kWrittenFormat = 5;

// The header.
inline constexpr std::size_t kSignatureOffset = 0;
inline constexpr std::size_t kBannerOffset = 2;
inline constexpr std::size_t kBannerSize = 80;
inline constexpr std::size_t kFormatOffset = 82;
inline constexpr std::size_t kHeaderSize = 84;
static_assert(kFormatOffset == kBannerOffset + kBannerSize && kHeaderSize == kFormatOffset + 2);

// Each list: count, limit and delta, 16-bit signed each, then the items,
// then one duplicates byte. The events list starts behind the header; the
// to-do list (formats 2 and up) right behind the events list.
inline constexpr std::size_t kListCountOffset = 0;
inline constexpr std::size_t kListLimitOffset = 2;
inline constexpr std::size_t kListDeltaOffset = 4;
inline constexpr std::size_t kListHeadSize = 6;
inline constexpr std::size_t kDuplicatesSize = 1;
inline constexpr std::int16_t kFirstFormatWithToDos = 2;

// The widths of an event's fields. A text field holds a zero-terminated text;
// the year has 7 bytes in format 5 and 6 in formats 1 to 4, where a
// six-letter year word ("chaque") fills it without a terminator.
inline constexpr std::size_t kDescriptionSize = 51;
inline constexpr std::size_t kDaySize = 2;
inline constexpr std::size_t kMonthSize = 2;
inline constexpr std::size_t kYearSize = 7;
inline constexpr std::size_t kOldYearSize = 6;
inline constexpr std::size_t kDurationSize = 4;
inline constexpr std::size_t kLeadDaysSize = 4;
inline constexpr std::size_t kHolidaySize = 2;
inline constexpr std::size_t kKindSize = 2;
inline constexpr std::size_t kUnusedSize = 200;
inline constexpr std::int16_t kFirstFormatWithHoliday = 4;

// A to-do item: its length L, 16-bit, then L bytes of text without terminator.
inline constexpr std::size_t kToDoLengthSize = 2;

// A field that a format does not store.
inline constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// Where the fields of one event item lie, from the item's first byte.
struct EventLayout {
    std::size_t Size;
    std::size_t Description;
    std::size_t Day;
    std::size_t Month;
    std::size_t Year;  // kAbsent in format 0
    std::size_t YearSize;
    std::size_t Duration;
    std::size_t LeadDays;  // kAbsent in format 0
    std::size_t Holiday;   // kAbsent before format 4
    std::size_t Kind;      // format 0 only: > 0 yearly, else one-time
    std::size_t Unused;    // the 200 bytes without meaning of formats 0 to 3
};

constexpr EventLayout EventLayoutOf(std::int16_t format) {
    constexpr std::size_t kDay = kDescriptionSize;
    constexpr std::size_t kMonth = kDay + kDaySize;
    constexpr std::size_t kAfterDate = kMonth + kMonthSize;
    if (format <= 0) {
        constexpr std::size_t kKind = kAfterDate + kDurationSize;
        return {kKind + kKindSize + kUnusedSize,
                0,
                kDay,
                kMonth,
                kAbsent,
                0,
                kAfterDate,
                kAbsent,
                kAbsent,
                kKind,
                kKind + kKindSize};
    }
    const std::size_t yearSize = format >= kWrittenFormat ? kYearSize : kOldYearSize;
    const std::size_t duration = kAfterDate + yearSize;
    const std::size_t lead = duration + kDurationSize;
    const std::size_t tail = lead + kLeadDaysSize;
    if (format >= kFirstFormatWithHoliday) {
        return {tail + kHolidaySize,
                0,
                kDay,
                kMonth,
                kAfterDate,
                yearSize,
                duration,
                lead,
                tail,
                kAbsent,
                kAbsent};
    }
    return {tail + kUnusedSize, 0,    kDay,    kMonth,  kAfterDate, yearSize,
            duration,           lead, kAbsent, kAbsent, tail};
}

static_assert(EventLayoutOf(5).Size == 72);
static_assert(EventLayoutOf(4).Size == 71);
static_assert(EventLayoutOf(3).Size == 269 && EventLayoutOf(1).Size == 269);
static_assert(EventLayoutOf(0).Size == 261);

// The one little-endian decoding of a 16-bit number in the file.
inline std::uint16_t LoadU16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned char>(p[1]) << 8));
}
inline std::int16_t LoadI16(const char* p) {
    return static_cast<std::int16_t>(LoadU16(p));
}
// And its encoding, appended to `out`.
inline void AppendU16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

}  // namespace novek::kal
