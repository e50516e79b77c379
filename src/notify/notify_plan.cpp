/*
 * Works out which reminders become notifications and keeps the record that stops them from being
 * repeated. PlanRound compares the reminder list with a NotifyState and only reads that state; the
 * caller passes what it sends to MarkShown, and the user's answers to MarkDone or MarkLater.
 * NextWake then takes the next moment to look from the same state. Serialize and Parse carry the
 * state through a text file, one record to a line, and must be changed together. Days are plain
 * counts, so first and last days are simple sums, and 0 stands for "no day".
 */
#include "notify/notify_plan.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

// Parse compares the whole first line with this, so a change of the line format needs a new header
// here; files with the old one are then dropped instead of misread.
constexpr std::string_view kHeader = "novek-notify 1";
constexpr int kDefaultLaterMinutes = 60;

// Two digits a byte keep blanks and line ends out of the keys, where they would split a field or a
// record. The loop variable is unsigned because a negative char would index before the digits:
// byte 0xE4 gives "e4".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// A reminder line for a notification: the list box's tab stops become gaps.
std::string Shown(std::string line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            out += "  ";
        } else {
            out += c;
        }
    }
    return Cp1252ToUtf8(out);
}

// Anything below 2 counts as one day, so an event's last day never falls before its first.
int DurationDays(const TTermin& event) {
    const int d = StrToNum(event.DurationText.Text());
    return d > 1 ? d : 1;
}

// The words of a line, split at blanks; false when there are not `n`.
bool SplitFields(std::string_view line, std::string_view* fields, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return false;
        }
        line.remove_prefix(start);
        // The last field takes the whole rest with its blanks: "a  b c" split in two gives "a" and
        // "b c". The fields are views into the caller's text and must not outlive it.
        const std::size_t end = i + 1 == n ? line.size() : line.find(' ');
        fields[i] = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    return true;
}

// The whole text has to be the number. from_chars stops at the first character that does not fit,
// so without the pointer test "12x" would pass as 12. A value too large for T is refused through
// ec.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

// Days since 1970-01-01, so 1970-02-01 gives 31. The date is not checked here; ParseIsoDay does
// that before it calls.
DayNumber DayNumberOf(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<DayNumber>(d.time_since_epoch().count());
}

DayNumber DayNumberOf(const TodayDate& today) {
    return DayNumberOf(today.Year, today.Month, today.Day);
}

std::string IsoDay(DayNumber day) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{day}}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<DayNumber> ParseIsoDay(std::string_view text) {
    int y = 0;
    int m = 0;
    int d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        !ParseNumber(text.substr(0, 4), y) || !ParseNumber(text.substr(5, 2), m) ||
        !ParseNumber(text.substr(8, 2), d)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day ymd{std::chrono::year{y},
                                          std::chrono::month{static_cast<unsigned>(m)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    // The form alone would let February 30 through.
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return DayNumberOf(y, m, d);
}

// Date and minute come from one reading of the clock, so they cannot fall on different sides of
// midnight. 23:59 gives minute 1439.
LocalMoment LocalMomentOf(std::time_t now) {
    std::tm tm{};
    ::localtime_r(&now, &tm);
    LocalMoment m;
    m.Today = TodayDate::FromDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    m.Day = DayNumberOf(m.Today);
    m.Minute = tm.tm_hour * 60 + tm.tm_min;
    return m;
}

// The hour may have one or two characters, the minute needs two: "8:05" gives 485, while "8:5" and
// "24:00" give nothing and leave the default to the caller.
std::optional<int> ParseNotifyTime(std::string_view text) {
    int h = 0;
    int m = 0;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3 ||
        !ParseNumber(text.substr(0, colon), h) || !ParseNumber(text.substr(colon + 1), m) ||
        h > 23 || m > 59) {
        return std::nullopt;
    }
    return h * 60 + m;
}

int LaterMinutes(std::string_view text) {
    const int n = StrToNum(text);
    // A delay of zero would set a time that NextWake no longer counts as ahead.
    return n > 0 ? n : kDefaultLaterMinutes;
}

std::time_t LocalTimeOf(DayNumber day, int minute) {
    using namespace std::chrono;
    const year_month_day ymd{sys_days{days{day}}};
    std::tm tm{};
    tm.tm_year = static_cast<int>(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    tm.tm_hour = minute / 60;
    tm.tm_min = minute % 60;
    // Lets mktime find out whether summer time holds on that day; a fixed value could shift the
    // result by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Day 0 with "Tea" gives "1970-01-01 546561". Events with the same first day and the same
// description share one entry.
std::string OccurrenceKey(DayNumber firstDay, std::string_view description) {
    return IsoDay(firstDay) + ' ' + Hex(description);
}

std::string ReminderKey(const TErinnerung& reminder, DayNumber today) {
    // An EveOffset of -1 means the event begins today: day 100 - 1 + 1 is 100.
    return OccurrenceKey(today + reminder.EveOffset + 1, reminder.Event->Description.Text());
}

void NotifyState::Prune(DayNumber today) {
    // An entry stays through its last day: with LastDay 102 it is kept on day 102 and goes on day
    // 103.
    std::erase_if(Occurrences, [today](const auto& entry) { return entry.second.LastDay < today; });
    if (DigestDay < today) {
        DigestDay = 0;
        DigestKeys.clear();
    }
}

std::string NotifyState::Serialize() const {
    std::string out(kHeader);
    out += '\n';
    for (const auto& [key, o] : Occurrences) {
        // The key comes last because it contains a blank, and "-" stands for a day never shown.
        out += "o " + IsoDay(o.LastDay) + ' ' + (o.ShownDay != 0 ? IsoDay(o.ShownDay) : "-") + ' ' +
               std::to_string(o.LaterAt) + ' ' + (o.Done ? '1' : '0') + ' ' + key + '\n';
    }
    if (DigestDay != 0) {
        for (const std::string& key : DigestKeys) {
            out += "d " + IsoDay(DigestDay) + ' ' + key + '\n';
        }
    }
    return out;
}

NotifyState NotifyState::Parse(std::string_view text) {
    NotifyState state;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (line != kHeader) {
                // Only a wrong header discards everything; a damaged line further down is skipped
                // by itself.
                return {};  // another version's record: start afresh
            }
            continue;
        }
        if (line.starts_with("o ")) {
            std::string_view f[6];
            if (!SplitFields(line.substr(2), f, 5)) {
                continue;
            }
            // The key holds one blank itself: its first day, then its description.
            std::string_view keyRest[2];
            if (!SplitFields(f[4], keyRest, 2)) {
                continue;
            }
            OccurrenceState o;
            const auto last = ParseIsoDay(f[0]);
            const auto shown = f[1] == "-" ? std::optional<DayNumber>(0) : ParseIsoDay(f[1]);
            // Every field is checked before anything is stored, so no half-read entry gets in.
            if (!last || !shown || !ParseNumber(f[2], o.LaterAt) || (f[3] != "0" && f[3] != "1") ||
                !ParseIsoDay(keyRest[0])) {
                continue;
            }
            o.LastDay = *last;
            o.ShownDay = *shown;
            o.Done = f[3] == "1";
            state.Occurrences[std::string(f[4])] = o;
        } else if (line.starts_with("d ")) {
            std::string_view f[2];
            if (!SplitFields(line.substr(2), f, 2)) {
                continue;
            }
            const auto day = ParseIsoDay(f[0]);
            // The state holds one digest day, so the first valid line sets it and lines of another
            // day are ignored.
            if (!day || (state.DigestDay != 0 && state.DigestDay != *day)) {
                continue;
            }
            state.DigestDay = *day;
            state.DigestKeys.insert(std::string(f[1]));
        }
    }
    return state;
}

NotifyRound PlanRound(const ReminderCollection& reminders, const LocalMoment& moment,
                      std::time_t now, const NotifyState& state, std::int16_t language) {
    NotifyRound round;
    std::vector<std::string> restLines;
    std::vector<std::string> restKeys;
    for (const auto& r : reminders) {
        const std::string key = ReminderKey(*r, moment.Day);
        if (r->Offset != 0) {
            restLines.push_back(Shown(r->Line()));
            restKeys.push_back(key);
            continue;
        }
        const auto it = state.Occurrences.find(key);
        if (it != state.Occurrences.end()) {
            const OccurrenceState& o = it->second;
            const bool laterHasCome = o.LaterAt != 0 && now >= o.LaterAt;
            // Done silences an occurrence for good. Otherwise it is due once a day, and again the
            // same day when its later time has come.
            if (o.Done || (o.ShownDay == moment.Day && !laterHasCome)) {
                continue;
            }
        }
        Notice n;
        n.Summary = Cp1252ToUtf8(r->Event->Description.Text());
        n.Body =
            Cp1252ToUtf8(std::string(r->DateText.Text()) + "  " + std::string(r->Label.Text()));
        n.Key = key;
        // The first day plus the duration less one: on day 100 an event that begins today and
        // lasts three days ends on day 102.
        n.LastDay = moment.Day + r->EveOffset + DurationDays(*r->Event);
        round.Events.push_back(std::move(n));
    }

    const bool digestShownToday = state.DigestDay == moment.Day;
    // One new key is enough to send the digest again that day, and it then lists all the lines,
    // not just the new one.
    const bool somethingNew = std::any_of(
        restKeys.begin(), restKeys.end(),
        [&](const std::string& k) { return !digestShownToday || state.DigestKeys.count(k) == 0; });
    if (!restKeys.empty() && somethingNew) {
        Notice d;
        d.Summary = Cp1252ToUtf8(LoadText(language, kTextNotifyDigestTitle, 40));
        // The last line is given up for the count of the rest: with a limit of 5, seven lines
        // would show four and "more" for three.
        const std::size_t shown =
            restLines.size() <= kDigestLines ? restLines.size() : kDigestLines - 1;
        for (std::size_t i = 0; i < shown; ++i) {
            if (i > 0) {
                d.Body += '\n';
            }
            d.Body += restLines[i];
        }
        if (shown < restLines.size()) {
            d.Body += '\n';
            d.Body += Cp1252ToUtf8(FormatInt(LoadText(language, kTextNotifyMore, 40),
                                             static_cast<int>(restLines.size() - shown)));
        }
        d.DigestKeys = std::move(restKeys);
        round.Digest = std::move(d);
    }
    return round;
}

// A notice without a key is the digest. Keys add up within a day, so that a second digest does not
// forget the first.
void MarkShown(NotifyState& state, const Notice& notice, DayNumber today) {
    if (notice.Key.empty()) {
        if (state.DigestDay != today) {
            state.DigestKeys.clear();
        }
        state.DigestDay = today;
        state.DigestKeys.insert(notice.DigestKeys.begin(), notice.DigestKeys.end());
        return;
    }
    OccurrenceState& o = state.Occurrences[notice.Key];
    o.LastDay = std::max(o.LastDay, notice.LastDay);
    o.ShownDay = today;
    // A later time left standing would make PlanRound send the notice at every look.
    o.LaterAt = 0;
}

void MarkDone(NotifyState& state, const std::string& key) {
    const auto it = state.Occurrences.find(key);
    if (it != state.Occurrences.end()) {
        // An unknown key is ignored, since the entry may have been pruned while its notification
        // was still open.
        it->second.Done = true;
        it->second.LaterAt = 0;
    }
}

void MarkLater(NotifyState& state, const std::string& key, std::time_t at) {
    const auto it = state.Occurrences.find(key);
    // Done wins over a later time.
    if (it != state.Occurrences.end() && !it->second.Done) {
        it->second.LaterAt = at;
    }
}

std::time_t NextWake(std::time_t now, int notifyMinute, const NotifyState& state) {
    const LocalMoment m = LocalMomentOf(now);
    std::time_t next = LocalTimeOf(m.Day, notifyMinute);
    // The result must lie after now, or the timer would fire again at once. The next day is
    // computed afresh because a day with a clock change is not 24 hours long.
    if (next <= now) {
        next = LocalTimeOf(m.Day + 1, notifyMinute);
    }
    for (const auto& [key, o] : state.Occurrences) {
        // With a notification time of 8:00, at 9:00 a later time of 10:00 wins over tomorrow's
        // 8:00.
        if (!o.Done && o.LaterAt > now && o.LaterAt < next) {
            next = static_cast<std::time_t>(o.LaterAt);
        }
    }
    return next;
}

}  // namespace novek
