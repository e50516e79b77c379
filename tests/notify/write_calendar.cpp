// usage: write_calendar FILE [DD.MM[+DAYS]=DESCRIPTION]...
// Saves a calendar of yearly events with the program's own writer, through
// the same atomic save as novek, so that a running agent sees a real save.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: write_calendar FILE [DD.MM[+DAYS]=DESCRIPTION]...\n", stderr);
        return 2;
    }
    novek::TTerminDatei doc;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        int day = 0;
        int month = 0;
        int days = 1;
        if (eq == std::string::npos ||
            std::sscanf(arg.c_str(), "%d.%d+%d", &day, &month, &days) < 2) {
            std::fprintf(stderr, "write_calendar: cannot read %s\n", argv[i]);
            return 2;
        }
        auto t = std::make_unique<novek::TTermin>(novek::kDeutsch);
        t->DayIndex = static_cast<std::int16_t>(day - 1);
        t->MonthIndex = static_cast<std::int16_t>(month - 1);
        t->DurationText.Set(std::to_string(days));
        t->Description.Set(novek::Utf8ToCp1252(arg.substr(eq + 1)).value_or("?"));
        doc.Events.Insert(std::move(t));
    }
    return doc.SaveFile(argv[1]).Ok() ? 0 : 1;
}
