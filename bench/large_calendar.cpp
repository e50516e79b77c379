#include "large_calendar.hpp"

#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"

namespace novek {

void FillLargeCalendar(TTerminDatei& doc, int events, int year) {
    std::uint32_t seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < events; ++i) {
        auto t = std::make_unique<TTermin>(kDeutsch);
        t->DayIndex = static_cast<std::int16_t>(next() % 31);
        t->MonthIndex = static_cast<std::int16_t>(next() % 12);
        t->Description.Set(FormatInt("Termin Nummer %i", i));
        switch (i % 4) {
            case 0:  // one-time, last, this or next year
                t->YearText.Set(FormatInt("%4i", year - 1 + static_cast<int>(next() % 3)));
                break;
            case 1:  // multi-day
                t->DurationText.Set(FormatInt("%i", 2 + static_cast<int>(next() % 13)));
                break;
            case 2:  // with own lead days
                t->LeadDaysText.Set(FormatInt("%i", static_cast<int>(next() % 30)));
                t->Holiday = static_cast<std::int16_t>(next() % 2);
                break;
            default:
                break;
        }
        doc.Events.Insert(std::move(t));
    }
    for (int i = 0; i < 20; ++i) {
        doc.ToDos.Insert(std::make_unique<std::string>(FormatInt("Erledigen %i", i)));
    }
}

}  // namespace novek
