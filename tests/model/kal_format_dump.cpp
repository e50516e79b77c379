// Prints the layout of every calendar file format from model/kal_format.hpp,
// one field a line: FORMAT|PART|OFFSET|SIZE|FIELD. check_kal_format_doc.py
// compares it with the tables of docs/kal_format.md.
#include <cstdio>
#include <string>

#include "model/kal_format.hpp"

namespace {

using namespace novek::kal;

// Offset and size are text, not numbers, because some places depend on the number of items and
// print as a formula.
void Row(int format, const char* part, const std::string& offset, const std::string& size,
         const char* field) {
    std::printf("%d|%s|%s|%s|%s\n", format, part, offset.c_str(), size.c_str(), field);
}

std::string N(std::size_t v) {
    return std::to_string(v);
}

// "B + Sn": a place behind n items of S bytes.
std::string Behind(std::size_t base, std::size_t itemSize) {
    // Behind(10, 5) gives "10 + 5n".
    return N(base) + " + " + N(itemSize) + "n";
}

}  // namespace

int main() {
    for (int format = 0; format <= kWrittenFormat; ++format) {
        const auto f = static_cast<std::int16_t>(format);
        Row(format, "header", N(kSignatureOffset), N(2), "signature");
        Row(format, "header", N(kBannerOffset), N(kBannerSize), "banner");
        Row(format, "header", N(kFormatOffset), N(2), "format");

        const std::size_t events = kHeaderSize;
        Row(format, "events list", N(events + kListCountOffset), N(2), "count");
        Row(format, "events list", N(events + kListLimitOffset), N(2), "limit");
        Row(format, "events list", N(events + kListDeltaOffset), N(2), "delta");

        // Item offsets count from the start of the item, so the place of the list is not added to
        // them. Fields that a format lacks are kAbsent and must print no row, or the constant
        // would appear as an offset.
        const EventLayout e = EventLayoutOf(f);
        Row(format, "event item", N(e.Description), N(kDescriptionSize), "description");
        Row(format, "event item", N(e.Day), N(kDaySize), "day");
        Row(format, "event item", N(e.Month), N(kMonthSize), "month");
        if (e.Year != kAbsent) {
            Row(format, "event item", N(e.Year), N(e.YearSize), "year");
        }
        Row(format, "event item", N(e.Duration), N(kDurationSize), "duration");
        if (e.Kind != kAbsent) {
            Row(format, "event item", N(e.Kind), N(kKindSize), "kind");
        }
        if (e.LeadDays != kAbsent) {
            Row(format, "event item", N(e.LeadDays), N(kLeadDaysSize), "lead");
        }
        if (e.Holiday != kAbsent) {
            Row(format, "event item", N(e.Holiday), N(kHolidaySize), "holiday");
        }
        if (e.Unused != kAbsent) {
            Row(format, "event item", N(e.Unused), N(kUnusedSize), "unused");
        }
        // The duplicates field comes after the last item, so its place depends on n, the number of
        // events.
        const std::size_t items = events + kListHeadSize;
        Row(format, "events list", Behind(items, e.Size), N(kDuplicatesSize), "duplicates");

        if (format >= kFirstFormatWithToDos) {
            // The to-do list starts right behind the duplicates of the events, so its places still
            // move by one event item size for each event. The n in these rows counts events, not
            // to-dos.
            const std::size_t todos = items + kDuplicatesSize;
            Row(format, "to-do list", Behind(todos + kListCountOffset, e.Size), N(2), "count");
            Row(format, "to-do list", Behind(todos + kListLimitOffset, e.Size), N(2), "limit");
            Row(format, "to-do list", Behind(todos + kListDeltaOffset, e.Size), N(2), "delta");
            Row(format, "to-do item", N(0), N(kToDoLengthSize), "length");
            // L is the number of text bytes in this one to-do.
            Row(format, "to-do item", N(kToDoLengthSize), "L", "text");
            // To-dos differ in length, so their total is a sum and not a multiple: texts of 4 and
            // 6 bytes take (2 + 4) + (2 + 6) = 14 bytes.
            Row(format, "to-do list", Behind(todos + kListHeadSize, e.Size) + " + Σ(2 + L)",
                N(kDuplicatesSize), "duplicates");
        }
    }
    return 0;
}
