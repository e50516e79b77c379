#include "ical/ical_export.hpp"

#include <libical/ical.h>

#include <cstdio>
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

icaltimetype DateValue(const CivilDate& d) {
    icaltimetype t = icaltime_null_date();
    t.year = d.Year;
    t.month = d.Month;
    t.day = d.Day;
    return t;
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

}  // namespace

ExportResult ExportICalendar(const TTerminDatei& doc, std::time_t stamp) {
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

        icalcomponent* ev = icalcomponent_new_vevent();
        icalcomponent_add_property(
            ev, icalproperty_new_uid(Uid("event", EventIdentity(t), seen).c_str()));
        icalcomponent_add_property(ev, icalproperty_new_dtstamp(dtstamp));
        icalcomponent_add_property(ev, icalproperty_new_dtstart(DateValue(start)));
        icalcomponent_add_property(
            ev, icalproperty_new_dtend(DateValue(CivilFromDays(DaysFromCivil(start) + days))));
        icalcomponent_add_property(ev, icalproperty_new_summary(summary.c_str()));
        if (yearly) {
            icalcomponent_add_property(ev, icalproperty_new_rrule(YearlyRule(day, month)));
        }
        if (start.Day != day || start.Month != month) {
            // The event's own day and month, which no date can hold (31.04.),
            // so that an import gives back the same event.
            char own[16];
            std::snprintf(own, sizeof own, "--%02d%02d", month, day);
            icalproperty* x = icalproperty_new_x(own);
            icalproperty_set_x_name(x, "X-NOVEK-DATE");
            icalcomponent_add_property(ev, x);
        }
        if (t.Holiday != 0) {
            icalcomponent_add_property(ev, icalproperty_new_categories("HOLIDAY"));
        }
        const std::int16_t lead = StrToNum(t.LeadDaysText.Text());
        if (lead > 0) {
            icaltriggertype trigger{};
            trigger.time = icaltime_null_time();
            trigger.duration = icaldurationtype_null_duration();
            trigger.duration.is_neg = 1;
            trigger.duration.days = static_cast<unsigned int>(lead);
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
