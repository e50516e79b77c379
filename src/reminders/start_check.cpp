/*
 * Guards start-up against a wrong system date, then drops one-time events that are long over.
 * CheckStartDate drives the rest: it puts StartDateQuestion's message to the user and only then
 * lets PurgeExpired run IsExpired over the list. The order matters because the purge relies on
 * today's date: with a clock running ahead, current events would look expired.
 */
#include "reminders/start_check.hpp"

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

std::optional<UserMessage> StartDateQuestion(const TodayDate& today, std::int16_t lastRunDay,
                                             bool usDate, std::int16_t language) {
    const LeapFlagTable& leap = today.LeapFlags;
    const auto t = AxisDay(leap, today.Day, today.Month, 0);
    // The last run is known only by its day of the year: place it in this
    // year, or in the last one when that day still lies ahead.
    auto lr = static_cast<std::int16_t>(AxisDay(leap, 0, 1, 0) + lastRunDay);
    // On this axis last year's days carry their plain day-of-year numbers. After a 365-day year,
    // 10 January is 375; last run day 350 first gives 715, so 350 is taken and the gap is 25 days,
    // which asks nothing.
    if (lr > t) {
        lr = lastRunDay;
    }
    const auto diff = static_cast<std::int16_t>(t - lr);
    if (diff <= 28) {
        return std::nullopt;
    }
    std::string text = FormatInt(LoadText(language, kTextLastRunDaysAgo, 255), diff);
    text += LoadText(language, kTextSystemDateMayBeWrong, 255);
    text += FormatDate(today.Day, today.Month, today.Year, usDate);
    text += LoadText(language, kTextContinueQuestion, 255);
    return UserMessage{Cp1252ToUtf8(text), MessageText(language, kTextDateCheckCaption), kMbYesNo};
}

bool IsExpired(const TTermin& e, const TodayDate& today) {
    const int year = StrToNum(e.YearText.Text());
    if (year <= 0 || year > today.Year) {
        return false;
    }
    const LeapFlagTable& leap = today.LeapFlags;
    const int t = AxisDay(leap, today.Day, today.Month, 0);
    const int d = StrToNum(e.DurationText.Text()) - 1;
    const int slot = year < today.Year ? -1 : 0;
    const int last = AxisDay(leap, e.DayIndex + 1, e.MonthIndex + 1, slot) + d;
    // With MaxBackDays at 31, an event whose last day is 100 stays on day 131 (100 > 100 fails)
    // and goes on day 132.
    return t - MaxBackDays > last;
}

int PurgeExpired(TTerminListe& events, const TodayDate& today) {
    return events.FreeIf([&](const TTermin& e) { return IsExpired(e, today); });
}

bool CheckStartDate(TTerminListe& events, const TodayDate& today, std::int16_t lastRunDay,
                    bool usDate, std::int16_t language, Prompter& prompter) {
    if (const auto question = StartDateQuestion(today, lastRunDay, usDate, language)) {
        if (prompter.Ask(*question) == kIdNo) {
            return false;
        }
    }
    PurgeExpired(events, today);
    return true;
}

}  // namespace novek
