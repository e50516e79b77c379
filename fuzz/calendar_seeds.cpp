// Writes the seed corpus of the calendar file fuzzer into FOLDER: a small
// file of every format 0 to 6, one with meaningless bytes behind every
// terminator, files of formats 1 to 5 whose texts fill their fields exactly,
// a damaged one and a foreign one.
//
// usage: fuzz_calendar_seeds FOLDER
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/kal_bytes.hpp"

using novek::fixture::KalBytes;
using novek::fixture::KalEvent;
using novek::fixture::KalFile;
using namespace std::string_literals;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_calendar_seeds FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };

    const std::vector<KalEvent> events{
        {.Description = "Geburtstag", .DayIndex = 13, .MonthIndex = 0, .LeadDaysText = "14"},
        {.Description = "Zahnarzt",
         .DayIndex = 23,
         .MonthIndex = 11,
         .YearText = "1996",
         .DurationText = "2",
         .Holiday = 1,
         .Kind = 0},
    };
    const std::vector<std::string> toDos{"Brot", "\xC4pfel"};
    for (std::int16_t format = 0; format <= 6; ++format) {
        write("format" + std::to_string(format) + ".kal", KalFile(format, events, toDos));
    }

    const KalEvent junk{.Description = "Termin\0Rest"s,
                        .DayIndex = 30,
                        .MonthIndex = 11,
                        .YearText = "96\0abcd"s,
                        .DurationText = "1\0x"s,
                        .LeadDaysText = "\0yz"s,
                        .Holiday = 7};
    write("format5-junk.kal", KalBytes()
                                  .Header(5, "Banner\0dahinter"s)
                                  .ListHead(1, 137, -3)
                                  .Event(5, junk)
                                  .ListEnd(0x5A)
                                  .ListHead(2, 20000, 0)
                                  .ToDo("mit\0Null"s)
                                  .ToDo("")
                                  .ListEnd(2)
                                  .Raw("hinten dran")
                                  .Bytes());

    // Texts that fill their fields: six-character years without a terminator
    // in formats 1 to 4.
    const KalEvent full{.Description = std::string(50, 'x'),
                        .YearText = "chaque",
                        .DurationText = "365",
                        .LeadDaysText = "365"};
    for (std::int16_t format = 1; format <= 5; ++format) {
        write("full-fields" + std::to_string(format) + ".kal", KalFile(format, {full, full}));
    }

    const std::string whole = KalFile(5, events, toDos);
    write("damaged.kal", whole.substr(0, whole.size() - 40));
    write("foreign.kal", "PK\x03\x04"s + std::string(60, '\0'));
    return 0;
}
