/*
 * Turns reminders or the event list into printed pages. PrintReminders and PrintAllEvents each
 * build a ReportJob, a title with rows of plain text, and hand it to RunReport, which lays out
 * both kinds alike except for the column widths and the second column's heading. RunReport keeps a
 * fixed order: open the document, create the fonts, check the margin, then print page by page. A
 * returned message means that no page was printed; no value means success.
 */
#include "report/report.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/settings_store.hpp"
#include "report/report_texts.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// Layout quantities are 16-bit device pixels.
std::int16_t Int16(long v) {
    // Wraps where Saturate would stop at the limit: 40000 becomes -25536.
    return static_cast<std::int16_t>(v);
}

// A whole number of pixels; out-of-range values (and NaN, at the low end)
// stay at the 16-bit limits.
std::int16_t Saturate(double whole) {
    // The negated test also catches NaN, which fails every ordering comparison and must not reach
    // the cast.
    if (!(whole > -32768.0)) {
        return -32768;
    }
    if (whole > 32767.0) {
        return 32767;
    }
    return static_cast<std::int16_t>(whole);
}

// Halves away from zero.
std::int16_t Nearest(double x) {
    return Saturate(std::round(x));
}

std::int16_t Trunc(double x) {
    return Saturate(std::trunc(x));
}

// Every text a report prints, loaded once.
struct Texts {
    std::string Page;  // "Seite %i"
    std::string DateTitle;
    std::string SecondTitle;
    std::string DescTitle;
    std::array<std::string, 12> MonthNames;
    std::string Progress;
    std::array<std::string, 3> FontDefaults;
    UserMessage NoPrinter;
};

// Month names and default fonts are fetched by counting up from a first text id, so those ids must
// stay consecutive: January to December, and the fonts in ReportFont's order.
Texts LoadReportTexts(ReportKind kind, std::int16_t language) {
    Texts t;
    t.Page = ReportText(language, kTextPageFormat);
    t.DateTitle = ReportText(language, kTextDateColumn);
    t.SecondTitle =
        ReportText(language, kind == ReportKind::Reminders ? kTextWhenColumn : kTextDurationColumn);
    t.DescTitle = ReportText(language, kTextDescriptionColumn);
    for (int m = 0; m < 12; ++m) {
        t.MonthNames[static_cast<std::size_t>(m)] =
            ReportText(language, static_cast<std::uint16_t>(kTextJanuary + m));
    }
    t.Progress = ReportText(language, kTextPrinting);
    for (std::uint16_t k = 0; k < 3; ++k) {
        t.FontDefaults[k] =
            ReportText(language, static_cast<std::uint16_t>(kTextDefaultHeadingFont + k));
    }
    t.NoPrinter = {MessageText(language, kTextNoPrinterAccess),
                   MessageText(language, kTextProblemCaption), kMbIconStop};
    return t;
}

}  // namespace

ReportSettings ReadReportSettings(const SettingsStore& store, std::int16_t language) {
    ReportSettings s;
    // Key, default text and index advance together, so the three font keys must be consecutive and
    // in the same order as their default texts.
    for (std::uint16_t k = 0; k < 3; ++k) {
        s.Fonts[k] =
            store.ReadSetting(language, static_cast<std::uint16_t>(kDruckUeberschriftFont + k),
                              static_cast<std::uint16_t>(kTextDefaultHeadingFont + k), 255);
    }
    s.MarginText = store.ReadSetting(language, kDruckRand, kTextDefaultLeftMargin, 256);
    // The defaults of the key table, which the print dialog shows too.
    s.Lines = store.ReadIntDefaulted(language, kDruckLinien) != 0;
    s.Months = store.ReadIntDefaulted(language, kDruckMonate) != 0;
    return s;
}

std::string EventDateText(const TTermin& event, bool usDate) {
    const int day = event.DayIndex + 1;
    const int month = event.MonthIndex + 1;
    const int year = StrToNum(event.YearText.Text());
    std::string text = DayMonthText(day, month, usDate);
    // Year 0 leaves the date without a year. Only the US form gets a separator here; otherwise the
    // year directly follows DayMonthText's result.
    if (year != 0) {
        if (usDate) {
            text += '/';
        }
        text += FormatInt("%02d", year);
    }
    return text;
}

ReportJob RemindersJob(const ReminderCollection& reminders, const TodayDate& today, int leadDays,
                       bool usDate, std::int16_t language) {
    ReportJob job;
    job.Kind = ReportKind::Reminders;
    job.Title = FormatDate(today.Day, today.Month, today.Year, usDate) + " - " +
                HeaderSentence(leadDays, language);
    job.Rows.reserve(reminders.size());
    // Copies the texts, so the finished job no longer depends on the reminders or their events.
    // Each reminder must have its Event set. The month is that of the event's own date and serves
    // only the month headings.
    for (const auto& r : reminders) {
        job.Rows.push_back({r->Event->MonthIndex + 1, std::string(r->DateText.Text()),
                            std::string(r->Label.Text()),
                            std::string(r->Event->Description.Text())});
    }
    return job;
}

ReportJob AllEventsJob(const TTerminListe& events, bool usDate, std::int16_t language) {
    ReportJob job;
    job.Kind = ReportKind::AllEvents;
    job.Title = ReportText(language, kTextAllEventsTitle);
    job.Rows.reserve(static_cast<std::size_t>(events.Count()));
    // Rows keep the list's order. RunReport prints a month name at each change of month, so a list
    // not sorted by month would repeat names.
    events.ForEach([&](const TTermin& t) {
        job.Rows.push_back({t.MonthIndex + 1, EventDateText(t, usDate),
                            FormatInt("%4d", StrToNum(t.DurationText.Text())),
                            std::string(t.Description.Text())});
    });
    return job;
}

// Accepts leading blanks, a sign, digits with a point, and an exponent; anything else gives 0.
// "2.5", ".5" and "1e1" pass, while "2,5" stops at the comma and "2.5 " at the trailing blank, so
// both give 0. The scan is needed because strtod alone would also take "inf", "0x10" or just the
// valid front part of a text.
double ParseMargin(std::string_view text) {
    std::size_t i = 0;
    const auto digitAt = [&](std::size_t k) {
        return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) != 0;
    };
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    bool mantissa = false;
    while (digitAt(i)) {
        ++i;
        mantissa = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digitAt(i)) {
            ++i;
            mantissa = true;
        }
    }
    if (!mantissa) {
        return 0.0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
            ++k;
        }
        if (!digitAt(k)) {
            return 0.0;
        }
        while (digitAt(k)) {
            ++k;
        }
        i = k;
    }
    if (i != text.size()) {
        return 0.0;
    }
    // The characters checked are those of the C locale's number syntax.
    const std::string number(text.substr(start, i - start));
    const double value = std::strtod(number.c_str(), nullptr);
    // "1e999" passes the scan but overflows to infinity, so it gives 0 too.
    return std::isfinite(value) ? value : 0.0;
}

// The text is in centimetres: "2.5" at 600 pixels per inch is 590.55, rounded to 591.
int MarginPixels(std::string_view marginText, int logPixelsX) {
    return Nearest(ParseMargin(marginText) * logPixelsX / 2.54);
}

// The factors must match those of x2 and x3 in RunReport, or the margin check would judge another
// column than the one printed. With an average width of 22, reminders give 330 + 264 = 594 and the
// event list 264 + 220 = 484.
int DescriptionColumn(ReportKind kind, int averageWidth) {
    // In full, without the 16-bit wrap of the page's layout quantities.
    const bool allEvents = kind == ReportKind::AllEvents;
    return static_cast<int>(std::trunc((allEvents ? 12.0 : 15.0) * averageWidth) +
                            std::trunc((allEvents ? 10.0 : 12.0) * averageWidth));
}

bool MarginLeavesRoom(int margin, int horzRes, int descriptionColumn) {
    if (margin >= horzRes || margin <= -horzRes) {
        return false;
    }
    // Fonts so wide that the description column starts beyond the page are
    // not the margin's fault.
    if (descriptionColumn >= horzRes) {
        return true;
    }
    // A negative margin passes as long as the description column still starts on the page. With
    // that column at 594 and a page 4800 wide, 4200 passes (4794), 4300 fails (4894) and -600
    // fails (-6).
    const long start = static_cast<long>(margin) + descriptionColumn;
    return start >= 0 && start < horzRes;
}

UserMessage MarginMessage(std::int16_t language) {
    return {MessageText(language, kTextMarginLeavesNoRoom),
            MessageText(language, kTextProblemCaption), kMbIconStop};
}

std::optional<UserMessage> RunReport(const ReportJob& job, const ReportSettings& settings,
                                     std::int16_t language, ReportCanvas& canvas,
                                     ReportProgress& progress) {
    const Texts texts = LoadReportTexts(job.Kind, language);
    if (!canvas.StartDoc(job.Title)) {
        return texts.NoPrinter;
    }
    const DeviceCaps caps = canvas.Caps();
    const std::int16_t margin = Int16(MarginPixels(settings.MarginText, caps.LogPixelsX));
    // The x positions count from the margin, so width is where the page's right edge lies: 4800 -
    // 591 = 4209.
    const std::int16_t width = Int16(caps.HorzRes - margin);
    const std::int16_t height = Int16(caps.VertRes);
    const bool allEvents = job.Kind == ReportKind::AllEvents;

    for (int k = 0; k < 3; ++k) {
        // A copy, because ParseFontString overwrites an empty setting. The index k serves the
        // settings, the defaults and ReportFont alike, so all three must keep one order.
        std::string setting = settings.Fonts[static_cast<std::size_t>(k)];
        TLogFont font;
        std::string style;
        ParseFontString(setting, texts.FontDefaults[static_cast<std::size_t>(k)], font, style,
                        caps.LogPixelsY);
        canvas.CreateFont(static_cast<ReportFont>(k), font);
    }
    // A margin that moves the columns off the page would print pages that
    // show nothing.
    canvas.SelectFont(ReportFont::Date);
    if (!MarginLeavesRoom(margin, caps.HorzRes,
                          DescriptionColumn(job.Kind, canvas.Metrics().AveCharWidth))) {
        // The document is already open and has to be ended; progress is opened only after this
        // check, so it needs no closing.
        canvas.EndDoc();
        return MarginMessage(language);
    }

    std::size_t next = 0;
    const std::size_t count = job.Rows.size();
    progress.Open(texts.Progress, static_cast<std::int32_t>(count));

    canvas.SelectFont(ReportFont::Title);
    // 0 matches no month from 1 to 12, so the first row gets a heading. The value lives across
    // pages: a month that runs on to the next page isn't named again.
    int lastMonth = 0;
    int page = 0;
    // Without entries there is no page, unless the document needs one: then
    // the title and the header row over empty rows.
    while (next < count || (page == 0 && canvas.PageWhenEmpty())) {
        ++page;
        canvas.StartPage(page, -margin);

        canvas.SelectFont(ReportFont::Title);
        canvas.SetTextAlign(kAlignCenterTop);
        const int titleHeight = canvas.TextExtentHeight(job.Title);
        canvas.TextOut(Nearest(width / 2.0), 0, job.Title);
        canvas.SetTextAlign(kAlignRightTop);
        canvas.TextOut(width, 0, FormatInt(texts.Page, page));

        canvas.SelectFont(ReportFont::Date);
        const TextMetric date = canvas.Metrics();
        const int avg = date.AveCharWidth;
        const std::int16_t x2 = Trunc((allEvents ? 12.0 : 15.0) * avg);
        const std::int16_t x3 = Int16(x2 + Trunc((allEvents ? 10.0 : 12.0) * avg));
        canvas.SetTextAlign(kAlignLeftBottom);
        canvas.SelectFont(ReportFont::Desc);
        const TextMetric desc = canvas.Metrics();
        const int cell = date.Height > desc.Height ? date.Height : desc.Height;
        // With a cell of 56, ruled pages get a pitch of 84 and a lift of 14, plain ones 67 and 6.
        // The lift raises the text from the slot's bottom to its middle.
        std::int16_t pitch = Nearest(cell * (settings.Lines ? 1.5 : 1.2));
        // A pitch of 0 (fonts without height) would never fill a page.
        if (pitch < 1) {
            pitch = 1;
        }
        std::int16_t lift = Nearest((pitch - cell) / 2.0);

        std::int16_t y = Trunc(titleHeight * 1.5 + pitch);
        // Fonts too large for the page: the first row would end below it and
        // every page would come out blank. Such a page stacks the title, the
        // header row and the first row without spacing; where even that does
        // not fit it leaves out the header row, and the row ends no lower
        // than the page, so that every entry shows.
        bool header = true;
        std::int16_t firstBottom = Int16(y + pitch);
        // Added up as long, so that the sum can't wrap and hide the overflow. With title height
        // 400 and cell 300, a page of 1000 just holds title, header and row; one of 900 loses the
        // header, and its first row ends at 700.
        if (static_cast<long>(y) + pitch > height) {
            lift = 0;
            if (static_cast<long>(titleHeight) + 2L * cell <= height) {
                y = Int16(titleHeight + cell);
                firstBottom = Int16(y + cell);
            } else {
                header = false;
                firstBottom = Int16(std::min<long>(static_cast<long>(titleHeight) + cell, height));
            }
        }
        // Captures y by reference, so it draws at the bottom of whichever slot y stands for when
        // called.
        const auto rule = [&] {
            if (settings.Lines) {
                canvas.Line(0, y, width, y);
            }
        };
        if (header) {
            canvas.SelectFont(ReportFont::Date);
            canvas.TextOut(0, y - lift, texts.DateTitle);
            canvas.TextOut(x2, y - lift, texts.SecondTitle);
            canvas.SelectFont(ReportFont::Desc);
            canvas.TextOut(x3, y - lift, texts.DescTitle);
            rule();
        }
        y = firstBottom;

        bool firstSlot = true;
        do {
            // Once the rows run out, the slots still go on to the page's end, so a ruled last page
            // is filled with empty lines.
            if (next < count) {
                const ReportRow& row = job.Rows[next];
                canvas.SelectFont(ReportFont::Date);
                // A month name takes a slot of its own and leaves next unchanged; its row follows
                // in the next slot or on the next page. Below the first slot a name needs room for
                // two more slots, or this slot stays blank and the name opens the next page: with
                // pitch 84 and height 3000, y = 2850 is too low (3018).
                if (settings.Months && row.Month != lastMonth) {
                    // A month name opens the first slot of a page however
                    // large the fonts, so that every row is printed.
                    if (firstSlot || y + 2 * pitch <= height) {
                        // A month outside 1 to 12 takes January's name, which keeps the index
                        // inside the array.
                        const int m = row.Month >= 1 && row.Month <= 12 ? row.Month : 1;
                        canvas.TextOut(0, y, texts.MonthNames[static_cast<std::size_t>(m - 1)]);
                        lastMonth = row.Month;
                    }
                } else {
                    canvas.TextOut(0, y - lift, row.Date);
                    canvas.TextOut(x2, y - lift, row.Second);
                    canvas.SelectFont(ReportFont::Desc);
                    canvas.TextOut(x3, y - lift, row.Description);
                    ++next;
                }
            }
            rule();
            // The sum may pass 32767 and turn negative. The unsigned comparison below still ends
            // the page then: 32700 + 100 is stored as -32736 but compared as 32800.
            y = Int16(y + pitch);
            progress.Set(static_cast<std::int32_t>(next));
            firstSlot = false;
        } while (static_cast<std::uint16_t>(y) <= static_cast<std::uint16_t>(height));
        canvas.EndPage();
    }
    canvas.EndDoc();
    progress.Close();
    return std::nullopt;
}

std::optional<UserMessage> PrintReminders(ReportCanvas& canvas, ReportProgress& progress,
                                          const ReminderCollection& reminders,
                                          const TodayDate& today, int leadDays, bool usDate,
                                          const ReportSettings& settings, std::int16_t language) {
    // leadDays goes only into the title and selects no rows, so it has to match the window the
    // reminders were built with.
    return RunReport(RemindersJob(reminders, today, leadDays, usDate, language), settings, language,
                     canvas, progress);
}

std::optional<UserMessage> PrintAllEvents(ReportCanvas& canvas, ReportProgress& progress,
                                          const TTerminListe& events, bool usDate,
                                          const ReportSettings& settings, std::int16_t language) {
    // Prints the whole list, due or not; an empty one gives no page unless the canvas asks for it.
    return RunReport(AllEventsJob(events, usDate, language), settings, language, canvas, progress);
}

}  // namespace novek
