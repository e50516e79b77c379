// Calendar files built byte by byte from the layout tables: the header, the
// list heads and the event items of formats 0 to 5, and to-do items. Tests use
// it for what the writer cannot produce: the old formats and damaged files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace novek::fixture {

inline constexpr std::string_view kFixtureBanner = "Kalenderdatei aus einer Testvorlage";

// One event item. The texts are the raw bytes of their fields: a shorter one
// is padded with zeros to the field's width, one of the full width has no
// terminator, and an embedded zero puts the bytes behind it past the terminator.
struct KalEvent {
    std::string Description = "Termin";  // text[51]
    std::int16_t DayIndex = 0;
    std::int16_t MonthIndex = 0;
    std::string YearText = "jedes";  // text[7] in format 5, text[6] in 1 to 4; not in 0
    std::string DurationText = "1";  // text[4]
    std::string LeadDaysText = "";   // text[4]; not in format 0
    std::int16_t Holiday = 0;        // formats 4 and 5
    std::int16_t Kind = 1;           // format 0 only: > 0 yearly, <= 0 one-time
    char Filler = '\0';              // the 200 meaningless bytes of formats 0 to 3
};

// The size of one event item: 72, 71, 269 (formats 1 to 3) or 261.
std::size_t EventItemSize(std::int16_t format);

class KalBytes {
public:
    // Little-endian numbers and raw bytes.
    KalBytes& U8(std::uint8_t v);
    KalBytes& U16(std::uint16_t v);
    KalBytes& I16(std::int16_t v);
    KalBytes& Raw(std::string_view bytes);
    // `bytes`, then zeros up to `width`. REQUIRES: bytes.size() <= width.
    KalBytes& Field(std::string_view bytes, std::size_t width);

    // Signature 0x3001, the banner field (80 bytes) and the format number.
    KalBytes& Header(std::int16_t format, std::string_view banner = kFixtureBanner);
    KalBytes& ListHead(std::int16_t count, std::int16_t limit = 100, std::int16_t delta = 10);
    // One event item in the layout of `format` (anything above 5 reads as 5).
    KalBytes& Event(std::int16_t format, const KalEvent& event);
    // Length, then the text without terminator.
    KalBytes& ToDo(std::string_view text);
    // The duplicates flag that closes a list.
    KalBytes& ListEnd(std::uint8_t duplicates);

    std::size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A whole file laid out as the program writes it: the header, the events list
// (limit 100, delta 10, flag 1) and, from format 2 on, the to-do list (limit
// 100, delta 10, flag 0).
std::string KalFile(std::int16_t format, const std::vector<KalEvent>& events,
                    const std::vector<std::string>& toDos = {});

}  // namespace novek::fixture
