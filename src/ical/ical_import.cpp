#include "ical/ical_import.hpp"

#include <libical/ical.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_set>

#include "ical/ical_dates.hpp"
#include "ical/ical_export.hpp"
#include "model/calendar.hpp"
#include "reminders/start_check.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

constexpr int kMaxDurationDays = 999;  // the duration text holds three digits

// ---------------------------------------------------------------------------
// The file's structure, read without libical: libical's string reader looks
// for the end of the line again for every 80 bytes it takes (quadratic in a
// long line), its tree of a whole file takes some fifty times the file, and
// it frees nested components recursively. So the file is cut into its
// top-level components here, and libical parses one at a time, and of it
// only the properties that a calendar of Novek can hold.

// The longest line handed to libical. A longer summary is cut (it is cut to
// 50 characters anyway); any other property that long makes no sense.
constexpr std::size_t kMaxLine = 64u << 10;

// The logical lines of a text: a line with the lines folded into it (a line
// break followed by a blank or a tab), unfolded, at most kMaxLine bytes.
class LogicalLines {
public:
    LogicalLines(std::string_view text, std::size_t firstLine)
        : text_(text), lineNumber_(firstLine - 1) {}

    bool Next() {
        if (pos_ >= text_.size()) {
            return false;
        }
        begin_ = pos_;
        first_ = lineNumber_ + 1;
        truncated_ = false;
        folded_ = false;
        std::string_view piece = Physical();
        line_ = piece;
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
            if (!folded_) {
                scratch_.assign(Capped(piece));
                folded_ = true;
            }
            ++pos_;
            piece = Physical();
            if (scratch_.size() < kMaxLine) {
                const std::size_t room = kMaxLine - scratch_.size();
                scratch_.append(piece.substr(0, room));
                truncated_ = truncated_ || piece.size() > room;
            } else {
                truncated_ = truncated_ || !piece.empty();
            }
        }
        if (folded_) {
            line_ = scratch_;
        } else {
            line_ = Capped(line_);
        }
        return true;
    }

    std::string_view Line() const { return line_; }  // valid up to the next call
    bool Truncated() const { return truncated_; }
    std::size_t Begin() const { return begin_; }
    std::size_t End() const { return pos_; }  // behind the line break
    std::size_t FirstLine() const { return first_; }

private:
    // The next physical line without its line break.
    std::string_view Physical() {
        ++lineNumber_;
        const void* nl = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        const std::size_t end =
            nl == nullptr ? text_.size()
                          : static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data());
        std::string_view piece = text_.substr(pos_, end - pos_);
        if (!piece.empty() && piece.back() == '\r') {
            piece.remove_suffix(1);
        }
        pos_ = nl == nullptr ? text_.size() : end + 1;
        return piece;
    }
    std::string_view Capped(std::string_view piece) {
        if (piece.size() > kMaxLine) {
            truncated_ = true;
            return piece.substr(0, kMaxLine);
        }
        return piece;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineNumber_;
    std::size_t begin_ = 0;
    std::size_t first_ = 0;
    std::string_view line_;
    std::string scratch_;
    bool truncated_ = false;
    bool folded_ = false;
};

struct Block {
    std::size_t Begin = 0;  // offsets in the file, BEGIN line to behind the END line
    std::size_t End = 0;
    std::size_t Line = 0;  // of BEGIN
    std::string Name;      // upper case
    bool Broken = false;   // a component inside it was not closed in order
};

struct CalendarBlocks {
    std::vector<Block> Timezones;
    std::vector<Block> Items;
    std::string Name;  // X-WR-CALNAME
};

struct Structure {
    std::string Error;  // empty when the file can be read
    std::vector<CalendarBlocks> Calendars;
    std::size_t Items = 0;
};

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return u;
}

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() &&
           strncasecmp(line.data(), prefix.data(), prefix.size()) == 0;
}

std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    return std::string(s);
}

// Cuts the file into calendars and their top-level components, and refuses
// a file whose components nest deeper than kMaxImportNesting or that ends
// inside one.
Structure ReadStructure(std::string_view text) {
    Structure s;
    struct Open {
        std::string Name;
        std::size_t Line;
    };
    std::vector<Open> stack;
    Block current;
    bool inBlock = false;
    bool sawCalendar = false;
    LogicalLines lines(text, 1);
    while (lines.Next()) {
        const std::string_view line = lines.Line();
        if (StartsWithNoCase(line, "BEGIN:")) {
            const std::string name = Upper(Trimmed(line.substr(6)));
            if (stack.size() >= static_cast<std::size_t>(kMaxImportNesting)) {
                s.Error = "nests components more than " + std::to_string(kMaxImportNesting) +
                          " deep (line " + std::to_string(lines.FirstLine()) + ")";
                return s;
            }
            if (stack.empty() && name == "VCALENDAR") {
                s.Calendars.emplace_back();
                sawCalendar = true;
            } else if (stack.size() == 1 && stack[0].Name == "VCALENDAR") {
                current = Block{lines.Begin(), 0, lines.FirstLine(), name, false};
                inBlock = true;
            }
            stack.push_back({name, lines.FirstLine()});
        } else if (StartsWithNoCase(line, "END:")) {
            const std::string name = Upper(Trimmed(line.substr(4)));
            auto it = std::find_if(stack.rbegin(), stack.rend(),
                                   [&](const Open& o) { return o.Name == name; });
            if (it == stack.rend()) {
                // An END without its BEGIN: the component it stands in is broken.
                current.Broken = current.Broken || inBlock;
                continue;
            }
            const auto depth = static_cast<std::size_t>(stack.rend() - it) - 1;
            if (depth + 1 != stack.size() && inBlock) {
                current.Broken = true;
            }
            stack.resize(depth);
            if (inBlock && stack.size() <= 1) {
                current.End = lines.End();
                current.Broken = current.Broken || current.Name != name;
                CalendarBlocks& cal = s.Calendars.back();
                (current.Name == "VTIMEZONE" ? cal.Timezones : cal.Items).push_back(current);
                ++s.Items;
                inBlock = false;
            }
        } else if (stack.size() == 1 && stack[0].Name == "VCALENDAR" &&
                   StartsWithNoCase(line, "X-WR-CALNAME:")) {
            s.Calendars.back().Name = Trimmed(line.substr(13));
        }
    }
    if (!stack.empty() && stack[0].Name == "VCALENDAR") {
        s.Error = "ends too early: BEGIN:" + stack.back().Name + " in line " +
                  std::to_string(stack.back().Line) + " has no END:" + stack.back().Name;
        if (stack.back().Name != "VCALENDAR") {
            s.Error += ", and END:VCALENDAR is missing";
        }
    } else if (!sawCalendar) {
        s.Error = "holds no calendar (BEGIN:VCALENDAR ... END:VCALENDAR)";
    }
    return s;
}

// The properties of events, to-dos and their alarms that the import reads;
// libical sees no other.
bool Used(std::string_view name) {
    static const char* const kUsed[] = {"BEGIN",
                                        "END",
                                        "DTSTART",
                                        "DTEND",
                                        "DURATION",
                                        "SUMMARY",
                                        "RRULE",
                                        "RDATE",
                                        "EXDATE",
                                        "EXRULE",
                                        "STATUS",
                                        "CATEGORIES",
                                        "COMPLETED",
                                        "DUE",
                                        "PRIORITY",
                                        "RECURRENCE-ID",
                                        "TRIGGER",
                                        "ACTION",
                                        "X-MICROSOFT-CDO-ALLDAYEVENT"};
    if (StartsWithNoCase(name, "X-NOVEK-")) {
        return true;
    }
    for (const char* u : kUsed) {
        if (name.size() == std::strlen(u) && strncasecmp(name.data(), u, name.size()) == 0) {
            return true;
        }
    }
    return false;
}

// The text of a component as libical is to read it: unfolded, of an event or
// a to-do only the properties that are used, a long summary cut. nullopt
// with `why` when a line that is used is longer than kMaxLine.
std::optional<std::string> ComponentText(std::string_view file, const Block& b, bool all,
                                         std::string& why) {
    std::string out;
    LogicalLines lines(file.substr(b.Begin, b.End - b.Begin), b.Line);
    while (lines.Next()) {
        std::string_view line = lines.Line();
        const std::string_view name = line.substr(0, line.find_first_of(";:"));
        if (!all && !Used(name)) {
            continue;
        }
        if (lines.Truncated()) {
            if (all || !StartsWithNoCase(name, "SUMMARY") || name.size() != 7) {
                why = "its line " + std::to_string(lines.FirstLine()) + " (" +
                      std::string(name.substr(0, 40)) + ") is longer than " +
                      std::to_string(kMaxLine >> 10) + " KiB";
                return std::nullopt;
            }
            // Not inside an escape sequence.
            std::size_t backslashes = 0;
            while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 1) {
                line.remove_suffix(1);
            }
        }
        out.append(line);
        out += "\r\n";
    }
    return out;
}

// libical's parser fed from memory: each call hands over at most one line,
// found with one look at the bytes it hands over.
struct LineSource {
    const char* Pos;
    const char* End;
};

char* NextLine(char* out, std::size_t size, void* data) {
    auto* source = static_cast<LineSource*>(data);
    if (source->Pos >= source->End || size < 2) {
        return nullptr;
    }
    std::size_t n =
        std::min<std::size_t>(size - 1, static_cast<std::size_t>(source->End - source->Pos));
    if (const void* nl = std::memchr(source->Pos, '\n', n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(nl) - source->Pos) + 1;
    }
    std::memcpy(out, source->Pos, n);
    out[n] = '\0';
    source->Pos += n;
    return out;
}

Component Parse(std::string_view text) {
    LineSource source{text.data(), text.data() + text.size()};
    icalparser* parser = icalparser_new();
    icalparser_set_gen_data(parser, &source);
    icalcomponent* root = icalparser_parse(parser, NextLine);
    icalparser_free(parser);
    return Component(root);
}

// ---------------------------------------------------------------------------
// Texts.

// A summary as Windows-1252 bytes: line breaks and other controls become a
// blank, characters that the code page lacks (and bytes that are no UTF-8)
// "?", and the text is cut to `maximum` characters.
struct StoredText {
    std::string Bytes;
    bool Blanked = false;
    bool Replaced = false;
    bool Cut = false;
};

StoredText ToStored(std::string_view utf8, std::size_t maximum) {
    StoredText s;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = DecodeUtf8At(utf8, i);
        i += c ? c->Length : 1;
        char byte = '?';
        if (c && (c->CodePoint < 0x20 || c->CodePoint == 0x7F)) {
            byte = ' ';
            s.Blanked = true;
        } else if (const auto b = c ? Cp1252Byte(c->CodePoint) : std::nullopt; b && *b >= 0x20) {
            byte = static_cast<char>(*b);
        } else {
            s.Replaced = true;
        }
        s.Bytes += byte;
    }
    if (s.Bytes.size() > maximum) {
        s.Bytes.resize(maximum);
        s.Cut = true;
    }
    return s;
}

std::string Quoted(std::string_view utf8) {
    std::string q;
    q.reserve(utf8.size() + 2);
    q += '"';
    q += utf8;
    q += '"';
    return q;
}

// A text of the file as the report shows it: on one line.
std::string Shown(std::string_view utf8) {
    std::string s(utf8);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return s;
}

std::string DateText(const CivilDate& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return buf;
}

// Stores `summary` in at most `maximum` bytes and notes how it changed.
std::string Stored(std::string_view summary, std::size_t maximum,
                   std::vector<std::string>& changed) {
    const StoredText s = ToStored(summary, maximum);
    if (s.Blanked || s.Replaced || s.Cut) {
        std::string how = "stored as " + Quoted(Cp1252ToUtf8(s.Bytes)) + " (";
        std::vector<std::string> parts;
        if (s.Blanked) {
            parts.emplace_back("line breaks and other control characters became blanks");
        }
        if (s.Replaced) {
            parts.emplace_back("characters that Windows-1252 lacks became \"?\"");
        }
        if (s.Cut) {
            parts.push_back("cut to " + std::to_string(maximum) + " characters");
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            how += (i > 0 ? "; " : "") + parts[i];
        }
        changed.push_back(how + ")");
    }
    return s.Bytes;
}

// ---------------------------------------------------------------------------
// Dates.

// A date or date-time value as the file gives it, before any conversion:
// libical takes 20271399 as month 13, day 99 and would normalise it.
bool ValidValue(const icaltimetype& t) {
    if (!IsValidDate(t.year, t.month, t.day)) {
        return false;
    }
    return t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
                         t.second >= 0 && t.second <= 60);
}

// The local date and the time of day (seconds after midnight) of a start or
// end: an all-day or floating value as it stands, a value in UTC or in a
// time zone as the date and time here. `when` gets the moment.
struct WallTime {
    CivilDate Date;
    int Seconds = 0;
    std::time_t When = 0;
    bool Ok = true;  // false when the local date leaves the years 1..9999
};

WallTime LocalWall(const icaltimetype& t) {
    WallTime w;
    if (t.is_date) {
        // No clock time: the moment is not needed, and mktime would look
        // at the zone files for every event.
        w.Date = {t.year, t.month, t.day};
        return w;
    }
    if (t.zone == nullptr) {
        std::tm tm{};
        tm.tm_year = t.year - 1900;
        tm.tm_mon = t.month - 1;
        tm.tm_mday = t.day;
        tm.tm_hour = t.hour;
        tm.tm_min = t.minute;
        tm.tm_sec = t.second;
        tm.tm_isdst = -1;
        w.When = std::mktime(&tm);
        w.Date = {t.year, t.month, t.day};
        w.Seconds = t.hour * 3600 + t.minute * 60 + t.second;
        return w;
    }
    w.When = icaltime_as_timet_with_zone(t, t.zone);
    std::tm tm{};
    if (localtime_r(&w.When, &tm) == nullptr) {
        w.Ok = false;
        return w;
    }
    w.Date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    w.Seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    w.Ok = w.Date.Year >= 1 && w.Date.Year <= 9999;
    return w;
}

bool IsMidnight(const icaltimetype& t) {
    return !t.is_date && t.hour == 0 && t.minute == 0 && t.second == 0;
}

// ---------------------------------------------------------------------------
// Properties.

const char* XValue(icalcomponent* c, std::string_view wanted) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name != nullptr && strcasecmp(name, std::string(wanted).c_str()) == 0) {
            const char* value = icalproperty_get_x(p);
            return value != nullptr ? value : "";
        }
    }
    return nullptr;
}

// libical drops a value that it cannot read and leaves an X-LIC-ERROR in
// its place: "Can't parse as RECUR value in RRULE property. ...". Such an
// error in a property that decides the event's dates makes it unusable.
std::optional<std::string> ValueError(icalcomponent* c) {
    static const char* const kDeciding[] = {"DTSTART", "DTEND",  "DURATION",      "RRULE",  "RDATE",
                                            "EXDATE",  "EXRULE", "RECURRENCE-ID", "STATUS", "DUE"};
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(p);
        const std::string_view message = text != nullptr ? text : "";
        const auto in = message.find(" in ");
        const auto prop = message.find(" property");
        if (in == std::string_view::npos || prop == std::string_view::npos || prop <= in + 4) {
            continue;
        }
        const std::string name(message.substr(in + 4, prop - in - 4));
        for (const char* d : kDeciding) {
            if (name == d) {
                const auto colon = message.find(": ");
                const std::string value =
                    colon == std::string_view::npos ? "" : std::string(message.substr(colon + 2));
                return "the " + name + " value \"" + value + "\" cannot be read";
            }
        }
    }
    return std::nullopt;
}

bool OnlyValue(const short* list, int size, int value) {
    return size > 1 && list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool Empty(const short* list) {
    return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

struct Placement {
    int Day = 0;
    int Month = 0;
};

// The day and month of a yearly rule that Novek can repeat as it stands:
// FREQ=YEARLY alone, or with BYMONTH and BYMONTHDAY of the start, or with the
// one BYYEARDAY of 29.-31. February that this program writes. nullopt for
// every other rule.
std::optional<Placement> YearlyPlacement(const icalrecurrencetype& r, const CivilDate& start) {
    if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval > 1 || r.count != 0 ||
        !icaltime_is_null_time(r.until) || !Empty(r.by_second) || !Empty(r.by_minute) ||
        !Empty(r.by_hour) || !Empty(r.by_day) || !Empty(r.by_week_no) || !Empty(r.by_set_pos)) {
        return std::nullopt;
    }
    if (!Empty(r.by_month) && !OnlyValue(r.by_month, ICAL_BY_MONTH_SIZE, start.Month)) {
        return std::nullopt;
    }
    if (!Empty(r.by_month_day) && !OnlyValue(r.by_month_day, ICAL_BY_MONTHDAY_SIZE, start.Day)) {
        return std::nullopt;
    }
    if (!Empty(r.by_year_day)) {
        const short n = r.by_year_day[0];
        if (r.by_year_day[1] != ICAL_RECURRENCE_ARRAY_MAX || n < 60 || n > 62 ||
            !Empty(r.by_month) || !Empty(r.by_month_day)) {
            return std::nullopt;
        }
        const Placement p{n - 31, 2};
        if (!(PlaceInYear(start.Year, p.Day, p.Month) == start)) {
            return std::nullopt;
        }
        return p;
    }
    return Placement{start.Day, start.Month};
}

// X-NOVEK-DATE:--MMDD, the event's own day and month where no date holds it
// (31.04.); honoured only when it leads to the start date.
std::optional<Placement> OwnDate(icalcomponent* ev, const CivilDate& start) {
    const char* value = XValue(ev, "X-NOVEK-DATE");
    int month = 0;
    int day = 0;
    char rest = 0;
    if (value != nullptr && std::sscanf(value, "--%2d%2d%c", &month, &day, &rest) == 2 &&
        month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
        PlaceInYear(start.Year, day, month) == start) {
        return Placement{day, month};
    }
    return std::nullopt;
}

// Lower case of a Windows-1252 text, for the category names.
std::string LowerCp1252(std::string_view utf8) {
    std::string s = Utf8ToCp1252(utf8).value_or(std::string(utf8));
    for (char& ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            ch = static_cast<char>(c + 0x20);
        }
    }
    return s;
}

// The names under which calendar programs and holiday feeds of the six
// languages file their holidays, lower case.
bool IsHolidayName(std::string_view utf8) {
    static const char* const kNames[] = {"holiday",
                                         "holidays",
                                         "public holiday",
                                         "public holidays",
                                         "bank holiday",
                                         "bank holidays",
                                         "feiertag",
                                         "feiertage",
                                         "gesetzlicher feiertag",
                                         "gesetzliche feiertage",
                                         "jour f\xe9ri\xe9",
                                         "jours f\xe9ri\xe9s",
                                         "f\xe9ri\xe9",
                                         "f\xe9ri\xe9s",
                                         "jour ferie",
                                         "jours feries",
                                         "festivit\xe0",
                                         "festivita",
                                         "festivo",
                                         "festivi",
                                         "giorno festivo",
                                         "giorni festivi",
                                         "festivos",
                                         "d\355a festivo",
                                         "dia festivo",
                                         "d\355as festivos",
                                         "dias festivos",
                                         "feriado",
                                         "feriados",
                                         "fierdag",
                                         "fierdage",
                                         "fierdagen",
                                         "fierdaag"};
    const std::string lower = LowerCp1252(utf8);
    for (const char* n : kNames) {
        if (lower == n) {
            return true;
        }
    }
    return false;
}

bool HasHolidayCategory(icalcomponent* ev) {
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_CATEGORIES_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(ev, ICAL_CATEGORIES_PROPERTY)) {
        const char* v = icalproperty_get_categories(p);
        std::string_view rest = v != nullptr ? v : "";
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            if (IsHolidayName(Trimmed(rest.substr(0, comma)))) {
                return true;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

// Whether a calendar's name says it is a holiday feed ("Feiertage in
// Deutschland", "Holidays in Spain").
bool NamesHolidays(std::string_view name) {
    const std::string lower = LowerCp1252(name);
    for (const char* word :
         {"holiday", "feiertag", "f\xe9ri\xe9", "festivi", "festivo", "feriado", "fierdag"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Alarms.

constexpr std::int64_t kDay = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

struct Lead {
    int Days = 0;
    std::vector<std::string> Changed;
    std::vector<std::string> Skipped;  // alarms left out, and why
};

// The most days ahead that an alarm before the start fires: -P2D is 2,
// -PT15M before an all-day event, which fires the evening before, is 1, and
// -P13DT16H is 14 (08:00 of the 14th day before). Days of a duration are
// days of the calendar, whatever the clocks do in between; an alarm at a
// date and time counts by its local date.
Lead LeadDays(icalcomponent* ev, const WallTime& start, const std::optional<WallTime>& end) {
    Lead lead;
    const std::int64_t startDay = DaysFromCivil(start.Date);
    for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
         a != nullptr; a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        const char* raw = p != nullptr ? icalproperty_get_value_as_string(p) : nullptr;
        const std::string what = std::string("alarm TRIGGER:") + (raw != nullptr ? raw : "?");
        if (p == nullptr) {
            for (icalproperty* e = icalcomponent_get_first_property(a, ICAL_XLICERROR_PROPERTY);
                 e != nullptr; e = icalcomponent_get_next_property(a, ICAL_XLICERROR_PROPERTY)) {
                const char* m = icalproperty_get_xlicerror(e);
                if (m != nullptr && std::strstr(m, "TRIGGER") != nullptr) {
                    lead.Skipped.push_back("an alarm whose trigger cannot be read; left out");
                    break;
                }
            }
            continue;
        }
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        std::int64_t alarmDay = 0;
        if (!icaltime_is_null_time(trigger.time)) {
            if (!ValidValue(trigger.time)) {
                lead.Skipped.push_back(what + ": no valid date; left out");
                continue;
            }
            const WallTime at = LocalWall(trigger.time);
            if (!at.Ok) {
                lead.Skipped.push_back(what + ": no valid date; left out");
                continue;
            }
            alarmDay = DaysFromCivil(at.Date);
        } else {
            icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
            const bool fromEnd =
                related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END;
            if (fromEnd && !end) {
                continue;
            }
            const WallTime& base = fromEnd ? *end : start;
            const icaldurationtype& d = trigger.duration;
            const std::int64_t nominalDays =
                static_cast<std::int64_t>(d.weeks) * 7 + static_cast<std::int64_t>(d.days);
            const std::int64_t seconds = static_cast<std::int64_t>(d.hours) * 3600 +
                                         static_cast<std::int64_t>(d.minutes) * 60 +
                                         static_cast<std::int64_t>(d.seconds);
            if (nominalDays * kDay + seconds > INT_MAX) {
                // Beyond what a calendar program keeps as an alarm (some 68 years).
                lead.Skipped.push_back(what + ": lies too far from the event; left out");
                continue;
            }
            const std::int64_t sign = d.is_neg ? -1 : 1;
            const std::int64_t local = DaysFromCivil(base.Date) * kDay + base.Seconds +
                                       sign * (nominalDays * kDay + seconds);
            alarmDay = FloorDiv(local, kDay);
        }
        const std::int64_t days = startDay - alarmDay;
        if (days < 0) {
            lead.Changed.push_back(what +
                                   ": an alarm after the start gives no lead days; left out");
            continue;
        }
        if (days > lead.Days) {
            lead.Days = static_cast<int>(days > 100000 ? 100000 : days);
        }
    }
    return lead;
}

// ---------------------------------------------------------------------------
// The stored texts that an export of Novek carries along.

std::optional<std::string> StoredField(icalcomponent* ev, std::string_view name,
                                       std::size_t maximum) {
    const char* raw = XValue(ev, name);
    const std::string_view value = raw != nullptr ? raw : "";
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::nullopt;
    }
    const auto bytes = Utf8ToCp1252(value.substr(1, value.size() - 2));
    if (!bytes || bytes->size() > maximum || bytes->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return bytes;
}

// X-NOVEK-RECORD: the 72 bytes of the event as the calendar file holds it,
// in hexadecimal, so that the bytes behind the texts' terminators come back too.
std::optional<TTermin> StoredRecord(icalcomponent* ev) {
    const char* value = XValue(ev, "X-NOVEK-RECORD");
    if (value == nullptr || std::strlen(value) != 2 * kEventRecordSize) {
        return std::nullopt;
    }
    unsigned char bytes[kEventRecordSize];
    for (std::size_t i = 0; i < kEventRecordSize; ++i) {
        unsigned int b = 0;
        if (std::sscanf(value + 2 * i, "%2x", &b) != 1 || !std::isxdigit(value[2 * i]) ||
            !std::isxdigit(value[2 * i + 1])) {
            return std::nullopt;
        }
        bytes[i] = static_cast<unsigned char>(b);
    }
    return EventFromRecord(bytes);
}

template <std::size_t N>
bool Terminated(const TextField<N>& f) {
    return std::find(f.Bytes.begin(), f.Bytes.end(), '\0') != f.Bytes.end();
}

// What the calendar file's reader takes as a sound event.
bool Readable(const TTermin& t) {
    return t.DayIndex >= 0 && t.DayIndex <= 30 && t.MonthIndex >= 0 && t.MonthIndex <= 11 &&
           Terminated(t.Description) && Terminated(t.YearText) && Terminated(t.DurationText) &&
           Terminated(t.LeadDaysText);
}

// The longest duration whose last day the reminder list can still show as
// a date: it ends at the latest on 31 December of the year after the start.
// A yearly event is taken in a year with a common year after it.
int LongestShownDuration(int day, int month, int year) {
    const int y = year == 0 ? 2001 : year;
    const CivilDate first = PlaceInYear(y, day, month);
    const std::int64_t n = DaysFromCivil({y + 1, 12, 31}) - DaysFromCivil(first) + 1;
    return static_cast<int>(std::min<std::int64_t>(n, kMaxDurationDays));
}

// ---------------------------------------------------------------------------

class Reader {
public:
    Reader(std::string_view yearlyWord, const ImportOptions& options, ParsedICalendar& out)
        : yearlyWord_(yearlyWord), options_(options), out_(out) {}

    void Event(icalcomponent* ev) {
        const char* rawSummary = icalcomponent_get_summary(ev);
        const std::string summary = rawSummary != nullptr ? rawSummary : "";
        if (const auto error = ValueError(ev)) {
            Skip(Quoted(Shown(summary)), *error);
            return;
        }
        const icaltimetype dtstart = icalcomponent_get_dtstart(ev);
        if (icaltime_is_null_time(dtstart)) {
            Skip(Quoted(Shown(summary)), "no start (DTSTART)");
            return;
        }
        if (!ValidValue(dtstart)) {
            char raw[48];
            std::snprintf(raw, sizeof raw, "%04d%02d%02d", dtstart.year, dtstart.month,
                          dtstart.day);
            Skip(Quoted(Shown(summary)), std::string("the start ") + raw + " is no date");
            return;
        }
        icaltimetype dtend = icalcomponent_get_dtend(ev);
        const bool hasEnd = !icaltime_is_null_time(dtend);
        if (hasEnd && !ValidValue(dtend)) {
            Skip(Quoted(Shown(summary)), "the end (DTEND, or the start and DURATION) is no date");
            return;
        }

        // Outlook writes an all-day event as midnight to midnight in its own
        // zone; converted to the zone here it would move to another day.
        const char* cdo = XValue(ev, "X-MICROSOFT-CDO-ALLDAYEVENT");
        const bool flaggedAllDay = cdo != nullptr && strcasecmp(cdo, "TRUE") == 0;
        const bool zoned = dtstart.zone != nullptr && !icaltime_is_utc(dtstart);
        bool allDay = dtstart.is_date;
        if (!allDay && ((flaggedAllDay && (!hasEnd || IsMidnight(dtend))) ||
                        (zoned && IsMidnight(dtstart) && hasEnd && IsMidnight(dtend) &&
                         dtend.zone == dtstart.zone && icaltime_compare(dtend, dtstart) > 0))) {
            allDay = true;
        }

        WallTime start;
        std::optional<WallTime> end;
        if (allDay) {
            icaltimetype local = dtstart;
            local.is_date = 1;
            local.zone = nullptr;
            start = LocalWall(local);
            if (hasEnd) {
                icaltimetype e = dtend;
                e.is_date = 1;
                e.zone = nullptr;
                end = LocalWall(e);
            }
        } else {
            start = LocalWall(dtstart);
            if (hasEnd) {
                end = LocalWall(dtend);
            }
        }
        if (!start.Ok || (end && !end->Ok)) {
            Skip(Quoted(Shown(summary)), "a year Novek cannot hold");
            return;
        }
        ImportedEvent item;
        item.What = Quoted(Shown(summary)) + " (" + DateText(start.Date) + ")";
        const std::string& what = item.What;
        if (icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
            Skip(what, "a changed occurrence of a repeating event");
            return;
        }
        if (icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) {
            Skip(what, "cancelled (STATUS:CANCELLED)");
            return;
        }

        std::optional<Placement> placement;
        bool yearly = false;
        int rules = 0;
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
            ++rules;
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            placement = YearlyPlacement(r, start.Date);
            if (!placement) {
                char* text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&r));
                Skip(what, std::string("repeats by a rule that Novek cannot hold (RRULE:") +
                               (text != nullptr ? text : "") + ")");
                icalmemory_free_buffer(text);
                return;
            }
            yearly = true;
        }
        if (rules > 1) {
            Skip(what, "repeats by several rules");
            return;
        }
        if (icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY) != nullptr ||
            icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY) != nullptr ||
            icalcomponent_get_first_property(ev, ICAL_EXRULE_PROPERTY) != nullptr) {
            Skip(what, "repeats with added or excepted dates (RDATE, EXDATE)");
            return;
        }
        if (const auto own = OwnDate(ev, start.Date)) {
            placement = own;
        } else if (!placement) {
            placement = Placement{start.Date.Day, start.Date.Month};
        }

        // Duration in days, from DTEND or DURATION (libical gives the end of either).
        int days = 1;
        if (end) {
            if (allDay) {
                const std::int64_t n = DaysFromCivil(end->Date) - DaysFromCivil(start.Date);
                days = static_cast<int>(std::clamp<std::int64_t>(n, 1, 100000));
            } else if (end->When > start.When) {
                // A timed event lasts through the day of its last second.
                const std::time_t last = end->When - 1;
                std::tm tm{};
                localtime_r(&last, &tm);
                const CivilDate lastDay{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
                const std::int64_t n = DaysFromCivil(lastDay) - DaysFromCivil(start.Date) + 1;
                days = static_cast<int>(std::clamp<std::int64_t>(n, 1, 100000));
            }
        }
        const int year = yearly ? 0 : start.Date.Year;
        const int longest = LongestShownDuration(placement->Day, placement->Month, year);
        const int givenDays = days;
        days = std::min(days, longest);

        Lead lead = LeadDays(ev, start, end);
        for (const std::string& s : lead.Skipped) {
            Skip(what, s + " (the event itself is added)");
        }
        for (const std::string& c : lead.Changed) {
            item.Changed.push_back(what + ": " + c);
        }
        const int givenLead = lead.Days;
        lead.Days = std::min(lead.Days, MaxLeadDays);

        TTermin& t = item.Event;
        t = TTermin(0);
        t.DayIndex = static_cast<std::int16_t>(placement->Day - 1);
        t.MonthIndex = static_cast<std::int16_t>(placement->Month - 1);
        t.YearText.Bytes.fill('\0');
        t.DurationText.Bytes.fill('\0');
        t.LeadDaysText.Bytes.fill('\0');
        t.Description.Bytes.fill('\0');

        // The texts that Novek stored, where they still say what the file says.
        const auto yearText = StoredField(ev, "X-NOVEK-YEAR", TextField<7>::MaxLength);
        const auto durationText = StoredField(ev, "X-NOVEK-DURATION", TextField<4>::MaxLength);
        const auto leadText = StoredField(ev, "X-NOVEK-LEAD", TextField<4>::MaxLength);
        if (yearText && StrToNum(*yearText) == year) {
            t.YearText.Set(*yearText);
        } else {
            t.YearText.Set(yearly ? yearlyWord_ : std::to_string(year));
        }
        // A duration or lead days that Novek stored stay as they are, even
        // beyond what the import would make of another program's event.
        const bool keptDuration =
            durationText && std::max<int>(1, StrToNum(*durationText)) == givenDays;
        if (keptDuration) {
            t.DurationText.Set(*durationText);
        } else {
            t.DurationText.Set(std::to_string(days));
        }
        const bool keptLead = leadText && StrToNum(*leadText) == givenLead;
        if (keptLead) {
            t.LeadDaysText.Set(*leadText);
        } else if (lead.Days > 0) {
            t.LeadDaysText.Set(std::to_string(lead.Days));
        }
        if (!keptDuration && givenDays > days) {
            item.Changed.push_back(what + ": lasts " + std::to_string(givenDays) +
                                   " days; stored with " + std::to_string(days) +
                                   ", the most whose last day Novek can show");
        }
        if (!keptLead && givenLead > lead.Days) {
            item.Changed.push_back(what + ": alarm " + std::to_string(givenLead) +
                                   " days ahead; stored as " + std::to_string(lead.Days) +
                                   " lead days");
        }
        const bool holiday = options_.AllHolidays || HasHolidayCategory(ev);
        t.Holiday = holiday ? 1 : 0;
        std::vector<std::string> textChanged;
        const auto storedText = StoredField(ev, "X-NOVEK-TEXT", TextField<51>::MaxLength);
        if (storedText && Trimmed(Cp1252ToUtf8(*storedText)) == Trimmed(summary)) {
            // Blanks around the text, which a reader drops from SUMMARY.
            t.Description.Set(*storedText);
        } else {
            t.Description.Set(Stored(summary, TextField<51>::MaxLength, textChanged));
        }
        for (const std::string& c : textChanged) {
            item.Changed.push_back(what + ": " + c);
        }
        if (const auto record = StoredRecord(ev)) {
            // The whole record, bytes behind the terminators included, when
            // every field of it agrees with the event as read.
            if (record->DayIndex == t.DayIndex && record->MonthIndex == t.MonthIndex &&
                StrToNum(record->YearText.Text()) == year &&
                std::max<int>(1, StrToNum(record->DurationText.Text())) == givenDays &&
                StrToNum(record->LeadDaysText.Text()) == givenLead &&
                (record->Holiday != 0) == holiday &&
                // A reader drops the blanks around a value, as libical does.
                Trimmed(Cp1252ToUtf8(record->Description.Text())) == Trimmed(summary) &&
                Readable(*record)) {
                t = *record;
                item.Changed.clear();
            }
        }
        if (yearly && placement->Month == 2 && placement->Day == 29) {
            item.Changed.push_back(
                what + ": a yearly 29 February; Novek shows it on 1 March in other years");
        }
        if (!Readable(t)) {
            Skip(what, "cannot be stored");
            return;
        }
        if (holiday) {
            ++holidays_;
        }
        out_.Events.push_back(std::move(item));
    }

    void ToDo(icalcomponent* todo) {
        const char* rawSummary = icalcomponent_get_summary(todo);
        const std::string summary = rawSummary != nullptr ? rawSummary : "";
        ImportedToDo item;
        item.What = "to-do " + Quoted(Shown(summary));
        if (icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED ||
            icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr) {
            Skip(item.What, "already done");
            return;
        }
        if (icalcomponent_get_status(todo) == ICAL_STATUS_CANCELLED) {
            Skip(item.What, "cancelled (STATUS:CANCELLED)");
            return;
        }
        const auto storedText = StoredField(todo, "X-NOVEK-TEXT", kImportToDoMax);
        // With the blanks around it, which SUMMARY loses.
        const bool keepStored = storedText && !storedText->empty() &&
                                Trimmed(Cp1252ToUtf8(*storedText)) == Trimmed(summary);
        if (summary.empty() && !keepStored) {
            Skip(item.What, "no text");
            return;
        }
        std::vector<std::string> dropped;
        if (icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY) != nullptr) {
            dropped.emplace_back("due date (DUE)");
        }
        if (icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY) != nullptr) {
            dropped.emplace_back("priority (PRIORITY)");
        }
        if (icalcomponent_get_first_property(todo, ICAL_RRULE_PROPERTY) != nullptr) {
            dropped.emplace_back("repetition (RRULE)");
        }
        if (!dropped.empty()) {
            std::string how = "Novek's to-do list keeps only the text; its ";
            for (std::size_t i = 0; i < dropped.size(); ++i) {
                how += (i == 0 ? "" : i + 1 == dropped.size() ? " and " : ", ") + dropped[i];
            }
            item.Changed.push_back(item.What + ": " + how + (dropped.size() > 1 ? " are" : " is") +
                                   " left out");
        }
        std::vector<std::string> changed;
        if (keepStored) {
            item.Text = *storedText;
        } else {
            item.Text = Stored(summary, kImportToDoMax, changed);
        }
        for (const std::string& c : changed) {
            item.Changed.push_back(item.What + ": " + c);
        }
        out_.ToDos.push_back(std::move(item));
    }

    void Skip(const Block& b, const std::string& why) {
        Skip(b.Name + " in line " + std::to_string(b.Line), why);
    }

    int Holidays() const { return holidays_; }

private:
    void Skip(const std::string& what, const std::string& why) {
        out_.Skipped.push_back(what + ": " + why);
    }

    std::string yearlyWord_;
    ImportOptions options_;
    ParsedICalendar& out_;
    int holidays_ = 0;
};

std::string EventKey(const TTermin& t) {
    std::string key(t.Description.Text());
    key += '\0';
    key += std::to_string(t.DayIndex) + '.' + std::to_string(t.MonthIndex) + '.' +
           std::to_string(StrToNum(t.YearText.Text()));
    return key;
}

}  // namespace

ParsedICalendar ParseICalendar(std::string_view ics, std::string_view yearlyWord,
                               const ImportOptions& options) {
    ParsedICalendar parsed;
    if (ics.find('\0') != std::string_view::npos) {
        parsed.Parsed = false;
        parsed.Error = "holds binary data";
        return parsed;
    }
    if (ics.size() > kMaxImportBytes) {
        parsed.Parsed = false;
        parsed.Error = "is larger than " + std::to_string(kMaxImportBytes >> 20) + " MiB";
        return parsed;
    }
    if (ics.substr(0, 3) == "\xEF\xBB\xBF") {
        ics.remove_prefix(3);  // the byte order mark that some programs write
    }
    const Structure structure = ReadStructure(ics);
    if (!structure.Error.empty()) {
        parsed.Parsed = false;
        parsed.Error = structure.Error;
        return parsed;
    }
    parsed.Events.reserve(structure.Items);
    Reader reader(yearlyWord, options, parsed);
    bool holidayName = false;
    for (const CalendarBlocks& cal : structure.Calendars) {
        holidayName = holidayName || NamesHolidays(cal.Name);
        // The time zones of the calendar, for the events that name one.
        std::string zones = "BEGIN:VCALENDAR\r\n";
        for (const Block& b : cal.Timezones) {
            std::string why;
            if (const auto zone = ComponentText(ics, b, true, why); zone && !b.Broken) {
                zones += *zone;
            }
        }
        zones += "END:VCALENDAR\r\n";
        Component container = Parse(zones);
        if (!container || icalcomponent_isa(container.get()) != ICAL_VCALENDAR_COMPONENT) {
            container.reset(icalcomponent_new_vcalendar());
        }
        for (const Block& b : cal.Items) {
            const bool event = b.Name == "VEVENT";
            if (!event && b.Name != "VTODO") {
                continue;
            }
            if (b.Broken) {
                reader.Skip(b, "its components do not end in the order they begin");
                continue;
            }
            std::string why;
            const auto itemText = ComponentText(ics, b, false, why);
            if (!itemText) {
                reader.Skip(b, why);
                continue;
            }
            Component item = Parse(*itemText);
            if (!item || icalcomponent_isa(item.get()) !=
                             (event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT)) {
                reader.Skip(b, "cannot be read");
                continue;
            }
            // In the calendar while it is read, so that its TZID finds its zone.
            icalcomponent_add_component(container.get(), item.get());
            if (event) {
                reader.Event(item.get());
            } else {
                reader.ToDo(item.get());
            }
            icalcomponent_remove_component(container.get(), item.get());
        }
    }
    if (!options.AllHolidays && holidayName && reader.Holidays() == 0 && !parsed.Events.empty()) {
        parsed.Hints.emplace_back(
            "the calendar's name speaks of holidays, but none of its events is filed as one; "
            "import it with --holidays to flag them all as holidays");
    }
    return parsed;
}

ImportReport ApplyImport(const ParsedICalendar& parsed, TTerminDatei& doc, const TodayDate& today) {
    ImportReport report;
    report.Parsed = parsed.Parsed;
    report.Error = parsed.Error;
    if (!parsed.Parsed) {
        return report;
    }
    report.Skipped = parsed.Skipped;
    report.Hints = parsed.Hints;

    // Only what the calendar held before counts as already there: two equal
    // events of the file are both added, as a calendar exported with twins
    // gives them back.
    std::unordered_set<std::string> present;
    doc.Events.ForEach([&](const TTermin& t) { present.insert(EventKey(t)); });
    const int room = MaxCollectionSize - doc.Events.Count();
    std::vector<const ImportedEvent*> taken;
    int full = 0;
    for (const ImportedEvent& e : parsed.Events) {
        if (present.count(EventKey(e.Event)) != 0) {
            report.Skipped.push_back(e.What + ": already in the calendar");
            continue;
        }
        if (StrToNum(e.Event.YearText.Text()) != 0) {
            // Novek drops such an event at its next start without a word;
            // adding it would only seem to succeed.
            TTerminListe probe;
            probe.Insert(std::make_unique<TTermin>(e.Event));
            if (PurgeExpired(probe, today) > 0) {
                report.Skipped.push_back(
                    e.What + ": ended more than 31 days ago; Novek removes such one-time events");
                continue;
            }
        }
        if (static_cast<int>(taken.size()) >= room) {
            ++full;
            continue;
        }
        taken.push_back(&e);
        report.Changed.insert(report.Changed.end(), e.Changed.begin(), e.Changed.end());
    }
    if (full > 0) {
        report.Skipped.push_back(std::to_string(full) + " more events: the calendar is full (" +
                                 std::to_string(MaxCollectionSize) + " events)");
    }
    // A new event goes before the events of its day already there; taken
    // from the last, the events of one day keep the order of the file.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        doc.Events.Insert(std::make_unique<TTermin>((*it)->Event));
    }
    report.AddedEvents = static_cast<int>(taken.size());

    for (const ImportedToDo& todo : parsed.ToDos) {
        const InsertResult r = doc.ToDos.Insert(std::make_unique<std::string>(todo.Text));
        if (r == InsertResult::Duplicate) {
            report.Skipped.push_back(todo.What + ": already in the calendar");
        } else if (r == InsertResult::Full) {
            report.Skipped.push_back(todo.What + ": the to-do list is full");
        } else {
            ++report.AddedToDos;
            report.Changed.insert(report.Changed.end(), todo.Changed.begin(), todo.Changed.end());
        }
    }
    return report;
}

ImportReport ImportICalendar(std::string_view ics, TTerminDatei& doc, std::string_view yearlyWord,
                             const TodayDate& today, const ImportOptions& options) {
    return ApplyImport(ParseICalendar(ics, yearlyWord, options), doc, today);
}

}  // namespace novek
