#include "model/event_line.hpp"

#include "model/calendar.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// "%02d", without the general formatter for the two-digit values that nearly
// every line has.
void AppendTwoDigits(std::string& out, int value) {
    if (value >= 0 && value <= 99) {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
    } else {
        out += FormatInt("%02d", value);
    }
}

}  // namespace

std::string EventListLine(const TTermin& event, bool usDate) {
    std::string line;
    AppendEventListLine(line, event, usDate);
    return line;
}

void AppendEventListLine(std::string& out, const TTermin& event, bool usDate) {
    const int day = event.DayIndex + 1;
    const int month = event.MonthIndex + 1;
    out += DayMonthText(day, month, usDate);
    const int year = StrToNum(event.YearText.Text());
    if (year != 0) {
        if (usDate) {
            out += '/';
        }
        AppendTwoDigits(out, year % 100);
    }
    out += "\tD";
    AppendTwoDigits(out, StrToNum(event.DurationText.Text()));
    out += '\t';
    out += event.Description.Text();
}

LineBlock EventListLines(const TTerminListe& events, bool usDate) {
    LineBlock lines;
    // Date, year, duration and the tabs take 14 bytes; descriptions are short.
    lines.Reserve(static_cast<std::size_t>(events.Count()),
                  static_cast<std::size_t>(events.Count()) * 40);
    events.ForEach([&](const TTermin& t) {
        AppendEventListLine(lines.Open(), t, usDate);
        lines.End();
    });
    return lines;
}

}  // namespace novek
