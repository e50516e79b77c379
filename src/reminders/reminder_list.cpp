/*
 * Turns the calendar's events into the sorted list of reminders for one day, and that list into
 * text lines. Days are counted on one axis over last year, this year and next year (slots -1, 0
 * and 1), so that spans across New Year need no special arithmetic. BuildReminders makes a
 * reminder for each event that FindOccurrence finds due within the longest back window, sorts
 * them, and only then cuts the list to the window in force, because past holidays in it can widen
 * that window. Reminders point to their events, which must outlive them.
 */
#include "reminders/reminder_list.hpp"

#include <algorithm>

#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

// The first character switches the extension, the next seven mark free weekdays from Sunday on:
// "11000001" means extension on, Sunday and Saturday free. A missing character, or one other than
// '1', counts as off.
void ReminderSettings::SetHolidayFlags(std::string_view flags) {
    const auto at = [&](std::size_t i) { return i < flags.size() && flags[i] == '1'; };
    HolidayExtension = at(0);
    for (std::size_t d = 0; d < 7; ++d) {
        FreeWeekdays[d] = at(d + 1);
    }
}

std::string TErinnerung::Line() const {
    std::string line;
    AppendLine(line);
    return line;
}

// The date and label were fixed when the reminder was made, but the description is read from the
// event now, so Event must still be valid.
void TErinnerung::AppendLine(std::string& out) const {
    out += DateText.Text();
    out += '\t';
    out += Label.Text();
    out += '\t';
    out += Event->Description.Text();
}

namespace {

// The texts of the labels and weekdays, loaded once for a whole list.
struct ReminderTexts {
    std::array<std::string, 7> Weekdays;  // short names, Sunday first
    std::string DaysAgo, TwoDaysAgo, Yesterday, Today, Tomorrow, InTwoDays, InDays;

    explicit ReminderTexts(std::int16_t language) {
        for (std::uint16_t w = 0; w < 7; ++w) {
            Weekdays[w] = LoadText(language, static_cast<std::uint16_t>(kTextSundayShort + w), 2);
        }
        DaysAgo = LoadText(language, kTextDaysAgo, 10);
        TwoDaysAgo = LoadText(language, kTextTwoDaysAgo, 10);
        Yesterday = LoadText(language, kTextYesterday, 10);
        Today = LoadText(language, kTextToday, 10);
        Tomorrow = LoadText(language, kTextTomorrow, 10);
        InTwoDays = LoadText(language, kTextInTwoDays, 10);
        InDays = LoadText(language, kTextInDays, 10);
    }

    std::string Label(int offset) const {
        // The sign is dropped because the text itself says "ago": -5 is worded with 5.
        if (offset < -2) {
            return FormatInt(DaysAgo, -offset);
        }
        switch (offset) {
            case -2:
                return TwoDaysAgo;
            case -1:
                return Yesterday;
            case 0:
                return Today;
            case 1:
                return Tomorrow;
            case 2:
                return InTwoDays;
            default:
                return FormatInt(InDays, offset);
        }
    }
};

// The occurrence of an event that the reminder list would show: the offset
// of its first day from today, and the slot of its last day.
struct Occurrence {
    int Candidate = 0;
    int Duration = 0;  // days after the first day: duration - 1
    int LastSlot = 0;
    bool Due = false;
};

// StrToNum of a field's text. The reading ends at the terminator, which is
// no digit, so the whole field can be handed over without finding it first.
template <std::size_t N>
int FieldNumber(const TextField<N>& field) {
    return StrToNum(std::string_view(field.Bytes.data(), N));
}

// Picks one occurrence per event. Year 0 means every year, so all three slots are tried; a dated
// event matches just the slot of its year. The event's own lead days count only when they exceed
// the general ones.
Occurrence FindOccurrence(const TTermin& event, const TodayDate& today,
                          const ReminderSettings& settings) {
    const int year = FieldNumber(event.YearText);
    if (year != 0 && (year < today.Year - 1 || year > today.Year + 1)) {
        return {};  // a one-time event of another year has no occurrence to show
    }
    const AxisMonthStarts& starts = MonthStarts(today.LeapFlags);
    const auto axisDay = [&](int day, int month, int slot) {
        return starts[static_cast<std::size_t>(slot + 1)][static_cast<std::size_t>(month)] + day;
    };
    const int t = axisDay(today.Day, today.Month, 0);
    const int day = event.DayIndex + 1;
    const int month = event.MonthIndex + 1;
    const int d = FieldNumber(event.DurationText) - 1;
    const int own = FieldNumber(event.LeadDaysText);

    const int ahead = own > settings.LeadDays ? own : settings.LeadDays;
    const int edge = t - MaxBackDays;
    // One day beyond the lead window stands for "none found"; the Due test at the end relies on
    // it.
    int candidate = ahead + 1;
    int lastSlot = 0;

    // Slots run from the earliest on, and a later start does not replace an earlier one unless it
    // too was running on the edge day.
    for (int s = -1; s <= 1; ++s) {
        if (year != 0 && year != today.Year + s) {
            continue;
        }
        const int first = axisDay(day, month, s);
        const int last = first + d;
        const int o = first - t;
        bool taken = false;
        if (first <= edge && last >= edge) {
            // Running on the first day of the longest back window.
            candidate = o;
            taken = true;
        } else if (edge < first && o <= ahead && o < candidate) {
            candidate = o;
            taken = true;
        }
        if (taken) {
            // Day 0 of January in the next slot is 31 December of this one. Five days from 30
            // December end on 3 January, past that mark, so the last day belongs to slot s + 1.
            lastSlot = last > axisDay(0, 1, s + 1) ? s + 1 : s;
        }
    }
    return {candidate, d, lastSlot, candidate <= ahead};
}

std::unique_ptr<TErinnerung> MakeReminder(const TTermin& event, const TodayDate& today,
                                          const ReminderSettings& settings,
                                          const ReminderTexts& texts) {
    const Occurrence found = FindOccurrence(event, today, settings);
    if (!found.Due) {
        return nullptr;
    }
    const LeapFlagTable& leap = today.LeapFlags;
    const int t = AxisDay(leap, today.Day, today.Month, 0);
    const int day = event.DayIndex + 1;
    const int month = event.MonthIndex + 1;
    const int candidate = found.Candidate;
    const int d = found.Duration;
    const int lastSlot = found.LastSlot;

    auto r = std::make_unique<TErinnerung>();
    r->Event = &event;
    // A past start is counted from the event's last day, and an event still running counts as
    // today. Begun 5 days ago, 3 days long: -5 + 2 = -3. With 10 days: -5 + 9 = 4, capped to 0.
    // EveOffset keeps to the day before the first day, here -6.
    int offset = candidate;
    if (offset < 0) {
        offset += d;
        if (offset > 0) {
            offset = 0;
        }
    }
    r->Offset = static_cast<std::int16_t>(offset);
    r->EveOffset = static_cast<std::int16_t>(candidate - 1);

    std::string date = DayMonthText(day, month, settings.UsDate);
    if (d > 0) {
        date += "-";
        date += AxisDayText(leap, static_cast<std::int16_t>(t + candidate + d), lastSlot,
                            settings.UsDate);
    } else {
        // The remainder of a negative number is negative in C++, hence the second step: Monday (1)
        // with offset -3 gives -2, then 5, Friday.
        const int w = ((today.DayOfWeek + offset) % 7 + 7) % 7;
        date += "   ";
        date += texts.Weekdays[static_cast<std::size_t>(w)];
    }
    r->DateText.Set(date);
    r->Label.Set(texts.Label(offset));
    return r;
}

}  // namespace

std::unique_ptr<TErinnerung> MakeReminder(const TTermin& event, const TodayDate& today,
                                          const ReminderSettings& settings) {
    return MakeReminder(event, today, settings, ReminderTexts(settings.Language));
}

// Tests against the longest back window, not BackDays, so BuildReminders may still drop an event
// that is due here.
bool IsDue(const TTermin& event, const TodayDate& today, const ReminderSettings& settings) {
    return FindOccurrence(event, today, settings).Due;
}

// Counts how many days without a gap before today are free, and returns that or BackDays,
// whichever is greater. free[j] stands for the day j days ago. The reminders must not have been
// cut yet, or holidays that should widen the window would be absent.
int EffectiveBackDays(const ReminderCollection& reminders, const TodayDate& today,
                      const ReminderSettings& settings) {
    int back = settings.BackDays;
    if (!settings.HolidayExtension) {
        return back;
    }
    std::array<bool, MaxBackDays + 1> free{};
    for (int j = 0; j <= MaxBackDays; ++j) {
        free[static_cast<std::size_t>(j)] =
            settings.FreeWeekdays[static_cast<std::size_t>(((today.DayOfWeek - j) % 7 + 7) % 7)];
    }
    for (const auto& r : reminders) {
        const int e = r->EveOffset;
        if (e < -MaxBackDays || e > -1 || r->Event->Holiday == 0) {
            continue;
        }
        const int n = StrToNum(r->Event->DurationText.Text());
        if (n < 0) {
            continue;
        }
        // From the day before the occurrence through its last day.
        for (int j = -e - n; j <= -e; ++j) {
            if (j >= 0 && j <= MaxBackDays) {
                free[static_cast<std::size_t>(j)] = true;
            }
        }
    }
    // The days shown anyway count as free, so that the run can go on behind them. On a Tuesday
    // with BackDays 1 and a free weekend, Monday is bridged and the count reaches Saturday, 3 days
    // back, if MaxBackDays allows.
    if (settings.BackDays > 0) {
        const int upTo = std::min<int>(settings.BackDays, MaxBackDays);
        for (int j = 1; j <= upTo; ++j) {
            free[static_cast<std::size_t>(j)] = true;
        }
    }
    int k = 0;
    while (k + 1 <= MaxBackDays && free[static_cast<std::size_t>(k + 1)]) {
        ++k;
    }
    return k > back ? k : back;
}

ReminderCollection BuildReminders(const TTerminListe& events, const TodayDate& today,
                                  const ReminderSettings& settings) {
    ReminderCollection reminders;
    const ReminderTexts texts(settings.Language);
    events.ForEach([&](const TTermin& event) {
        if (auto r = MakeReminder(event, today, settings, texts)) {
            reminders.push_back(std::move(r));
        }
    });
    // Each new reminder goes before every one with a greater offset, or the
    // same offset and an eve offset at least as great: ascending by both, and
    // among complete ties the event that comes later in the list first. A
    // stable sort of the reversed list gives exactly that order in n log n.
    std::reverse(reminders.begin(), reminders.end());
    std::stable_sort(reminders.begin(), reminders.end(), [](const auto& a, const auto& b) {
        return a->Offset != b->Offset ? a->Offset < b->Offset : a->EveOffset < b->EveOffset;
    });
    if (!reminders.empty()) {
        const int back = EffectiveBackDays(reminders, today, settings);
        // With back 2, offset -2 stays and -3 goes. Running events have offset 0 and stay.
        std::erase_if(reminders, [&](const auto& r) { return r->Offset < -back; });
    }
    return reminders;
}

std::string HeaderSentence(int leadDays, std::int16_t language) {
    switch (leadDays) {
        case 0:
            return LoadText(language, kTextRemindersForToday, 51);
        case 1:
            return LoadText(language, kTextRemindersForTodayAndTomorrow, 51);
        case 2:
            return LoadText(language, kTextRemindersUpToInTwoDays, 51);
        default:
            return FormatInt(LoadText(language, kTextRemindersForDays, 51), leadDays);
    }
}

namespace {

// "Es liegt nichts an.": the one line of a list without reminders.
std::string EmptyListLine(std::int16_t language) {
    return LoadText(language, kTextNothingDue, 51);
}

}  // namespace

// The result has at least one line. Line i belongs to reminder i, except that the single line of
// an empty list has no reminder behind it.
std::vector<std::string> ReminderLines(const ReminderCollection& reminders, std::int16_t language) {
    std::vector<std::string> lines;
    lines.reserve(reminders.size() + 1);
    for (const auto& r : reminders) {
        lines.push_back(r->Line());
    }
    if (lines.empty()) {
        lines.push_back(EmptyListLine(language));
    }
    return lines;
}

// Gives the same lines as ReminderLines, but AppendLine writes straight into the block, without a
// string of its own for each reminder.
LineBlock ReminderLineBlock(const ReminderCollection& reminders, std::int16_t language) {
    LineBlock lines;
    lines.Reserve(reminders.size() + 1, reminders.size() * 48);
    for (const auto& r : reminders) {
        r->AppendLine(lines.Open());
        lines.End();
    }
    if (lines.Empty()) {
        lines.Add(EmptyListLine(language));
    }
    return lines;
}

}  // namespace novek
