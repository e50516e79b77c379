// The public holidays of a region, worked out for a year from rules: fixed
// dates, days counted from Easter, the n-th weekday of a month, and the
// substitute days that some regions give for a holiday on a weekend.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace novek {

struct CivilDate {
    int Year = 0;
    int Month = 0;  // 1..12
    int Day = 0;    // 1..31
    auto operator<=>(const CivilDate&) const = default;
};

// Easter Sunday of the Gregorian calendar (anonymous algorithm, as Meeus
// gives it). REQUIRES: 1583 <= year.
CivilDate EasterSunday(int year);

// 0 Sunday .. 6 Saturday.
int Weekday(const CivilDate& date);
CivilDate AddDays(const CivilDate& date, int days);

// Languages, in the catalogue's order.
enum HolidayLanguage : std::uint8_t { kDe, kEn, kFr, kIt, kEs, kNds, kLanguageCount };

// One holiday on one date.
struct Holiday {
    CivilDate Date;
    std::uint16_t NameId = 0;  // index into the name table (holiday_names)
    bool Substitute = false;   // a day given for a holiday on a weekend
    // The rule gives this day in every year, without end: the calendar keeps
    // it as a yearly event. Everything else is a one-time event of its year.
    bool EveryYear = false;
};

struct HolidayRegion {
    std::string_view Code;  // ISO 3166: DE, DE-BY, GB-SCT ...
    std::string_view Name;  // in the region's own language, UTF-8
    HolidayLanguage OwnLanguage;
};

// Every region that has rules, in the order `novek-cli holidays regions`
// lists them.
std::span<const HolidayRegion> HolidayRegions();
const HolidayRegion* FindHolidayRegion(std::string_view code);

// The holidays that fall in `year` (substitute days included), in date
// order; two holidays on one day keep the order of their rules.
// REQUIRES: 1583 < year < 9999.
std::vector<Holiday> HolidaysOf(const HolidayRegion& region, int year);

}  // namespace novek
