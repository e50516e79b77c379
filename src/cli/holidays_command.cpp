/*
 * Parses and runs the holidays command: regions and list only print, add changes a calendar file.
 * ParseHolidays turns the words into a HolidaysRequest, the caller sets its File, and RunHolidays
 * carries it out. For add the order matters: take the lock, load, add the events in memory, save,
 * then report. The save is skipped when nothing was added.
 */
#include "cli/holidays_command.hpp"

#include <algorithm>

#include "app/calendar_file_messages.hpp"
#include "holidays/holiday_events.hpp"
#include "holidays/holiday_rules.hpp"
#include "model/termin_datei.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/text_ids.hpp"
#include "text/user_message.hpp"

namespace novek {

namespace {

// 1900..2199: the years a one-time event's six characters hold and the day
// axis works in.
std::optional<int> ParseYear(const std::string& text) {
    // The test for exactly four digits comes first, so std::stoi can neither throw nor accept a
    // sign or a space. "2199" passes, while "2200", "0999" and "+202" are refused.
    if (text.size() != 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int year = std::stoi(text);
    if (year < 1900 || year > 2199) {
        return std::nullopt;
    }
    return year;
}

// Month and day are built digit by digit to keep their leading zero: month 3 gives '0' + 0 and '0'
// + 3, so "03".
std::string Iso(const CivilDate& d) {
    std::string s = std::to_string(d.Year) + "-";
    s += static_cast<char>('0' + d.Month / 10);
    s += static_cast<char>('0' + d.Month % 10);
    s += '-';
    s += static_cast<char>('0' + d.Day / 10);
    s += static_cast<char>('0' + d.Day % 10);
    return s;
}

// An empty list prints no heading either.
void PrintLines(OutputBuffer& out, const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    out << heading << " (" << static_cast<int>(lines.size()) << "):\n";
    for (const std::string& line : lines) {
        out << "  " << line << '\n';
    }
}

}  // namespace

// Returns an empty string on success, else the message. `request` is filled along the way, so
// after an error it may hold an action and a region that must not be used.
std::string ParseHolidays(const std::vector<std::string>& positional, HolidaysRequest& request) {
    if (positional.empty()) {
        return "holidays takes regions, list REGION [YEAR...] or add REGION [YEAR...]";
    }
    request.Action = positional[0];
    if (request.Action == "regions") {
        return positional.size() == 1 ? std::string() : "holidays regions takes no arguments";
    }
    if (request.Action != "list" && request.Action != "add") {
        return "holidays takes regions, list REGION [YEAR...] or add REGION [YEAR...]";
    }
    if (positional.size() < 2) {
        return "holidays " + request.Action + " needs a region (see novek-cli holidays regions)";
    }
    request.Region = positional[1];
    for (std::size_t i = 2; i < positional.size(); ++i) {
        const auto year = ParseYear(positional[i]);
        if (!year) {
            return "holidays: " + positional[i] + " is no year of 1900 to 2199";
        }
        // Years are kept in the order given, duplicates included; none at all leaves the list
        // empty, for which RunHolidays puts in this year and the next.
        request.Years.push_back(*year);
    }
    return {};
}

int RunHolidays(const HolidaysRequest& request, const TodayDate& today, std::int16_t language,
                const HolidaysLock& lock, OutputBuffer& out, OutputBuffer& err) {
    if (request.Action == "regions") {
        for (const HolidayRegion& region : HolidayRegions()) {
            out << region.Code << '\t' << region.Name << '\n';
        }
        return out.Flush() ? 0 : 1;
    }
    const HolidayRegion* region = FindHolidayRegion(request.Region);
    // An unknown region counts as a usage error, hence 2 and not 1.
    if (region == nullptr) {
        err << "novek-cli: no holidays known for " << request.Region
            << " (see novek-cli holidays regions)\n";
        err.Flush();
        return 2;
    }
    std::vector<int> years = request.Years;
    if (years.empty()) {
        years = {today.Year, today.Year + 1};
    }
    if (request.Action == "list") {
        // std::unique removes only neighbours that are equal, so the sort must come first: 2026
        // 2025 2026 becomes 2025 2026. Asking for one year at a time below then prints the years
        // in rising order.
        std::sort(years.begin(), years.end());
        years.erase(std::unique(years.begin(), years.end()), years.end());
        for (const int year : years) {
            for (const HolidayEvent& e :
                 HolidayEventsOf(*region, std::vector<int>{year}, language)) {
                out << Iso(e.Date) << '\t' << Cp1252ToUtf8(e.Description) << '\n';
            }
        }
        return out.Flush() ? 0 : 1;
    }

    // Held from the read of the calendar to its save, so that a novek that
    // starts meanwhile cannot write over the new days when it ends.
    const std::shared_ptr<void> held = lock();
    // A null handle means that the lock was not obtained. Nothing has been read or written at this
    // point.
    if (!held) {
        err << "novek-cli: novek is running; it would overwrite " << request.File
            << " when it ends. Close it, then add the holidays again.\n";
        err.Flush();
        return 1;
    }
    TTerminDatei doc;
    const IoResult loaded = LoadCalendar(doc, request.File, today, language);
    // Printed even when the load succeeded, as a message can come with a usable calendar. The test
    // below then adds its general reason only if there was no message.
    if (loaded.Message) {
        err << "novek-cli: " << TerminalText(loaded.Message->Text) << '\n';
    }
    if (!doc.IsUsable() || !loaded.Ok()) {
        if (!loaded.Message) {
            err << "novek-cli: " << request.File << " is no usable calendar file\n";
        }
        err.Flush();
        return 1;
    }
    const std::vector<HolidayEvent> events = HolidayEventsOf(*region, years, language);
    // The yearly word is loaded in the same language and with the same length, 6, as the first
    // entry of the list of years.
    const HolidayAddReport report =
        AddHolidayEvents(doc.Events, *region, events, LoadText(language, kTextEveryYear, 6));
    // With nothing new the file is not written at all, so repeating the same add leaves it
    // untouched.
    if (report.Added > 0) {
        const IoResult saved = SaveCalendar(doc, request.File, language);
        if (!saved.Ok()) {
            err << "novek-cli: "
                << (saved.Message ? TerminalText(saved.Message->Text)
                                  : "cannot write " + request.File)
                << '\n';
            err.Flush();
            return 1;
        }
        // A notice comes with a save that succeeded, so it goes to `err` without changing the
        // status.
        if (saved.Notice) {
            err << "novek-cli: " << TerminalText(saved.Notice->Text) << '\n';
            err.Flush();
        }
    }
    out << "added " << report.Added << " holidays of " << region->Code << " to " << request.File
        << '\n';
    PrintLines(out, "already in the calendar", report.Present);
    PrintLines(out, "already in the calendar, but not marked as a holiday",
               report.PresentUnflagged);
    // The calendar was full before the last event was added; those that did fit have been saved
    // above.
    if (report.Full) {
        out << "the calendar holds 16380 events, as many as it can: the rest was not added\n";
    }
    return out.Flush() ? 0 : 1;
}

}  // namespace novek
