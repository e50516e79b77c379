#include "ical/ical_import.hpp"

#include <libical/ical.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "ical/ical_dates.hpp"
#include "model/calendar.hpp"
#include "reminders/start_check.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

constexpr int kMaxDurationDays = 999;  // the duration text holds three digits

// A summary as Windows-1252 bytes: characters that the code page lacks (and
// bytes that are no UTF-8) become "?", line breaks and other controls a
// blank, and the text is cut to `maximum` characters.
struct StoredText {
    std::string Bytes;
    bool Replaced = false;
    bool Cut = false;
};

StoredText ToStored(std::string_view utf8, std::size_t maximum) {
    StoredText s;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = DecodeUtf8At(utf8, i);
        i += c ? c->Length : 1;
        char byte = '?';
        if (c && c->CodePoint < 0x20) {
            byte = ' ';
            s.Replaced = true;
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

std::string DateText(const CivilDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return buf;
}

// The local date of a start or end: an all-day or floating value as it
// stands, a value in UTC or in a time zone as the date here.
CivilDate LocalDate(const icaltimetype& t, std::time_t* when = nullptr) {
    if (t.is_date || t.zone == nullptr) {
        if (when != nullptr) {
            std::tm tm{};
            tm.tm_year = t.year - 1900;
            tm.tm_mon = t.month - 1;
            tm.tm_mday = t.day;
            tm.tm_hour = t.is_date ? 0 : t.hour;
            tm.tm_min = t.is_date ? 0 : t.minute;
            tm.tm_sec = t.is_date ? 0 : t.second;
            tm.tm_isdst = -1;
            *when = std::mktime(&tm);
        }
        return {t.year, t.month, t.day};
    }
    const std::time_t at = icaltime_as_timet_with_zone(t, t.zone);
    if (when != nullptr) {
        *when = at;
    }
    std::tm tm{};
    localtime_r(&at, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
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
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name == nullptr || value == nullptr || std::string_view(name) != "X-NOVEK-DATE") {
            continue;
        }
        int month = 0;
        int day = 0;
        if (std::sscanf(value, "--%2d%2d", &month, &day) == 2 && month >= 1 && month <= 12 &&
            day >= 1 && day <= 31 && PlaceInYear(start.Year, day, month) == start) {
            return Placement{day, month};
        }
    }
    return std::nullopt;
}

bool HasHolidayCategory(icalcomponent* ev) {
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_CATEGORIES_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(ev, ICAL_CATEGORIES_PROPERTY)) {
        const char* v = icalproperty_get_categories(p);
        std::string_view rest = v != nullptr ? v : "";
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            while (!item.empty() && item.front() == ' ') {
                item.remove_prefix(1);
            }
            while (!item.empty() && item.back() == ' ') {
                item.remove_suffix(1);
            }
            if (item.size() == 7 && strncasecmp(item.data(), "HOLIDAY", 7) == 0) {
                return true;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

// The most days ahead that an alarm before the start fires: -P2D is 2, and
// -PT15M before an all-day event, which fires the evening before, is 1.
int LeadDays(icalcomponent* ev, const CivilDate& startDate, std::time_t startTime) {
    int lead = 0;
    for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
         a != nullptr; a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
        icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (p == nullptr) {
            continue;
        }
        icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
        if (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END) {
            continue;
        }
        const icaltriggertype trigger = icalproperty_get_trigger(p);
        if (!icaltime_is_null_time(trigger.time) || !trigger.duration.is_neg) {
            continue;
        }
        const std::time_t at = startTime + icaldurationtype_as_int(trigger.duration);
        std::tm tm{};
        localtime_r(&at, &tm);
        const CivilDate alarmDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
        const auto days = DaysFromCivil(startDate) - DaysFromCivil(alarmDate);
        if (days > lead) {
            lead = static_cast<int>(days > 100000 ? 100000 : days);
        }
    }
    return lead;
}

bool SameEvent(const TTermin& a, const TTermin& b) {
    const std::int16_t ya = StrToNum(a.YearText.Text());
    const std::int16_t yb = StrToNum(b.YearText.Text());
    return a.DayIndex == b.DayIndex && a.MonthIndex == b.MonthIndex && ya == yb &&
           a.Description.Text() == b.Description.Text();
}

class Importer {
public:
    Importer(TTerminDatei& doc, std::string_view yearlyWord, const TodayDate& today,
             ImportReport& report)
        : doc_(doc), yearlyWord_(yearlyWord), today_(today), report_(report) {
        // Only what the calendar held before counts as already there: two
        // equal events of the file are both added, as a calendar exported
        // with twins gives them back.
        doc_.Events.ForEach([&](const TTermin& t) { before_.push_back(t); });
    }

    void Event(icalcomponent* ev) {
        const char* rawSummary = icalcomponent_get_summary(ev);
        const std::string summary = rawSummary != nullptr ? rawSummary : "";
        const icaltimetype dtstart = icalcomponent_get_dtstart(ev);
        if (icaltime_is_null_time(dtstart) || !icaltime_is_valid_time(dtstart)) {
            Skip(summary, "no valid start (DTSTART)");
            return;
        }
        std::time_t startTime = 0;
        const CivilDate start = LocalDate(dtstart, &startTime);
        const std::string what = Quoted(summary) + " (" + DateText(start) + ")";
        if (icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
            Skip(what, "a changed occurrence of a repeating event");
            return;
        }
        if (start.Year < 1 || start.Year > 9999) {
            Skip(what, "a year Novek cannot hold");
            return;
        }

        std::optional<Placement> placement;
        bool yearly = false;
        int rules = 0;
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
             p != nullptr; p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
            ++rules;
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            placement = YearlyPlacement(r, start);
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
        if (const auto own = OwnDate(ev, start)) {
            placement = own;
        } else if (!placement) {
            placement = Placement{start.Day, start.Month};
        }

        // Duration in days, from DTEND or DURATION (libical gives the end of either).
        int days = 1;
        const icaltimetype dtend = icalcomponent_get_dtend(ev);
        if (!icaltime_is_null_time(dtend)) {
            std::time_t endTime = 0;
            CivilDate end = LocalDate(dtend, &endTime);
            if (dtstart.is_date) {
                days = static_cast<int>(DaysFromCivil(end) - DaysFromCivil(start));
            } else if (endTime > startTime) {
                // A timed event lasts through the day of its last second.
                const std::time_t last = endTime - 1;
                std::tm tm{};
                localtime_r(&last, &tm);
                end = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
                days = static_cast<int>(DaysFromCivil(end) - DaysFromCivil(start)) + 1;
            }
            if (days < 1) {
                days = 1;
            }
        }
        if (days > kMaxDurationDays) {
            Change(what, "lasts " + std::to_string(days) + " days; stored with " +
                             std::to_string(kMaxDurationDays));
            days = kMaxDurationDays;
        }

        int lead = LeadDays(ev, start, startTime);
        if (lead > MaxLeadDays) {
            Change(what, "alarm " + std::to_string(lead) + " days ahead; stored as " +
                             std::to_string(MaxLeadDays) + " lead days");
            lead = MaxLeadDays;
        }

        // Every field is set below, so the language of the default year is of no account.
        auto t = std::make_unique<TTermin>(kDeutsch);
        t->DayIndex = static_cast<std::int16_t>(placement->Day - 1);
        t->MonthIndex = static_cast<std::int16_t>(placement->Month - 1);
        t->YearText.Bytes.fill('\0');
        t->YearText.Set(yearly ? yearlyWord_ : std::to_string(start.Year));
        t->DurationText.Bytes.fill('\0');
        t->DurationText.Set(std::to_string(days));
        t->LeadDaysText.Bytes.fill('\0');
        if (lead > 0) {
            t->LeadDaysText.Set(std::to_string(lead));
        }
        t->Holiday = HasHolidayCategory(ev) ? 1 : 0;
        t->Description.Bytes.fill('\0');
        t->Description.Set(Stored(what, summary, TextField<51>::MaxLength));

        bool present = false;
        for (const TTermin& e : before_) {
            present = present || SameEvent(e, *t);
        }
        if (present) {
            Skip(what, "already in the calendar");
            return;
        }
        if (!yearly) {
            // Novek drops such an event at its next start without a word;
            // adding it would only seem to succeed.
            TTerminListe probe;
            probe.Insert(std::make_unique<TTermin>(*t));
            if (PurgeExpired(probe, today_) > 0) {
                Skip(what, "ended more than 31 days ago; Novek removes such one-time events");
                return;
            }
        }
        if (yearly && placement->Month == 2 && placement->Day == 29) {
            Change(what, "a yearly 29 February; Novek shows it on 1 March in other years");
        }
        if (doc_.Events.Insert(std::move(t)) != InsertResult::Inserted) {
            Skip(what, "the calendar is full");
            return;
        }
        ++report_.AddedEvents;
    }

    void ToDo(icalcomponent* todo) {
        const char* rawSummary = icalcomponent_get_summary(todo);
        const std::string summary = rawSummary != nullptr ? rawSummary : "";
        const std::string what = "to-do " + Quoted(summary);
        if (icalcomponent_get_status(todo) == ICAL_STATUS_COMPLETED ||
            icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY) != nullptr) {
            Skip(what, "already done");
            return;
        }
        if (summary.empty()) {
            Skip(what, "no text");
            return;
        }
        std::string text = Stored(what, summary, kImportToDoMax);
        const InsertResult r = doc_.ToDos.Insert(std::make_unique<std::string>(std::move(text)));
        if (r == InsertResult::Duplicate) {
            Skip(what, "already in the calendar");
        } else if (r == InsertResult::Full) {
            Skip(what, "the to-do list is full");
        } else {
            ++report_.AddedToDos;
        }
    }

private:
    void Skip(const std::string& what, const std::string& why) {
        report_.Skipped.push_back(what + ": " + why);
    }
    void Change(const std::string& what, const std::string& how) {
        report_.Changed.push_back(what + ": " + how);
    }
    std::string Stored(const std::string& what, const std::string& summary, std::size_t maximum) {
        const StoredText s = ToStored(summary, maximum);
        if (s.Replaced || s.Cut) {
            std::string how = "stored as " + Quoted(Cp1252ToUtf8(s.Bytes)) + " (";
            if (s.Replaced) {
                how += "characters that Windows-1252 lacks became \"?\"";
            }
            if (s.Cut) {
                how += std::string(s.Replaced ? "; " : "") + "cut to " + std::to_string(maximum) +
                       " characters";
            }
            Change(what, how + ")");
        }
        return s.Bytes;
    }

    TTerminDatei& doc_;
    std::vector<TTermin> before_;
    std::string yearlyWord_;
    TodayDate today_;
    ImportReport& report_;
};

void ImportCalendar(icalcomponent* cal, Importer& importer) {
    for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        importer.Event(c);
    }
    for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_VTODO_COMPONENT);
         c != nullptr; c = icalcomponent_get_next_component(cal, ICAL_VTODO_COMPONENT)) {
        importer.ToDo(c);
    }
}

}  // namespace

ImportReport ImportICalendar(std::string_view ics, TTerminDatei& doc, std::string_view yearlyWord,
                             const TodayDate& today) {
    ImportReport report;
    const std::string text(ics);
    if (text.find('\0') != std::string::npos) {
        report.Parsed = false;
        report.Error = "holds binary data";
        return report;
    }
    std::unique_ptr<icalcomponent, ComponentDeleter> root(icalparser_parse_string(text.c_str()));
    std::vector<icalcomponent*> calendars;
    if (root && icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else if (root && icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c != nullptr;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            calendars.push_back(c);
        }
    }
    if (calendars.empty()) {
        report.Parsed = false;
        report.Error = "holds no calendar (BEGIN:VCALENDAR ... END:VCALENDAR)";
        return report;
    }
    Importer importer(doc, yearlyWord, today, report);
    for (icalcomponent* cal : calendars) {
        ImportCalendar(cal, importer);
    }
    return report;
}

}  // namespace novek
