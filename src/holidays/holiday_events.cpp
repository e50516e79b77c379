/*
 * Turns the holidays that HolidaysOf gives into named events and merges such events into an event
 * list. HolidayEventsOf settles the language and gives each holiday its text and yearly flag;
 * AddHolidayEvents looks for each event in the list and then either reports it or inserts a new
 * TTermin. The two meet in the text: both build it with NameOf and Cp1252Of, so a change to either
 * also changes which events count as already held.
 */
#include "holidays/holiday_events.hpp"

#include <algorithm>
#include <memory>

#include "holidays/holiday_names.hpp"
#include "model/collections.hpp"
#include "model/termin.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// Cuts after the conversion, so that 50 counts one-byte characters; cutting the UTF-8 text could
// split an "ö" in two.
std::string Cp1252Of(std::string_view utf8) {
    // Every name of the table is a Windows-1252 text; a test holds it to that.
    return Utf8ToCp1252(utf8).value_or(std::string(utf8)).substr(0, 50);
}

std::string NameOf(const Holiday& h, HolidayLanguage language, HolidayLanguage own) {
    return h.Substitute ? SubstituteName(h.NameId, language, own)
                        : std::string(HolidayName(h.NameId, language, own));
}

std::string DateLine(const HolidayEvent& e) {
    auto two = [](int v) {
        return std::string{static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
    };
    std::string line = two(e.Date.Day) + "." + two(e.Date.Month) + ".";
    if (!e.EveryYear) {
        line += std::to_string(e.Date.Year);
    }
    return line + " " + Cp1252ToUtf8(e.Description);
}

}  // namespace

std::vector<HolidayEvent> HolidayEventsOf(const HolidayRegion& region, std::span<const int> years,
                                          std::int16_t language) {
    const auto lang =
        static_cast<HolidayLanguage>(language >= 0 && language < kLanguageCount ? language : 0);
    // Ascending years make a yearly event carry the earliest year asked for, and a year given
    // twice must not yield its one-time events twice.
    std::vector<int> sorted(years.begin(), years.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<HolidayEvent> events;
    for (const int year : sorted) {
        for (const Holiday& h : HolidaysOf(region, year)) {
            HolidayEvent e{h.Date, Cp1252Of(NameOf(h, lang, region.OwnLanguage)), h.EveryYear};
            // The years 2024 and 2025 give one New Year's Day, dated 2024, but two Easter Mondays,
            // 1 April 2024 and 21 April 2025.
            const bool seen = e.EveryYear &&
                              std::any_of(events.begin(), events.end(), [&](const HolidayEvent& o) {
                                  return o.EveryYear && o.Description == e.Description &&
                                         o.Date.Month == e.Date.Month && o.Date.Day == e.Date.Day;
                              });
            if (!seen) {
                events.push_back(std::move(e));
            }
        }
    }
    return events;
}

HolidayAddReport AddHolidayEvents(TTerminListe& events, const HolidayRegion& region,
                                  std::span<const HolidayEvent> holidays,
                                  std::string_view everyYearWord) {
    HolidayAddReport report;
    for (const HolidayEvent& h : holidays) {
        // The names the day has in every language, so that a calendar kept
        // in another language does not get the day twice.
        std::vector<std::string> names;
        for (const Holiday& any : HolidaysOf(region, h.Date.Year)) {
            if (any.Date != h.Date) {
                continue;
            }
            for (int l = 0; l < kLanguageCount; ++l) {
                names.push_back(
                    Cp1252Of(NameOf(any, static_cast<HolidayLanguage>(l), region.OwnLanguage)));
            }
        }
        if (std::find(names.begin(), names.end(), h.Description) == names.end()) {
            names.push_back(h.Description);
        }
        const TTermin* held = nullptr;
        events.ForEach([&](const TTermin& t) {
            if (held != nullptr || t.DayIndex != h.Date.Day - 1 ||
                t.MonthIndex != h.Date.Month - 1) {
                return;
            }
            // A year text that reads as 0 stands for a yearly event and matches both kinds of
            // holiday. A dated event matches only a one-time holiday of its own year, since it
            // cannot stand for a day that returns every year.
            const std::int16_t year = StrToNum(t.YearText.Text());
            if (year != 0 && (h.EveryYear || year != h.Date.Year)) {
                return;
            }
            const std::string_view text = t.Description.Text();
            if (std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return n == text; })) {
                held = &t;
            }
        });
        if (held != nullptr) {
            (held->Holiday != 0 ? report.Present : report.PresentUnflagged).push_back(DateLine(h));
            continue;
        }
        // Tested after the search, so days already held are still reported while the list is full;
        // the first day that needs a place ends the run.
        if (events.Count() >= MaxCollectionSize) {
            report.Full = true;
            break;
        }
        auto event = std::make_unique<TTermin>(std::int16_t{0});
        event->Description.Set(h.Description);
        event->DayIndex = static_cast<std::int16_t>(h.Date.Day - 1);
        event->MonthIndex = static_cast<std::int16_t>(h.Date.Month - 1);
        event->YearText.Set(h.EveryYear ? everyYearWord : std::to_string(h.Date.Year));
        event->DurationText.Set("1");
        event->LeadDaysText.Set("");
        event->Holiday = 1;
        // The new event is in the list before the next holiday is searched for, so a repeated
        // entry in `holidays` is reported as present.
        if (events.Insert(std::move(event)) == InsertResult::Inserted) {
            ++report.Added;
        }
    }
    return report;
}

}  // namespace novek
