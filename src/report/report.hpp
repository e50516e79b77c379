// The two printed reports, the current reminders and all events: a title and
// page number on every page, a header row, one row per entry, month-name rows
// and ruled lines, all shifted right by the left margin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/calendar.hpp"
#include "model/collections.hpp"
#include "reminders/reminder_list.hpp"
#include "report/report_canvas.hpp"
#include "text/user_message.hpp"

namespace novek {

class SettingsStore;

// The print settings as a report reads them (the fonts, DruckRand,
// DruckLinien and DruckMonate). Texts are Windows-1252.
struct ReportSettings {
    std::array<std::string, 3> Fonts;  // title, date, description font setting texts
    std::string MarginText = "1.0";    // centimetres, as typed
    bool Lines = true;
    bool Months = false;
};

// Reads them under the key names of `language`; a missing DruckLinien or
// DruckMonate has the default of the settings' key table (lines on, month
// names off), the one that the print dialog shows.
ReportSettings ReadReportSettings(const SettingsStore& store, std::int16_t language);

enum class ReportKind { Reminders, AllEvents };

struct ReportRow {
    int Month = 0;  // 1..12: the month of the entry's event
    std::string Date;
    std::string Second;  // the label, or the duration
    std::string Description;
};

struct ReportJob {
    ReportKind Kind = ReportKind::AllEvents;
    std::string Title;
    std::vector<ReportRow> Rows;
};

// The current reminders, in display order, titled with today's long date and
// the header sentence of the lead days.
ReportJob RemindersJob(const ReminderCollection& reminders, const TodayDate& today, int leadDays,
                       bool usDate, std::int16_t language);
// Every event in list order, titled "Alle Termine".
ReportJob AllEventsJob(const TTerminListe& events, bool usDate, std::int16_t language);

// The date column of the all-events report: "24.12.1996", "24.12." or, with
// the US-date flag, "12/24/1996", "12/24"; the year with all its digits.
std::string EventDateText(const TTermin& event, bool usDate);

// The left margin in centimetres: a decimal number with an optional sign,
// fraction and exponent after leading blanks; anything else gives 0.
double ParseMargin(std::string_view text);

// The left margin in device pixels, rounded to the nearest.
int MarginPixels(std::string_view marginText, int logPixelsX);
// Where the description column starts, for a date font `averageWidth` wide.
int DescriptionColumn(ReportKind kind, int averageWidth);
// False when a margin of `margin` pixels leaves no room for the columns on a
// page `horzRes` wide: the description column would start off the page, or
// the margin alone is as wide as the page.
bool MarginLeavesRoom(int margin, int horzRes, int descriptionColumn);
// The message of such a margin (caption 1001, stop icon).
UserMessage MarginMessage(std::int16_t language);

// Prints the job. Returns the message to show when the document cannot be
// started, or when the margin leaves no room for the columns; then nothing
// was drawn and no progress was shown.
std::optional<UserMessage> RunReport(const ReportJob& job, const ReportSettings& settings,
                                     std::int16_t language, ReportCanvas& canvas,
                                     ReportProgress& progress);

// The two reports as the print command calls them.
std::optional<UserMessage> PrintReminders(ReportCanvas& canvas, ReportProgress& progress,
                                          const ReminderCollection& reminders,
                                          const TodayDate& today, int leadDays, bool usDate,
                                          const ReportSettings& settings, std::int16_t language);
std::optional<UserMessage> PrintAllEvents(ReportCanvas& canvas, ReportProgress& progress,
                                          const TTerminListe& events, bool usDate,
                                          const ReportSettings& settings, std::int16_t language);

}  // namespace novek
