/*
 * Turns single iCalendar items into Novek events and back, so that a sync can compare, create and
 * change items as text. Both directions run through the program's own import and export on a
 * temporary calendar, so an item means the same here as it does there. Events are compared by a
 * key that reduces their texts to numbers: MergeEdit compares two keys to find the fields to touch
 * in the server's text, and WithSyncUids looks UIDs up by the key's bytes. What cannot be
 * converted comes back as an empty optional, with a reason where there is a place for one.
 * Component pointers are borrowed from the parsed root, which must outlive them.
 */
#include "ical/sync/sync_items.hpp"

#include <libical/ical.h>
#include <sys/random.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ical/ical_dates.hpp"
#include "ical/ical_export.hpp"
#include "ical/ical_import.hpp"
#include "model/termin_datei.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

namespace {

// Frees a whole component tree, so only roots belong in a Component. A child still attached to a
// root is freed with it and must not be owned a second time.
struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// libical reads up to the first NUL, so a text that contains one would be parsed only in part.
// Such a text counts as unparsable instead. The copy supplies the terminator that a string_view
// need not have.
Component Parse(std::string_view text) {
    const std::string copy(text);
    if (copy.find('\0') != std::string::npos) {
        return nullptr;
    }
    return Component(icalparser_parse_string(copy.c_str()));
}

// The _r call hands over a buffer that the caller must free, hence the copy into a string. A
// failure gives an empty string.
std::string Serialize(icalcomponent* c) {
    std::string out;
    char* text = icalcomponent_as_ical_string_r(c);
    if (text != nullptr) {
        out = text;
        icalmemory_free_buffer(text);
    }
    return out;
}

// The VCALENDAR of a parsed text (the root itself, or the first one in an
// XROOT of several).
icalcomponent* CalendarOf(icalcomponent* root) {
    if (root == nullptr) {
        return nullptr;
    }
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        return root;
    }
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    }
    return nullptr;
}

// Counts with the iterator that libical keeps inside `cal`, so a call from within another
// first/next loop over the same component would upset that loop.
int CountComponents(icalcomponent* cal, icalcomponent_kind kind) {
    int n = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(cal, kind); c != nullptr;
         c = icalcomponent_get_next_component(cal, kind)) {
        ++n;
    }
    return n;
}

// Collects first and removes afterwards, because removing a property during the walk would disturb
// the component's iterator. Removal only detaches a property, so each one is freed as well.
void RemoveProperties(icalcomponent* ev, icalproperty_kind kind) {
    std::vector<icalproperty*> found;
    for (icalproperty* p = icalcomponent_get_first_property(ev, kind); p != nullptr;
         p = icalcomponent_get_next_property(ev, kind)) {
        found.push_back(p);
    }
    for (icalproperty* p : found) {
        icalcomponent_remove_property(ev, p);
        icalproperty_free(p);
    }
}

// Copies the properties of `kind` (of X name `xName`, for X properties) from
// `from` into `to`.
void CopyProperties(icalcomponent* from, icalcomponent* to, icalproperty_kind kind,
                    std::string_view xName = {}) {
    for (icalproperty* p = icalcomponent_get_first_property(from, kind); p != nullptr;
         p = icalcomponent_get_next_property(from, kind)) {
        if (kind == ICAL_X_PROPERTY) {
            const char* n = icalproperty_get_x_name(p);
            if (n == nullptr || xName != n) {
                continue;
            }
        }
        // A property belongs to one component only, so `to` gets a clone and `from` keeps its own.
        icalcomponent_add_property(to, icalproperty_new_clone(p));
    }
}

CivilDate DateOf(const icaltimetype& t) {
    return {t.year, t.month, t.day};
}

icaltimetype DateValue(const CivilDate& d) {
    // Starting from the null date makes this a value without a time of day, so it is written as an
    // all-day date.
    icaltimetype t = icaltime_null_date();
    t.year = d.Year;
    t.month = d.Month;
    t.day = d.Day;
    return t;
}

// The days ahead that an alarm fires before an all-day start, as the import
// counts them; 0 for an alarm that is no plain "so long before the start".
int AlarmLeadDays(icalcomponent* alarm) {
    icalproperty* p = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (p == nullptr) {
        return 0;
    }
    // A trigger counted from the event's end says nothing about the days before its start.
    icalparameter* related = icalproperty_get_first_parameter(p, ICAL_RELATED_PARAMETER);
    if (related != nullptr && icalparameter_get_related(related) == ICAL_RELATED_END) {
        return 0;
    }
    const icaltriggertype trigger = icalproperty_get_trigger(p);
    // Leaves out alarms at a fixed point in time and those that fire at or after the start.
    if (!icaltime_is_null_time(trigger.time) || !trigger.duration.is_neg) {
        return 0;
    }
    // Part days round up: 15 minutes give (900 + 86399) / 86400 = 1 day, exactly 86400 seconds
    // also give 1, and 86401 give 2.
    const int seconds = -icaldurationtype_as_int(trigger.duration);
    return (seconds + 86399) / 86400;
}

// Adds or takes away the HOLIDAY category and leaves the others as they are. For removal, "Family,
// HOLIDAY,Work" becomes "Family,Work"; a property left with nothing is removed altogether.
void SetCategoriesHoliday(icalcomponent* ev, bool holiday) {
    std::vector<std::string> items;
    std::vector<icalproperty*> props;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_CATEGORIES_PROPERTY);
         p != nullptr; p = icalcomponent_get_next_property(ev, ICAL_CATEGORIES_PROPERTY)) {
        props.push_back(p);
    }
    bool changed = false;
    for (icalproperty* p : props) {
        const char* v = icalproperty_get_categories(p);
        std::string_view rest = v != nullptr ? v : "";
        // The remaining items are gathered in a string of their own, because `rest` looks into the
        // property's text, which setting the new value replaces.
        std::string kept;
        bool dropped = false;
        while (true) {
            const auto comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            std::string_view trimmed = item;
            while (!trimmed.empty() && trimmed.front() == ' ') {
                trimmed.remove_prefix(1);
            }
            while (!trimmed.empty() && trimmed.back() == ' ') {
                trimmed.remove_suffix(1);
            }
            // The length is tested first because the view has no terminator of its own, and so
            // that a longer word such as "HOLIDAYS" does not match.
            if (trimmed.size() == 7 && strncasecmp(trimmed.data(), "HOLIDAY", 7) == 0) {
                dropped = true;
            } else if (!item.empty()) {
                kept += (kept.empty() ? "" : ",") + std::string(item);
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
        if (dropped && !holiday) {
            changed = true;
            if (kept.empty()) {
                icalcomponent_remove_property(ev, p);
                icalproperty_free(p);
            } else {
                icalproperty_set_categories(p, kept.c_str());
            }
        } else if (dropped) {
            changed = true;  // already there
        }
    }
    // When setting the holiday, `changed` means that some property already carried the category,
    // so a second one is not added.
    if (holiday && !changed) {
        icalcomponent_add_property(ev, icalproperty_new_categories("HOLIDAY"));
    }
}

// ItemFileName builds names from this hash, so other constants would give the same UID a different
// file name.
std::uint64_t Fnv(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// Reduces an event to what counts when two are compared. Day and month stay zero-based, a year of
// 0 stands for every year, a duration below 1 counts as 1 and negative lead days count as 0. Two
// events whose texts differ but give the same numbers therefore have equal keys.
EventKey KeyOfEvent(const TTermin& t) {
    EventKey k;
    k.Description = std::string(t.Description.Text());
    k.Day = t.DayIndex;
    k.Month = t.MonthIndex;
    k.Year = StrToNum(t.YearText.Text());
    const std::int16_t duration = StrToNum(t.DurationText.Text());
    k.Duration = duration < 1 ? 1 : duration;
    const std::int16_t lead = StrToNum(t.LeadDaysText.Text());
    k.LeadDays = lead < 0 ? 0 : lead;
    k.Holiday = t.Holiday != 0;
    return k;
}

// The NUL separates the free text from the numbers. A yearly one-day holiday on 24 December with 3
// lead days gives its description, a NUL and "23.11.0/1/3/H".
std::string KeyBytes(const EventKey& k) {
    std::string s = k.Description;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%c%d.%d.%d/%d/%d/%c", '\0', k.Day, k.Month, k.Year, k.Duration,
                  k.LeadDays, k.Holiday ? 'H' : '-');
    // The length is measured from behind the leading NUL, since counting from the start of the
    // buffer would give 0. The 1 adds the NUL itself.
    s.append(buf, 1 + std::char_traits<char>::length(buf + 1));
    return s;
}

// Gives either an Event or the reason in Why. The import decides what Novek can hold, run on an
// empty calendar so that nothing else affects the result.
ItemAsEvent ItemToEvent(std::string_view ics, std::string_view yearlyWord, const TodayDate& today) {
    ItemAsEvent out;
    Component root = Parse(ics);
    icalcomponent* cal = CalendarOf(root.get());
    if (cal == nullptr) {
        out.Why = "no iCalendar object";
        return out;
    }
    icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
    icalcomponent* first = ev != nullptr ? ev : icalcomponent_get_first_real_component(cal);
    // UID and summary are read before any refusal, so that an item Novek cannot hold can still be
    // identified and reported by name.
    if (first != nullptr) {
        const char* uid = icalcomponent_get_uid(first);
        out.Uid = uid != nullptr ? uid : "";
        const char* summary = icalcomponent_get_summary(first);
        out.Summary = summary != nullptr ? summary : "";
    }
    const int events = CountComponents(cal, ICAL_VEVENT_COMPONENT);
    if (events == 0) {
        out.Why = CountComponents(cal, ICAL_VTODO_COMPONENT) > 0 ? "a to-do, not an event"
                                                                 : "holds no event";
        return out;
    }
    // Several VEVENTs in one item are a series with exceptions, which one Novek event cannot
    // express. Taking just the first would lose the others.
    if (events > 1) {
        out.Why = "a repeating event with changed occurrences";
        return out;
    }
    TTerminDatei doc;
    const ParsedICalendar parsed = ParseICalendar(ics, yearlyWord);
    const ImportReport report = ApplyImport(parsed, doc, today);
    if (!report.Parsed) {
        out.Why = report.Error;
        return out;
    }
    if (report.AddedEvents != 1 || doc.Events.Count() != 1) {
        out.Why = report.Skipped.empty() ? "Novek cannot hold it" : report.Skipped.front();
        // Finds out whether today's date was the only obstacle: if the same parsed event is
        // accepted as of 1 January 1900, it is merely over. It is then returned in Passed, while
        // Event stays empty and Why stays set.
        if (parsed.Events.size() == 1 && parsed.ToDos.empty()) {
            TTerminDatei probe;
            if (ApplyImport(parsed, probe, TodayDate::FromDate(1900, 1, 1)).AddedEvents == 1) {
                out.Passed = parsed.Events.front().Event;
            }
        }
        return out;
    }
    out.Event = *doc.Events.At(0);
    return out;
}

// Exports a calendar that holds just a copy of this event, then replaces the UID with the
// caller's. Returns nothing if the export does not write exactly one event; `why`, which may be
// null, then receives the export's first note.
std::optional<std::string> EventToItem(const TTermin& event, const std::string& uid,
                                       std::string* why) {
    TTerminDatei doc;
    doc.Events.Insert(std::make_unique<TTermin>(event));
    const ExportResult exported = ExportICalendar(doc, std::time(nullptr));
    if (exported.Events != 1) {
        if (why != nullptr) {
            *why = exported.Notes.empty() ? "cannot be written" : exported.Notes.front();
        }
        return std::nullopt;
    }
    Component root = Parse(exported.Text);
    icalcomponent* cal = CalendarOf(root.get());
    icalcomponent* ev =
        cal != nullptr ? icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT) : nullptr;
    if (ev == nullptr) {
        if (why != nullptr) {
            *why = "cannot be written";
        }
        return std::nullopt;
    }
    icalcomponent_set_uid(ev, uid.c_str());
    return Serialize(root.get());
}

// Carries the edit from `before` to `after` into the server's text. Only properties of fields
// whose keys differ are replaced, so whatever else the server keeps in the item, such as a
// location or attendees, survives. Novek's own X properties and the time stamps are renewed in any
// case. Returns nothing if the text has no event or `after` cannot be exported.
std::optional<std::string> MergeEdit(std::string_view serverText, const TTermin& before,
                                     const TTermin& after) {
    Component root = Parse(serverText);
    icalcomponent* cal = CalendarOf(root.get());
    icalcomponent* ev =
        cal != nullptr ? icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT) : nullptr;
    if (ev == nullptr) {
        return std::nullopt;
    }
    const EventKey was = KeyOfEvent(before);
    const EventKey now = KeyOfEvent(after);

    // What the export writes for the new event, to take its properties from.
    const char* uid = icalcomponent_get_uid(ev);
    const auto fresh = EventToItem(after, uid != nullptr ? uid : "");
    if (!fresh) {
        return std::nullopt;
    }
    // `nev` points into this tree, so freshRoot has to stay alive until the last property has been
    // copied from it.
    Component freshRoot = Parse(*fresh);
    icalcomponent* nev =
        icalcomponent_get_first_component(CalendarOf(freshRoot.get()), ICAL_VEVENT_COMPONENT);

    if (was.Description != now.Description) {
        RemoveProperties(ev, ICAL_SUMMARY_PROPERTY);
        CopyProperties(nev, ev, ICAL_SUMMARY_PROPERTY);
    }

    const bool dateChanged = was.Day != now.Day || was.Month != now.Month || was.Year != now.Year;
    if (dateChanged || was.Duration != now.Duration) {
        const icaltimetype start = icalcomponent_get_dtstart(ev);
        // A yearly event keeps the year in which it started on the server.
        CivilDate newStart = DateOf(icalcomponent_get_dtstart(nev));
        // Only if the event was yearly and still is. A series that began in 2015 and moves from 3
        // to 5 May then starts on 5 May 2015, not in the year that the export chose.
        if (now.Year == 0 && was.Year == 0 && !icaltime_is_null_time(start)) {
            newStart = PlaceInYear(start.year, now.Day + 1, now.Month + 1);
        }
        icalproperty* endProp = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY);
        icalproperty* durProp = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY);
        // An all-day event, or one without a start, is written anew. DURATION goes too, since an
        // event may not have both it and DTEND.
        if (icaltime_is_null_time(start) || start.is_date) {
            RemoveProperties(ev, ICAL_DTSTART_PROPERTY);
            RemoveProperties(ev, ICAL_DTEND_PROPERTY);
            RemoveProperties(ev, ICAL_DURATION_PROPERTY);
            icalcomponent_add_property(ev, icalproperty_new_dtstart(DateValue(newStart)));
            // DTEND is the first day after the event: a start on 24 December with 3 days gives 27
            // December.
            icalcomponent_add_property(ev, icalproperty_new_dtend(DateValue(CivilFromDays(
                                               DaysFromCivil(newStart) + now.Duration))));
        } else {
            // A timed event keeps its times and its time zone; it moves by
            // whole days.
            const int shift =
                static_cast<int>(DaysFromCivil(newStart) - DaysFromCivil(DateOf(start)));
            // The start moves by `shift` and the end by `shift + longer`. An event on 10 May from
            // 18:00 to 20:00, moved to 12 May and made 2 days instead of 1, has shift 2 and longer
            // 1: it runs from 12 May 18:00 to 13 May 20:00.
            const int longer = now.Duration - was.Duration;
            icaltimetype s = start;
            icaltime_adjust(&s, shift, 0, 0, 0);
            icalproperty* startProp = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
            // Sets the value inside the existing property, so that its parameters, the time zone
            // among them, remain.
            icalproperty_set_dtstart(startProp, s);
            if (endProp != nullptr) {
                icaltimetype e = icalproperty_get_dtend(endProp);
                icaltime_adjust(&e, shift + longer, 0, 0, 0);
                icalproperty_set_dtend(endProp, e);
            } else if (durProp != nullptr && longer != 0) {
                icaldurationtype d = icalproperty_get_duration(durProp);
                // Kept from going negative: 4 hours shortened by one day would be 14400 - 86400 =
                // -72000 seconds and become 0.
                const int seconds = icaldurationtype_as_int(d) + longer * 86400;
                icalproperty_set_duration(durProp,
                                          icaldurationtype_from_int(seconds > 0 ? seconds : 0));
            }
        }
        // A mere change of length leaves the server's repeat rule alone. With a new date the rule
        // comes from the export, so a change between yearly and a single year adds or drops it.
        if (dateChanged) {
            RemoveProperties(ev, ICAL_RRULE_PROPERTY);
            CopyProperties(nev, ev, ICAL_RRULE_PROPERTY);
        }
    }

    if (was.Holiday != now.Holiday) {
        SetCategoriesHoliday(ev, now.Holiday);
    }

    // Replaces just the alarms that stand for the old lead days; others that the user set
    // elsewhere stay.
    if (was.LeadDays != now.LeadDays) {
        std::vector<icalcomponent*> old;
        for (icalcomponent* a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
             a != nullptr; a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT)) {
            // AlarmLeadDays gives 0 for alarms it cannot express, so without the test for more
            // than 0 an event that had no lead days would lose those.
            if (was.LeadDays > 0 && AlarmLeadDays(a) == was.LeadDays) {
                old.push_back(a);
            }
        }
        for (icalcomponent* a : old) {
            icalcomponent_remove_component(ev, a);
            icalcomponent_free(a);
        }
        if (now.LeadDays > 0) {
            icalcomponent* a = icalcomponent_get_first_component(nev, ICAL_VALARM_COMPONENT);
            if (a != nullptr) {
                icalcomponent_add_component(ev, icalcomponent_new_clone(a));
            }
        }
    }

    // What the export notes of Novek's own fields (X-NOVEK-...) describes
    // the event as it is now.
    std::vector<icalproperty*> own;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n != nullptr && strncasecmp(n, "X-NOVEK-", 8) == 0) {
            own.push_back(p);
        }
    }
    // The old ones are removed before the new ones are copied. A field that the export no longer
    // writes thus disappears, and none is doubled. X properties of other programs do not match the
    // prefix and stay.
    for (icalproperty* p : own) {
        icalcomponent_remove_property(ev, p);
        icalproperty_free(p);
    }
    for (icalproperty* p = icalcomponent_get_first_property(nev, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(nev, ICAL_X_PROPERTY)) {
        const char* n = icalproperty_get_x_name(p);
        if (n != nullptr && strncasecmp(n, "X-NOVEK-", 8) == 0) {
            icalcomponent_add_property(ev, icalproperty_new_clone(p));
        }
    }

    const icaltimetype stamp =
        icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());
    RemoveProperties(ev, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
    RemoveProperties(ev, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(ev, icalproperty_new_lastmodified(stamp));
    // Counts up a revision number that is already there, but does not introduce one.
    icalproperty* seq = icalcomponent_get_first_property(ev, ICAL_SEQUENCE_PROPERTY);
    if (seq != nullptr) {
        icalproperty_set_sequence(seq, icalproperty_get_sequence(seq) + 1);
    }
    return Serialize(root.get());
}

// Gives "novek-" and 32 hex digits. Those characters all pass ItemFileName's test, so such a UID
// becomes the file name unchanged.
std::string NewUid() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            // No randomness to be had: the clock and a counter still make
            // the UID unique on this machine.
            static unsigned counter = 0;
            // Overwrites whatever bytes were already drawn. Eight digits of time, seven of the
            // counter and the terminator fill the 16 bytes; the counter tells apart UIDs made
            // within the same second.
            std::snprintf(reinterpret_cast<char*>(bytes), sizeof bytes, "%08lx%07x",
                          static_cast<unsigned long>(std::time(nullptr)), ++counter);
            break;
        }
        // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped.
        got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string uid = "novek-";
    for (unsigned char b : bytes) {
        uid += hex[b >> 4];
        uid += hex[b & 15];
    }
    return uid;
}

// Uses the UID itself as the name where its characters allow, otherwise a name from its hash:
// "a/b" fails because of the slash and becomes "uid-", 16 hex digits and ".ics". An empty UID, one
// over 200 bytes or one with a leading dot is hashed as well. The same UID gives the same name
// each time.
std::string ItemFileName(std::string_view uid) {
    bool safe = !uid.empty() && uid.size() <= 200 && uid.front() != '.';
    for (char c : uid) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '@';
        safe = safe && ok;
    }
    if (safe) {
        return std::string(uid) + ".ics";
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "uid-%016llx.ics", static_cast<unsigned long long>(Fnv(uid)));
    return buf;
}

// Gives the events of an export the UIDs that the sync knows them by, matching them by key. An
// event without a match, or one that ItemToEvent does not accept as of `today`, keeps its exported
// UID. Without pairs or a readable calendar the text comes back unchanged.
std::string WithSyncUids(std::string_view exported, const std::vector<std::string>& keyUids,
                         const TodayDate& today) {
    // keyUids: key bytes and UID, in pairs.
    std::unordered_map<std::string, std::vector<std::string>> byKey;
    for (std::size_t i = 0; i + 1 < keyUids.size(); i += 2) {
        // Equal events share a key, so each key holds a list of UIDs rather than a single one.
        byKey[keyUids[i]].push_back(keyUids[i + 1]);
    }
    if (byKey.empty()) {
        return std::string(exported);
    }
    Component root = Parse(exported);
    icalcomponent* cal = CalendarOf(root.get());
    if (cal == nullptr) {
        return std::string(exported);
    }
    for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
         ev != nullptr; ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        // ItemToEvent expects a calendar with exactly one event, so each is wrapped in one of its
        // own. The clone leaves the exported tree intact, as `one` frees what it holds.
        Component one(icalcomponent_new_vcalendar());
        icalcomponent_add_property(one.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(one.get(), icalproperty_new_prodid("-//Novek//Novek 4.0//EN"));
        icalcomponent_add_component(one.get(), icalcomponent_new_clone(ev));
        const ItemAsEvent parsed = ItemToEvent(Serialize(one.get()), "", today);
        if (!parsed.Event) {
            continue;
        }
        const auto it = byKey.find(KeyBytes(KeyOfEvent(*parsed.Event)));
        if (it != byKey.end() && !it->second.empty()) {
            icalcomponent_set_uid(ev, it->second.back().c_str());
            // A UID is handed out once, so two equal events get different ones. When the list is
            // used up, further equal events keep their own.
            it->second.pop_back();
        }
    }
    return Serialize(root.get());
}

// Writes an event as a UTF-8 line for reports, for example: "Anna" 24.12. every year, 1 day, 3
// lead days. The numbers come from the key, so a missing or odd duration appears as the value that
// is compared.
std::string DescribeEvent(const TTermin& t) {
    const EventKey k = KeyOfEvent(t);
    char date[64];
    // Day and month are stored from 0, so 23 and 11 print as 24.12.
    std::snprintf(date, sizeof date, "%02d.%02d.", k.Day + 1, k.Month + 1);
    std::string s = "\"" + Cp1252ToUtf8(k.Description) + "\" " + date;
    s += k.Year == 0 ? " every year" : " " + Cp1252ToUtf8(t.YearText.Text());
    s += ", " + std::to_string(k.Duration) + (k.Duration == 1 ? " day" : " days");
    if (k.LeadDays > 0) {
        s += ", " + std::to_string(k.LeadDays) + " lead days";
    }
    if (k.Holiday) {
        s += ", holiday";
    }
    return s;
}

}  // namespace novek
