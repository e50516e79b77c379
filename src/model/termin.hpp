// One event of the calendar, with its texts held as byte fields of the exact
// widths that the calendar file stores.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/kal_format.hpp"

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

    TextField<kal::kDescriptionSize> Description;
    std::int16_t DayIndex = 1;                   // day of the month - 1, 0..30
    std::int16_t MonthIndex = 1;                 // month - 1, 0..11
    TextField<kal::kYearSize> YearText;          // a year, or a word (StrToNum 0) for every year
    TextField<kal::kDurationSize> DurationText;  // days
    TextField<kal::kLeadDaysSize> LeadDaysText;  // own minimum lead days; empty for none
    std::int16_t Holiday = 0;                    // non-zero: a holiday

    // The order key of the event list.
    std::int16_t Key() const { return static_cast<std::int16_t>(MonthIndex * 32 + DayIndex); }

    // Every field alike, the bytes behind the texts' terminators included.
    bool operator==(const TTermin&) const = default;

    // An event is allocated as usual, or in a TerminBlock; deleting one that
    // lives in a block hands its slot back to the block.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
};

// A file's events lie side by side in one block: an event is its fields and
// two bytes of padding, with no vtable pointer.
static_assert(std::is_standard_layout_v<TTermin> && !std::is_polymorphic_v<TTermin>);
static_assert(sizeof(TTermin) == 74);

// Storage for the events of a whole file in one allocation, instead of one
// heap allocation each. Every event made here is owned as any other, by a
// std::unique_ptr<TTermin>, and may be deleted, detached and put back in any
// order; the storage goes when the block and all its events are gone.
class TerminBlock {
public:
    explicit TerminBlock(std::size_t capacity);
    ~TerminBlock();
    TerminBlock(const TerminBlock&) = delete;
    TerminBlock& operator=(const TerminBlock&) = delete;

    // A copy of `prototype` in the next free slot; once the block is full,
    // on the heap.
    std::unique_ptr<TTermin> Make(const TTermin& prototype);

    struct Storage;

private:
    Storage* storage_ = nullptr;
};

}  // namespace novek
