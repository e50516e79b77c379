// Writes seeds of the iCalendar import fuzzer into FOLDER: the export of
// each calendar file given, with every property that Novek writes; files
// that are no sound calendar (the damaged seeds of the calendar fuzzer) are
// passed over.
//
// usage: fuzz_ical_seeds FOLDER CALENDAR.kal...
#include <fstream>
#include <iostream>
#include <string>

#include "ical/ical_export.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fuzz_ical_seeds FOLDER CALENDAR.kal...\n";
        return 2;
    }
    const novek::TodayDate today = novek::TodayDate::FromDate(2026, 12, 24);
    for (int i = 2; i < argc; ++i) {
        novek::TTerminDatei doc;
        if (!doc.LoadFile(argv[i], today, novek::kDeutsch).Ok()) {
            continue;
        }
        std::ofstream(std::string(argv[1]) + "/export-" + std::to_string(i - 1) + ".ics",
                      std::ios::binary)
            << novek::ExportICalendar(doc, 0).Text;
    }
    return 0;
}
