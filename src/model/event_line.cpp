#include "model/event_line.hpp"

#include "model/calendar.hpp"
#include "text/str_to_num.hpp"

namespace novek {

std::string EventListLine(const TTermin& event, bool usDate) {
    const int day = event.DayIndex + 1;
    const int month = event.MonthIndex + 1;
    std::string line = DayMonthText(day, month, usDate);
    const int year = StrToNum(event.YearText.Text());
    if (year != 0) {
        line += FormatInt(usDate ? "/%02d\t" : "%02d\t", year % 100);
    } else {
        line += "\t";
    }
    line += FormatInt("D%02d\t", StrToNum(event.DurationText.Text()));
    line += event.Description.Text();
    return line;
}

}  // namespace novek
