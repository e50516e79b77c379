// usage: make_large_calendar FILE [EVENTS]
#include <cstdlib>
#include <iostream>

#include "large_calendar.hpp"
#include "text/catalogue.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_large_calendar FILE [EVENTS]\n";
        return 2;
    }
    const int n = argc > 2 ? std::atoi(argv[2]) : novek::MaxCollectionSize;
    novek::TTerminDatei doc;
    novek::FillLargeCalendar(doc, n, 2026);
    return doc.SaveFile(argv[1], novek::kDeutsch).Ok() ? 0 : 1;
}
