// One event of the calendar, with its texts held as byte fields of the exact
// widths that the calendar file stores.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace novek {

// A zero-terminated Windows-1252 text of fixed width. The bytes behind the
// terminator carry no meaning but are kept, so that a file read and written
// again comes back byte for byte.
template <std::size_t N>
struct TextField {
    std::array<char, N> Bytes{};

    static constexpr std::size_t Width = N;
    static constexpr std::size_t MaxLength = N - 1;

    // The text up to its terminator.
    std::string_view Text() const {
        std::size_t len = 0;
        while (len < N && Bytes[len] != '\0') {
            ++len;
        }
        return {Bytes.data(), len};
    }
    // Copies at most MaxLength characters and the terminator; the bytes
    // behind the new terminator stay as they were.
    void Set(std::string_view text) {
        const std::size_t len = text.size() < MaxLength ? text.size() : MaxLength;
        std::memcpy(Bytes.data(), text.data(), len);
        Bytes[len] = '\0';
    }
    bool operator==(const TextField&) const = default;
};

class TTermin {
public:
    // The defaults of a new event: empty description, 2 February, the yearly
    // word of `language`, one day, no lead days of its own.
    explicit TTermin(std::int16_t language);
    virtual ~TTermin() = default;
    TTermin(const TTermin&) = default;
    TTermin& operator=(const TTermin&) = default;

    TextField<51> Description;
    std::int16_t DayIndex = 1;    // day of the month - 1, 0..30
    std::int16_t MonthIndex = 1;  // month - 1, 0..11
    TextField<7> YearText;        // a year, or a word (StrToNum 0) for every year
    TextField<4> DurationText;    // days
    TextField<4> LeadDaysText;    // own minimum lead days; empty for none
    std::int16_t Holiday = 0;     // non-zero: a holiday

    // The order key of the event list.
    std::int16_t Key() const { return static_cast<std::int16_t>(MonthIndex * 32 + DayIndex); }
};

}  // namespace novek
