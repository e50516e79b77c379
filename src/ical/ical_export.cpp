#include "ical/ical_export.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ical/ical_dates.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// DTSTART or DTEND with a date. libical's own constructors write every date
// after the year 3000 as 00000000T000000; from its text it takes any year
// of four digits.
icalproperty* DateProperty(const char* name, const CivilDate& d) {
    char text[64];
    std::snprintf(text, sizeof text, "%s;VALUE=DATE:%04d%02d%02d", name, d.Year, d.Month, d.Day);
    return icalproperty_new_from_string(text);
}

// FNV-1a: a stable digest of what makes an event, for its UID.
std::uint64_t Digest(std::string_view bytes, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string EventIdentity(const TTermin& t) {
    std::string id(t.Description.Text());
    id += '\0';
    id += std::to_string(t.DayIndex) + '.' + std::to_string(t.MonthIndex);
    id += '\0';
    id += t.YearText.Text();
    id += '\0';
    id += t.DurationText.Text();
    id += '\0';
    id += t.LeadDaysText.Text();
    id += '\0';
    id += t.Holiday != 0 ? 'H' : '-';
    return id;
}

// Identical entries get a running number, so each UID is unique in the file
// and the same again on the next export.
std::string Uid(const char* kind, const std::string& identity, std::map<std::string, int>& seen) {
    const int n = seen[identity]++;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s-%016llx-%d@novek", kind,
                  static_cast<unsigned long long>(Digest(identity)), n);
    return buf;
}

// The rule that repeats (day, month) on the days where Novek shows it. Day
// and month numbering of January and February do not depend on leap years,
// so 29.-31.02. are the 60th to 62nd day of every year; later months keep
// their length, so their days are plain dates.
icalrecurrencetype YearlyRule(int day, int month) {
    icalrecurrencetype r;
    icalrecurrencetype_clear(&r);
    r.freq = ICAL_YEARLY_RECURRENCE;
    if (month == 2 && day >= 29) {
        r.by_year_day[0] = static_cast<short>(31 + day);
        r.by_year_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    return r;
}

void AddX(icalcomponent* ev, const char* name, std::string_view value) {
    icalproperty* x = icalproperty_new_x(std::string(value).c_str());
    icalproperty_set_x_name(x, name);
    icalcomponent_add_property(ev, x);
}

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string h;
    h.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        h += kDigits[c >> 4];
        h += kDigits[c & 15];
    }
    return h;
}

void PutI16(std::string& out, std::int16_t v) {
    out += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
    out += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
}

std::int16_t GetI16(const unsigned char* p) {
    return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}

template <std::size_t N>
void PutField(std::string& out, const TextField<N>& f) {
    out.append(f.Bytes.data(), N);
}

template <std::size_t N>
void GetField(TextField<N>& f, const unsigned char*& p) {
    std::memcpy(f.Bytes.data(), p, N);
    p += N;
}

}  // namespace

std::string EventRecord(const TTermin& t) {
    std::string r;
    r.reserve(kEventRecordSize);
    PutField(r, t.Description);
    PutI16(r, t.DayIndex);
    PutI16(r, t.MonthIndex);
    PutField(r, t.YearText);
    PutField(r, t.DurationText);
    PutField(r, t.LeadDaysText);
    PutI16(r, t.Holiday);
    return r;
}

TTermin EventFromRecord(const unsigned char* bytes) {
    TTermin t(0);
    const unsigned char* p = bytes;
    GetField(t.Description, p);
    t.DayIndex = GetI16(p);
    t.MonthIndex = GetI16(p + 2);
    p += 4;
    GetField(t.YearText, p);
    GetField(t.DurationText, p);
    GetField(t.LeadDaysText, p);
    t.Holiday = GetI16(p);
    return t;
}

int NotifyMinutesOf(std::string_view hhmm) {
    const auto digit = [&](std::size_t i) { return hhmm[i] >= '0' && hhmm[i] <= '9'; };
    if (hhmm.size() == 5 && digit(0) && digit(1) && hhmm[2] == ':' && digit(3) && digit(4)) {
        const int h = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
        const int m = (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
        if (h <= 23 && m <= 59) {
            return h * 60 + m;
        }
    }
    return 8 * 60;
}

ExportResult ExportICalendar(const TTerminDatei& doc, std::time_t stamp,
                             const ExportOptions& options) {
    ExportResult result;
    Component cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Novek//Novek 4.0//EN"));
    icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    const icaltimetype dtstamp =
        icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
    std::map<std::string, int> seen;

    doc.Events.ForEach([&](const TTermin& t) {
        const int day = t.DayIndex + 1;
        const int month = t.MonthIndex + 1;
        const std::int16_t year = StrToNum(t.YearText.Text());
        const std::string summary = Cp1252ToUtf8(t.Description.Text());
        if (year < 0 || year > 9999) {
            result.Notes.push_back("\"" + summary + "\": the year " + std::to_string(year) +
                                   " cannot be written as a date; left out");
            return;
        }
        const bool yearly = year == 0;
        const CivilDate start = PlaceInYear(yearly ? kYearlyBaseYear : year, day, month);
        const std::int16_t duration = StrToNum(t.DurationText.Text());
        const int days = duration < 1 ? 1 : duration;
        const CivilDate end = CivilFromDays(DaysFromCivil(start) + days);
        if (end.Year > 9999) {
            result.Notes.push_back("\"" + summary + "\": it lasts beyond the year 9999, which " +
                                   "cannot be written as a date; left out");
            return;
        }

        icalcomponent* ev = icalcomponent_new_vevent();
        icalcomponent_add_property(
            ev, icalproperty_new_uid(Uid("event", EventIdentity(t), seen).c_str()));
        icalcomponent_add_property(ev, icalproperty_new_dtstamp(dtstamp));
        icalcomponent_add_property(ev, DateProperty("DTSTART", start));
        icalcomponent_add_property(ev, DateProperty("DTEND", end));
        icalcomponent_add_property(ev, icalproperty_new_summary(summary.c_str()));
        if (yearly) {
            icalcomponent_add_property(ev, icalproperty_new_rrule(YearlyRule(day, month)));
        }
        if (start.Day != day || start.Month != month) {
            // The event's own day and month, which no date can hold (31.04.),
            // so that an import gives back the same event.
            char own[16];
            std::snprintf(own, sizeof own, "--%02d%02d", month, day);
            AddX(ev, "X-NOVEK-DATE", own);
        }
        // The texts as stored: the description with the blanks around it;
        // the yearly word or "", "0"; a duration of 0, which the reminder
        // list does not count as running; the lead days as typed.
        // In quotes, since a reader drops the blanks around a value and an
        // empty value altogether.
        const auto addText = [&](const char* name, std::string_view text) {
            if (std::all_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x20; })) {
                AddX(ev, name, "\"" + Cp1252ToUtf8(text) + "\"");
            }
        };
        addText("X-NOVEK-TEXT", t.Description.Text());
        addText("X-NOVEK-YEAR", t.YearText.Text());
        addText("X-NOVEK-DURATION", t.DurationText.Text());
        addText("X-NOVEK-LEAD", t.LeadDaysText.Text());
        AddX(ev, "X-NOVEK-RECORD", Hex(EventRecord(t)));
        if (t.Holiday != 0) {
            icalcomponent_add_property(ev, icalproperty_new_categories("HOLIDAY"));
        }
        const std::int16_t lead = StrToNum(t.LeadDaysText.Text());
        if (lead > 0) {
            icaltriggertype trigger{};
            trigger.time = icaltime_null_time();
            trigger.duration = icaldurationtype_null_duration();
            trigger.duration.is_neg = 1;
            // At the notification time of the first lead day: 14 days at
            // 08:00 are 13 days and 16 hours before the start at midnight.
            const int minutes = lead * 24 * 60 - options.NotifyMinutes;
            trigger.duration.days = static_cast<unsigned int>(minutes / (24 * 60));
            trigger.duration.hours = static_cast<unsigned int>(minutes % (24 * 60) / 60);
            trigger.duration.minutes = static_cast<unsigned int>(minutes % 60);
            icalcomponent* alarm = icalcomponent_new_valarm();
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
            icalcomponent_add_property(alarm, icalproperty_new_description(summary.c_str()));
            icalcomponent_add_component(ev, alarm);
        }
        icalcomponent_add_component(cal.get(), ev);
        ++result.Events;
    });

    doc.ToDos.ForEach([&](const std::string& text) {
        const std::string summary = Cp1252ToUtf8(text);
        icalcomponent* todo = icalcomponent_new_vtodo();
        icalcomponent_add_property(todo, icalproperty_new_uid(Uid("todo", text, seen).c_str()));
        icalcomponent_add_property(todo, icalproperty_new_dtstamp(dtstamp));
        icalcomponent_add_property(todo, icalproperty_new_summary(summary.c_str()));
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x20; })) {
            AddX(todo, "X-NOVEK-TEXT", "\"" + summary + "\"");
        }
        icalcomponent_add_component(cal.get(), todo);
        ++result.ToDos;
    });

    char* text = icalcomponent_as_ical_string_r(cal.get());
    if (text != nullptr) {
        result.Text = text;
        icalmemory_free_buffer(text);
    }
    return result;
}

}  // namespace novek
