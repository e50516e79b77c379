/*
 * Tests the printed reports by recording the drawing calls as text and comparing them with
 * coordinates worked out by hand. Most tests go through AllEvents, which prints to a
 * RecordingCanvas and splits its output into ops, one per line; Page and Rows then narrow these to
 * one page or to the row texts. The usual page is 2400 by 3200 pixels at 300 per inch, and the
 * expected numbers rest on that and on the default font metrics. Progress and error messages are
 * checked with small doubles for the progress window and the canvas.
 */
#include "report/report.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "report/recording_canvas.hpp"
#include "support/event_rows.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

using fixture::EventRow;
using fixture::MakeList;

// `count` events on consecutive days from 1 January, "E0", "E1", ...
TTerminListe Numbered(int count, int month = 1) {
    // All names are built before a row points into them: growing the vector later could move the
    // strings and leave the c_str pointers dangling. Days stay within 1 to 28, so each date exists
    // in its month; E28 falls on the 1st of the next month.
    std::vector<std::string> names;
    std::vector<EventRow> rows;
    for (int k = 0; k < count; ++k) {
        names.push_back("E" + std::to_string(k));
    }
    for (int k = 0; k < count; ++k) {
        rows.push_back({.Day = 1 + k % 28,
                        .Month = month + k / 28,
                        .Year = "jedes",
                        .Duration = "1",
                        .Description = names[k].c_str()});
    }
    return MakeList(rows);
}

using Op = std::vector<std::string>;

// Turns the recorded text into one op per line, with fields parted by tabs. Even an empty line
// gives one empty field, so reading op[0] is valid for each op.
std::vector<Op> Split(const std::string& text) {
    std::vector<Op> ops;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Op op;
        std::size_t pos = 0;
        while (true) {
            const auto tab = line.find('\t', pos);
            // On the last field tab is npos; the length is then far too large and substr stops at
            // the end of the line. A trailing tab therefore yields an empty last field.
            op.push_back(line.substr(pos, tab - pos));
            if (tab == std::string::npos) {
                break;
            }
            pos = tab + 1;
        }
        ops.push_back(op);
    }
    return ops;
}

// The margin is text, as a user would type it; "1.0" is one centimetre, 300 / 2.54 = 118 pixels.
ReportSettings Print(bool lines, bool months = false, const char* margin = "1.0") {
    ReportSettings s;
    s.Lines = lines;
    s.Months = months;
    s.MarginText = margin;
    return s;
}

// Keeps each position in order, so a test can check the sequence of calls and not only the last
// value. The text is converted to UTF-8 to compare with the literals in this source.
class CountingProgress : public ReportProgress {
public:
    void Open(const std::string& text, std::int32_t total) override {
        Text = Cp1252ToUtf8(text);
        Total = total;
        ++Opened;
    }
    void Set(std::int32_t position) override { Positions.push_back(position); }
    void Close() override { ++Closed; }

    std::string Text;
    // Starts at -1 so that an opening with a total of 0 differs from no opening at all.
    std::int32_t Total = -1;
    int Opened = 0;
    int Closed = 0;
    std::vector<std::int32_t> Positions;
};

std::vector<Op> AllEvents(const TTerminListe& list, const ReportSettings& settings,
                          DeviceCaps caps = {}, RecordedMetrics metrics = {}, bool usDate = false,
                          std::int16_t language = 0) {
    std::ostringstream out;
    RecordingCanvas canvas(out, caps, metrics);
    NoProgress progress;
    // An empty result means the report was printed; otherwise it holds the message to show.
    EXPECT_FALSE(PrintAllEvents(canvas, progress, list, usDate, settings, language));
    return Split(out.str());
}

// The ops of page `n` (from 1), without the page and endpage lines.
std::vector<Op> Page(const std::vector<Op>& ops, int n) {
    // Index 0 of the result is the page title and index 1 the page number, which the page tests
    // rely on.
    std::vector<Op> page;
    bool in = false;
    for (const Op& op : ops) {
        if (op[0] == "page") {
            in = op[1] == std::to_string(n);
        } else if (op[0] == "endpage") {
            in = false;
        } else if (in) {
            page.push_back(op);
        }
    }
    return page;
}

int CountPages(const std::vector<Op>& ops) {
    int pages = 0;
    for (const Op& op : ops) {
        pages += op[0] == "page" ? 1 : 0;
    }
    return pages;
}

// The texts of the description column (and month names), in order.
std::vector<std::string> Rows(const std::vector<Op>& ops) {
    std::vector<std::string> rows;
    for (const Op& op : ops) {
        // Month names share the date column at x 0 with the dates, so they are told apart by their
        // first character: dates begin with a digit, names with a letter above '9'. The column
        // headings are skipped by their German words, so this works only for reports in German.
        if (op[0] == "text" && (op[1] == "desc" || (op[1] == "date" && op[3] == "0")) &&
            op[5] != "Beschreibung" && op[5] != "Datum" && (op[1] == "desc" || op[5][0] > '9')) {
            rows.push_back(op[5]);
        }
    }
    return rows;
}

// A margin of 118 leaves a width of 2400 - 118 = 2282, with the title at its middle, 1141, and the
// page number at its end. The row pitch is 84, 1.5 times the font height of 56. The header ends at
// 120 + 84 = 204 and the first row at 288, with texts lifted 14 above the line. The duration is
// padded to four characters.
TEST(Report, WorkedExampleAllEvents) {
    const TTerminListe list = MakeList(
        {{.Day = 24, .Month = 12, .Year = "1996", .Duration = "3", .Description = "Weihnachten"}});
    const auto ops = AllEvents(list, Print(true));
    // The checks below index up to ops[11], so a shorter recording has to end the test here.
    ASSERT_GE(ops.size(), 12u);
    EXPECT_EQ(ops[0], (Op{"doc", "Alle Termine"}));
    EXPECT_EQ(ops[1], (Op{"page", "1", "-118"}));
    EXPECT_EQ(ops[2], (Op{"text", "title", "6", "1141", "0", "Alle Termine"}));
    EXPECT_EQ(ops[3], (Op{"text", "title", "2", "2282", "0", "Seite 1"}));
    EXPECT_EQ(ops[4], (Op{"text", "date", "8", "0", "190", "Datum"}));
    EXPECT_EQ(ops[5], (Op{"text", "date", "8", "264", "190", "Dauer"}));
    EXPECT_EQ(ops[6], (Op{"text", "desc", "8", "484", "190", "Beschreibung"}));
    EXPECT_EQ(ops[7], (Op{"line", "0", "204", "2282", "204"}));
    EXPECT_EQ(ops[8], (Op{"text", "date", "8", "0", "274", "24.12.1996"}));
    EXPECT_EQ(ops[9], (Op{"text", "date", "8", "264", "274", "   3"}));
    EXPECT_EQ(ops[10], (Op{"text", "desc", "8", "484", "274", "Weihnachten"}));
    EXPECT_EQ(ops[11], (Op{"line", "0", "288", "2282", "288"}));
    // The last page is filled with 35 ruled slots in all; slot k ends at 204 + 84 k.
    const auto page = Page(ops, 1);
    // One line under the header and 35 under the slots make 36. Slot 35 ends at 204 + 84 * 35 =
    // 3144; another would end at 3228, below the page's 3200.
    std::vector<Op> lines;
    for (const Op& op : page) {
        if (op[0] == "line") {
            lines.push_back(op);
        }
    }
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines.back(), (Op{"line", "0", "3144", "2282", "3144"}));
    EXPECT_EQ(ops.back(), (Op{"enddoc"}));
    EXPECT_EQ(ops[ops.size() - 2], (Op{"endpage"}));
}

TEST(Report, WorkedExampleWithoutLines) {
    const TTerminListe list =
        MakeList({{.Day = 24, .Month = 12, .Year = "jedes", .Duration = "14", .Description = "X"}});
    const auto ops = AllEvents(list, Print(false));
    // L = 67, g = 6: header bottom trunc(120 + 67) = 187.
    EXPECT_EQ(ops[4], (Op{"text", "date", "8", "0", "181", "Datum"}));
    // Without lines there is no rule after the header, so the first row is already ops[7]. Its
    // baseline value is 187 + 67 - 6 = 248.
    EXPECT_EQ(ops[7], (Op{"text", "date", "8", "0", "248", "24.12."}));
    EXPECT_EQ(ops[8], (Op{"text", "date", "8", "264", "248", "  14"}));
    for (const Op& op : ops) {
        EXPECT_NE(op[0], "line");
    }
}

// 71 events are two full pages of 35 and one row more, so the last page shows that a single
// leftover row still gets its own title and page number.
TEST(Report, PageBreaksAfter35Slots) {
    const TTerminListe list = Numbered(71);
    const auto ops = AllEvents(list, Print(true));
    ASSERT_EQ(CountPages(ops), 3);
    EXPECT_EQ(Rows(Page(ops, 1)).size(), 35u);
    EXPECT_EQ(Rows(Page(ops, 2)).size(), 35u);
    EXPECT_EQ(Rows(Page(ops, 3)), (std::vector<std::string>{"E70"}));
    EXPECT_EQ(Page(ops, 2)[1], (Op{"text", "title", "2", "2282", "0", "Seite 2"}));
    EXPECT_EQ(Page(ops, 3)[1], (Op{"text", "title", "2", "2282", "0", "Seite 3"}));
    // The order of the rows is the list order across pages.
    std::vector<std::string> all = Rows(ops);
    ASSERT_EQ(all.size(), 71u);
    for (int k = 0; k < 71; ++k) {
        EXPECT_EQ(all[static_cast<std::size_t>(k)], "E" + std::to_string(k));
    }
}

TEST(Report, RowPitchFromTheTallerFont) {
    struct Case {
        int DateHeight;
        int DescHeight;
        bool Lines;
        int HeaderY;  // trunc(1.5 T + L) - g
    };
    const Case cases[] = {
        {51, 51, true, 120 + 77 - 13},  // L = 76.5 rounded away from zero, g = 13
        {51, 51, false, 120 + 61 - 5},  // L = 61.2, g = 4.9
        {40, 56, true, 190},            // the description font decides
        {56, 40, true, 190},
    };
    const TTerminListe list = Numbered(1);
    for (const Case& c : cases) {
        const auto ops = AllEvents(list, Print(c.Lines), {}, {80, 22, c.DateHeight, c.DescHeight});
        EXPECT_EQ(ops[4][4], std::to_string(c.HeaderY)) << c.DateHeight << "/" << c.DescHeight;
    }
}

// The whole text must be a number with a decimal point, otherwise the margin is 0: "1,5", "1.0 cm"
// and even a trailing blank fail, while a leading blank, a sign and an exponent are accepted. "
// 2.5" gives 2.5 * 300 / 2.54 = 295, so the origin is -295 and the width 2105. A negative margin
// widens the row area instead.
TEST(Report, MarginTexts) {
    struct Case {
        const char* Margin;
        int Origin;
        int PageX;  // W
    };
    const Case cases[] = {
        {"1.0", -118, 2282}, {"2", -236, 2164},   {"1,5", 0, 2400},     {"-1", 118, 2518},
        {"1.0 cm", 0, 2400}, {"1.0 ", 0, 2400},   {" 2.5", -295, 2105}, {"", 0, 2400},
        {".5", -59, 2341},   {"1e0", -118, 2282}, {"1E+0", -118, 2282}, {"1e", 0, 2400},
        {"+1", -118, 2282},  {"abc", 0, 2400},    {"1.", -118, 2282},   {".", 0, 2400},
    };
    const TTerminListe list = Numbered(1);
    for (const Case& c : cases) {
        const auto ops = AllEvents(list, Print(false, false, c.Margin));
        EXPECT_EQ(ops[1], (Op{"page", "1", std::to_string(c.Origin)})) << '"' << c.Margin << '"';
        EXPECT_EQ(ops[3][3], std::to_string(c.PageX)) << '"' << c.Margin << '"';
    }
}

// A year is printed only if its text is a number other than 0, and is padded to two digits: "5"
// becomes "05". Without a year the German form keeps its last dot, while the US form drops the
// slash.
TEST(Report, EventDates) {
    struct Case {
        const char* Year;
        bool Us;
        const char* Text;
    };
    const Case cases[] = {
        {"1996", false, "24.12.1996"}, {"1996", true, "12/24/1996"}, {"jedes", false, "24.12."},
        {"jedes", true, "12/24"},      {"5", false, "24.12.05"},     {"5", true, "12/24/05"},
        {"", false, "24.12."},         {"0", true, "12/24"},         {"every", false, "24.12."},
    };
    for (const Case& c : cases) {
        TTermin t(kDeutsch);
        t.DayIndex = 23;
        t.MonthIndex = 11;
        t.YearText.Set(c.Year);
        EXPECT_EQ(EventDateText(t, c.Us), c.Text) << c.Year << " " << c.Us;
    }
}

// The events are given out of date order: 29 February comes last but must print first, which also
// puts its month name first. March has two events and still gets one name.
TEST(Report, MonthNamesBeforeEachNewMonth) {
    const TTerminListe list = MakeList(
        {{.Day = 3, .Month = 3, .Year = "jedes", .Duration = "1", .Description = "a"},
         {.Day = 9, .Month = 3, .Year = "jedes", .Duration = "1", .Description = "b"},
         {.Day = 1, .Month = 4, .Year = "jedes", .Duration = "1", .Description = "c"},
         {.Day = 29, .Month = 2, .Year = "jedes", .Duration = "1", .Description = "leap"}});
    const auto ops = AllEvents(list, Print(true, true));
    EXPECT_EQ(Rows(ops),
              (std::vector<std::string>{"Februar", "leap", "März", "a", "b", "April", "c"}));
    // A month name stands on the row's bottom line, not lifted.
    EXPECT_EQ(ops[8], (Op{"text", "date", "8", "0", "288", "Februar"}));
}

TEST(Report, MonthNameThatDoesNotFitOpensTheNextPage) {
    // 33 January events fill slots 1..34 (with the month name); the February
    // name would take slot 35, whose next row no longer fits (y + 2L > H).
    std::vector<std::string> names;
    // The name and 33 events end slot 34 at 204 + 84 * 34 = 3060. A name and its first event need
    // 168 more, 3228, so both move on and no month name is left alone at the foot of a page.
    std::vector<EventRow> rows;
    for (int k = 0; k < 35; ++k) {
        names.push_back("E" + std::to_string(k));
    }
    for (int k = 0; k < 33; ++k) {
        rows.push_back({.Day = 1,
                        .Month = 1,
                        .Year = "jedes",
                        .Duration = "1",
                        .Description = names[k].c_str()});
    }
    rows.push_back(
        {.Day = 1, .Month = 2, .Year = "jedes", .Duration = "1", .Description = names[33].c_str()});
    rows.push_back(
        {.Day = 2, .Month = 2, .Year = "jedes", .Duration = "1", .Description = names[34].c_str()});
    const TTerminListe list = MakeList(rows);
    const auto ops = AllEvents(list, Print(true, true));
    ASSERT_EQ(CountPages(ops), 2);
    const auto first = Rows(Page(ops, 1));
    ASSERT_EQ(first.size(), 34u);
    EXPECT_EQ(first.front(), "Januar");
    EXPECT_EQ(Rows(Page(ops, 2)), (std::vector<std::string>{"Februar", "E33", "E34"}));
    // The empty slot is still ruled: 1 + 35 lines on page 1.
    int lines = 0;
    for (const Op& op : Page(ops, 1)) {
        lines += op[0] == "line" ? 1 : 0;
    }
    EXPECT_EQ(lines, 36);
}

TEST(Report, FontsTooLargeForAPageStillPrintEveryRow) {
    // One slot per page: the month name opens a page on its own.
    const TTerminListe list =
        MakeList({{.Day = 1, .Month = 1, .Year = "jedes", .Duration = "1", .Description = "a"},
                  {.Day = 2, .Month = 1, .Year = "jedes", .Duration = "1", .Description = "b"},
                  {.Day = 1, .Month = 5, .Year = "jedes", .Duration = "1", .Description = "c"}});
    // With fonts 300 high the pitch is 450, so two slots can never share a page of 600. Three
    // events and two month names thus need five pages, and the name cannot be kept with its first
    // event.
    const auto ops = AllEvents(list, Print(true, true), {2400, 600, 300, 300}, {80, 22, 300, 300});
    EXPECT_EQ(CountPages(ops), 5);
    EXPECT_EQ(Rows(ops), (std::vector<std::string>{"Januar", "a", "b", "Mai", "c"}));
}

// The document is still started and ended, so an empty list is no error, but no page is opened and
// no header drawn.
TEST(Report, NoEntriesGivesADocumentWithoutPages) {
    const TTerminListe list;
    const auto ops = AllEvents(list, Print(true, true));
    EXPECT_EQ(ops, (std::vector<Op>{{"doc", "Alle Termine"}, {"enddoc"}}));
}

// A height of 0 gives a pitch of 0, so moving down the page never reaches its end. The report must
// still finish, with both events on a single page.
TEST(Report, FontsOfZeroHeightStillEnd) {
    const TTerminListe list = Numbered(2);
    const auto ops = AllEvents(list, Print(false), {2400, 100, 300, 300}, {0, 0, 0, 0});
    EXPECT_EQ(CountPages(ops), 1);
    std::vector<std::string> descriptions;
    for (const Op& op : ops) {
        if (op[0] == "text" && op[1] == "desc") {
            descriptions.push_back(op[5]);
        }
    }
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Beschreibung", "E0", "E1"}));
}

// 36 events take two pages of 35 slots, so there are 70 calls. Positions rise to 35 on page 1 and
// to 36 on the first slot of page 2; the 34 blank slots after it repeat 36, so the position never
// passes the total.
TEST(Report, Progress) {
    const TTerminListe list = Numbered(36);
    std::ostringstream out;
    RecordingCanvas canvas(out, {}, {});
    CountingProgress progress;
    PrintAllEvents(canvas, progress, list, false, Print(true), 0);
    EXPECT_EQ(progress.Opened, 1);
    EXPECT_EQ(progress.Closed, 1);
    EXPECT_EQ(progress.Text, "Ausdruck läuft");
    EXPECT_EQ(progress.Total, 36);
    // One call per slot: 35 on each page, the last page filled up with the final count.
    ASSERT_EQ(progress.Positions.size(), 70u);
    EXPECT_EQ(progress.Positions[0], 1);
    EXPECT_EQ(progress.Positions[34], 35);
    EXPECT_EQ(progress.Positions[35], 36);
    EXPECT_EQ(progress.Positions.back(), 36);
}

// Refuses the document but records like its base otherwise, so any drawing after the refusal would
// show up in the output.
class FailingCanvas : public RecordingCanvas {
public:
    explicit FailingCanvas(std::ostream& out) : RecordingCanvas(out, {}, {}) {}
    bool StartDoc(const std::string&) override { return false; }
};

TEST(Report, StartDocFailureShowsTheMessageAndDrawsNothing) {
    const TTerminListe list = Numbered(3);
    std::ostringstream out;
    FailingCanvas canvas(out);
    CountingProgress progress;
    const auto message = PrintAllEvents(canvas, progress, list, false, Print(true), 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Text, "Kein Zugriff auf konfigurierten Drucker!");
    EXPECT_EQ(message->Caption, "Problem!");
    EXPECT_EQ(message->Flags, kMbIconStop);
    EXPECT_EQ(out.str(), "");
    // The progress window may be opened only after the document has started, or it would stay
    // behind the error message.
    EXPECT_EQ(progress.Opened, 0);
}

// Fonts too large for the page (3200 pixels high): every entry is drawn,
// one a page, with its bottom on the page; the header row stays where the
// title, the header and the row fit stacked, and is left out where not.
TEST(Report, FontsTooLargeForThePageStillPrintEveryRow) {
    // The fields are stacked at bare font height here, without the usual spacing. Three times 900
    // is 2700 and fits in 3200. Three times 1200 is 3600, so the header goes and the row ends at
    // 2400. With a row of 2500 even title and row need 3700, so the row's bottom is held at 3200
    // and it runs up into the title.
    const struct {
        const char* Name;
        RecordedMetrics Metrics;
        bool Header;
        int RowBottom;  // of the entry, on every page
    } cases[] = {
        {"header and row stacked", {900, 22, 900, 900}, true, 2700},
        {"no room for the header", {1200, 22, 1200, 1200}, false, 2400},
        {"row taller than the rest of the page", {1200, 22, 2500, 2500}, false, 3200},
    };
    for (const auto& c : cases) {
        const TTerminListe list = Numbered(3);
        const auto ops = AllEvents(list, Print(true), {}, c.Metrics);
        std::vector<std::string> descriptions;
        int pages = 0;
        for (const Op& op : ops) {
            pages += op[0] == "page" ? 1 : 0;
            if (op[0] == "text" && op[1] == "desc") {
                descriptions.push_back(op[5]);
                if (op[5] != "Beschreibung") {
                    EXPECT_EQ(op[4], std::to_string(c.RowBottom)) << c.Name << " " << op[5];
                }
            }
        }
        std::vector<std::string> expected;
        for (const char* e : {"E0", "E1", "E2"}) {
            // Each page carries one entry, so where the header fits it is repeated before every
            // entry.
            if (c.Header) {
                expected.push_back("Beschreibung");
            }
            expected.push_back(e);
        }
        EXPECT_EQ(descriptions, expected) << c.Name;
        EXPECT_EQ(pages, 3) << c.Name;
    }
}

// The description column has to start on the page. 17 cm is 2008 pixels and leaves 392, less than
// the 484 needed, while 16 cm leaves about 510. To the left, -4 puts the column at 484 - 472 = 12,
// still on the page, and -5 at -107, beyond its edge.
TEST(Report, MarginWithoutRoomForTheColumnsIsRefused) {
    // At 300 pixels per inch on a page 2400 wide: the description column of
    // all events starts 484 pixels right of the margin.
    const struct {
        const char* Margin;
        bool Printed;
    } cases[] = {{"1.0", true},  {"-1", true}, {"16", true},  {"17", false},
                 {"100", false}, {"-4", true}, {"-5", false}, {"-30", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Margin);
        std::ostringstream out;
        RecordingCanvas canvas(out, {}, {});
        CountingProgress progress;
        const auto message =
            PrintAllEvents(canvas, progress, Numbered(2), false, Print(true, false, c.Margin), 0);
        EXPECT_EQ(!message, c.Printed) << c.Margin;
        if (!c.Printed && message) {
            EXPECT_EQ(message->Text,
                      "Der linke Rand lässt auf der Seite keinen Platz für die Spalten.");
            EXPECT_EQ(message->Flags, kMbIconStop);
            EXPECT_EQ(progress.Opened, 0) << c.Margin;
            // A refused margin must be noticed before the first page opens, so that no sheet is
            // printed.
            EXPECT_EQ(out.str().find("page\t"), std::string::npos) << c.Margin;
        }
    }
    // Fonts so wide that the columns start beyond the page are not the margin's fault.
    EXPECT_TRUE(MarginLeavesRoom(118, 2400, 5000));
    // A margin as wide as the page, to either side, is refused even when the fonts are too wide,
    // since it alone moves everything off the page.
    EXPECT_FALSE(MarginLeavesRoom(2400, 2400, 5000));
    EXPECT_FALSE(MarginLeavesRoom(-2400, 2400, 5000));
}

// The reminder report has its own columns, at 330 and 594, but the same row pitch: its second row
// is at 274 + 84 = 358. Its title depends on the lead days; 1 gives "Heute und Morgen", and the
// event of the 24th is marked as today's.
TEST(Report, RemindersColumnsAndTitle) {
    const TTerminListe list = MakeList(
        {{.Day = 24, .Month = 12, .Year = "jedes", .Duration = "1", .Description = "Heiligabend"},
         {.Day = 25, .Month = 12, .Year = "1996", .Duration = "2", .Description = "Weihnachten"}});
    ReminderSettings rs;
    rs.LeadDays = 1;
    const TodayDate today = TodayDate::FromDate(1996, 12, 24);
    const auto reminders = BuildReminders(list, today, rs);
    ASSERT_EQ(reminders.size(), 2u);
    std::ostringstream out;
    RecordingCanvas canvas(out, {}, {});
    NoProgress progress;
    PrintReminders(canvas, progress, reminders, today, 1, false, Print(true), 0);
    const auto ops = Split(out.str());
    const std::string title = " 24.12.1996  - Termine von Heute und Morgen.";
    EXPECT_EQ(ops[0], (Op{"doc", title}));
    EXPECT_EQ(ops[2], (Op{"text", "title", "6", "1141", "0", title}));
    EXPECT_EQ(ops[5], (Op{"text", "date", "8", "330", "190", "Wann"}));
    EXPECT_EQ(ops[6], (Op{"text", "desc", "8", "594", "190", "Beschreibung"}));
    EXPECT_EQ(ops[8][3], "0");
    // The date is compared with the reminder's own text, so the test checks that the report prints
    // it unchanged and not how it is formed.
    EXPECT_EQ(ops[8][5], Cp1252ToUtf8(reminders[0]->DateText.Text()));
    EXPECT_EQ(ops[9], (Op{"text", "date", "8", "330", "274", "*HEUTE*"}));
    EXPECT_EQ(ops[10], (Op{"text", "desc", "8", "594", "274", "Heiligabend"}));
    EXPECT_EQ(ops[13], (Op{"text", "date", "8", "330", "358", "Morgen"}));
}

// With no reminders the progress still opens once with a total of 0 and closes once. The title
// shows the other wording, with the number of days, and the US date order.
TEST(Report, EmptyReminderListStillOpensAndClosesTheProgress) {
    const ReminderCollection none;
    std::ostringstream out;
    RecordingCanvas canvas(out, {}, {});
    CountingProgress progress;
    PrintReminders(canvas, progress, none, TodayDate::FromDate(2024, 2, 29), 7, true, Print(true),
                   0);
    EXPECT_EQ(progress.Opened, 1);
    EXPECT_EQ(progress.Closed, 1);
    EXPECT_EQ(progress.Total, 0);
    EXPECT_EQ(Split(out.str()),
              (std::vector<Op>{{"doc", " 2/29/2024  - Termine der nächsten 7 Tage."}, {"enddoc"}}));
}

// Runs the same one-event report in languages 0 to 5 and compares each heading with the catalogue
// entry, converted from code page 1252. Month names are on, so ops[8] is the name of March.
TEST(Report, TextsOfEveryLanguage) {
    const TTerminListe list =
        MakeList({{.Day = 1, .Month = 3, .Year = "jedes", .Duration = "1", .Description = "x"}});
    for (std::int16_t language = 0; language < 6; ++language) {
        const auto ops = AllEvents(list, Print(true, true), {}, {}, false, language);
        const auto utf8 = [language](std::uint16_t id) {
            return Cp1252ToUtf8(LoadText(language, id, 255));
        };
        EXPECT_EQ(ops[0][1], utf8(1051));
        EXPECT_EQ(ops[3][5].back(), '1');
        EXPECT_EQ(ops[4][5], utf8(1053));
        EXPECT_EQ(ops[5][5], utf8(1054));
        EXPECT_EQ(ops[6][5], utf8(1055));
        EXPECT_EQ(ops[8][5], utf8(116));
        // A '%' left in the page number would mean that the placeholder in the catalogue text was
        // not filled in.
        EXPECT_EQ(ops[3][5].find('%'), std::string::npos);
    }
    // One literal check guards against the report and the catalogue lookup above being wrong in
    // the same way.
    EXPECT_EQ(AllEvents(list, Print(true), {}, {}, false, 1)[3][5], "Page 1");
}

}  // namespace
}  // namespace novek
