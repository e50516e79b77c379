// Writes the example calendar that the repository ships: a few birthdays, a
// holiday, a multi-day event, a one-time appointment and two to-dos.
//
// usage: make_example FILE
#include <iostream>
#include <memory>
#include <string>

#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace {

void Add(novek::TTerminDatei& doc, const char* description, int day, int month,
         const char* year = nullptr, const char* duration = "1", const char* lead = "",
         bool holiday = false) {
    auto t = std::make_unique<novek::TTermin>(novek::kDeutsch);
    t->Description.Set(novek::Utf8ToCp1252(description).value());
    t->DayIndex = static_cast<std::int16_t>(day - 1);
    t->MonthIndex = static_cast<std::int16_t>(month - 1);
    if (year != nullptr) {
        t->YearText.Set(year);
    }
    t->DurationText.Set(duration);
    t->LeadDaysText.Set(lead);
    t->Holiday = holiday ? 1 : 0;
    doc.Events.Insert(std::move(t));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_example FILE\n";
        return 2;
    }
    novek::TTerminDatei doc;
    Add(doc, "Geburtstag Oma Hilde", 14, 1, nullptr, "1", "14");
    Add(doc, "Geburtstag Jörg", 3, 3);
    Add(doc, "Hochzeitstag", 21, 6, nullptr, "1", "10");
    Add(doc, "Tag der Deutschen Einheit", 3, 10, nullptr, "1", "", true);
    Add(doc, "Geburtstag Anna", 22, 12);
    Add(doc, "1. Weihnachtstag", 25, 12, nullptr, "1", "", true);
    Add(doc, "2. Weihnachtstag", 26, 12, nullptr, "1", "", true);
    Add(doc, "Winterurlaub im Harz", 27, 12, nullptr, "5");
    Add(doc, "Zahnarzt, 9:30 Uhr", 12, 1, "2027");
    for (const char* todo : {"Geschenk für Anna besorgen", "Winterreifen prüfen"}) {
        doc.ToDos.Insert(std::make_unique<std::string>(novek::Utf8ToCp1252(todo).value()));
    }
    const auto saved = doc.SaveFile(argv[1]);
    if (!saved.Ok()) {
        std::cerr << saved.Message->Text << "\n";
        return 1;
    }
    return 0;
}
