// Writes a calendar of many events for the benchmarks and for trying the
// program with a full list.
#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>

#include "large_calendar.hpp"
#include "text/catalogue.hpp"

namespace {

constexpr const char* kUsage =
    "usage: make_large_calendar FILE [EVENTS]\n"
    "Writes a calendar of EVENTS events (1 to 16380, default 16380) to FILE.\n"
    "A FILE that begins with '-' must be given as ./-NAME.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    // A name that looks like an option is a mistyped option, never a file to
    // write; so is a count that is not a number of the list's range.
    if (argc < 2 || argc > 3 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::cerr << kUsage;
        return 2;
    }
    int n = novek::MaxCollectionSize;
    if (argc == 3) {
        const std::string_view count(argv[2]);
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), n);
        if (error != std::errc() || end != count.data() + count.size() || n < 1 ||
            n > novek::MaxCollectionSize) {
            std::cerr << "make_large_calendar: EVENTS must be a number from 1 to "
                      << novek::MaxCollectionSize << "\n"
                      << kUsage;
            return 2;
        }
    }
    novek::TTerminDatei doc;
    novek::FillLargeCalendar(doc, n, 2026);
    const auto saved = doc.SaveFile(argv[1]);
    if (!saved.Ok()) {
        std::cerr << "make_large_calendar: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
