#include "support/kal_bytes.hpp"

#include <cassert>

namespace novek::fixture {

std::size_t EventItemSize(std::int16_t format) {
    if (format <= 0) {
        return 261;
    }
    return format <= 3 ? 269 : format == 4 ? 71 : 72;
}

KalBytes& KalBytes::U8(std::uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
}

KalBytes& KalBytes::U16(std::uint16_t v) {
    bytes_ += static_cast<char>(v & 0xFF);
    bytes_ += static_cast<char>(v >> 8);
    return *this;
}

KalBytes& KalBytes::I16(std::int16_t v) {
    return U16(static_cast<std::uint16_t>(v));
}

KalBytes& KalBytes::Raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
}

KalBytes& KalBytes::Field(std::string_view bytes, std::size_t width) {
    assert(bytes.size() <= width);
    bytes_ += bytes;
    bytes_.append(width - bytes.size(), '\0');
    return *this;
}

KalBytes& KalBytes::Header(std::int16_t format, std::string_view banner) {
    return U16(0x3001).Field(banner, 80).I16(format);
}

KalBytes& KalBytes::ListHead(std::int16_t count, std::int16_t limit, std::int16_t delta) {
    return I16(count).I16(limit).I16(delta);
}

KalBytes& KalBytes::Event(std::int16_t format, const KalEvent& e) {
    Field(e.Description, 51).I16(e.DayIndex).I16(e.MonthIndex);
    if (format <= 0) {
        return Field(e.DurationText, 4).I16(e.Kind).Raw(std::string(200, e.Filler));
    }
    Field(e.YearText, format >= 5 ? 7 : 6).Field(e.DurationText, 4).Field(e.LeadDaysText, 4);
    return format >= 4 ? I16(e.Holiday) : Raw(std::string(200, e.Filler));
}

KalBytes& KalBytes::ToDo(std::string_view text) {
    return U16(static_cast<std::uint16_t>(text.size())).Raw(text);
}

KalBytes& KalBytes::ListEnd(std::uint8_t duplicates) {
    return U8(duplicates);
}

std::string KalFile(std::int16_t format, const std::vector<KalEvent>& events,
                    const std::vector<std::string>& toDos) {
    KalBytes b;
    b.Header(format).ListHead(static_cast<std::int16_t>(events.size()));
    for (const auto& e : events) {
        b.Event(format, e);
    }
    b.ListEnd(1);
    if (format >= 2) {
        b.ListHead(static_cast<std::int16_t>(toDos.size()));
        for (const auto& t : toDos) {
            b.ToDo(t);
        }
        b.ListEnd(0);
    }
    return b.Bytes();
}

}  // namespace novek::fixture
