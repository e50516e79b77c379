/*
 * Works out the public holidays of a region for one calendar year from constant rule tables.
 * HolidaysOf finds the region's row in kRegions, lets AddYear expand its rules for the year and
 * both neighbours, then keeps and sorts the dates that fall into the year. AddYear gets each date
 * from DateOf and adds substitute days for holidays on a weekend. The date arithmetic goes through
 * the day counts of std::chrono, and only Easter has a formula of its own. The tables are
 * constant; the region list is built from them once, on first use.
 */
#include "holidays/holiday_rules.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "holidays/holiday_names.hpp"

namespace novek {

namespace {

// The kind decides which fields of a Rule DateOf reads. A new kind needs a case there, or its
// rules yield no date; AddYear treats no kind but Fixed as yearly.
enum class Kind : std::uint8_t {
    Fixed,          // Month, Day
    Easter,         // Offset days from Easter Sunday
    NthWeekday,     // the Nth (1..4, -1 the last) WeekdayOf of Month, then Offset days
    WeekdayBefore,  // the last WeekdayOf before Month, Day
};

// How a region makes up for a holiday that falls on a weekend.
enum class Observe : std::uint8_t {
    None,
    NextFreeWeekday,  // the next weekday that is no holiday (the United Kingdom)
    NearestWeekday,   // Saturday's on the Friday before, Sunday's on the Monday after (US)
};

// The defaults let each helper below set just the fields its kind needs. From and To both belong
// to the range.
struct Rule {
    std::uint16_t Name = 0;
    Kind Type = Kind::Fixed;
    std::int8_t Month = 0;
    std::int8_t Day = 0;
    std::int8_t WeekdayOf = 0;
    std::int8_t Nth = 0;
    std::int16_t Offset = 0;
    std::int16_t From = 0;   // the first year the rule holds
    // 9999 also means "without end": AddYear marks a fixed day as yearly only if To still has this
    // value.
    std::int16_t To = 9999;  // the last
    Observe Observance = Observe::None;
    // Years in which the day moved to another date (a one-time rule gives it).
    std::array<std::int16_t, 3> Except{};
};

constexpr Rule Fixed(std::uint16_t name, int month, int day, int from = 0, int to = 9999) {
    return {.Name = name,
            .Type = Kind::Fixed,
            .Month = static_cast<std::int8_t>(month),
            .Day = static_cast<std::int8_t>(day),
            .From = static_cast<std::int16_t>(from),
            .To = static_cast<std::int16_t>(to)};
}
// First and last year are the same, so the day appears once and, as To is not 9999, becomes a
// one-time event.
constexpr Rule Once(std::uint16_t name, int year, int month, int day) {
    return Fixed(name, month, day, year, year);
}
// The offset may be negative. With Easter on 20 April 2025, -2 gives Good Friday on 18 April and
// 39 gives Ascension Day on 29 May.
constexpr Rule Easter(std::uint16_t name, int offset, int from = 0) {
    return {.Name = name,
            .Type = Kind::Easter,
            .Offset = static_cast<std::int16_t>(offset),
            .From = static_cast<std::int16_t>(from)};
}
constexpr Rule Nth(std::uint16_t name, int month, int weekday, int nth, int offset = 0,
                   int from = 0) {
    return {.Name = name,
            .Type = Kind::NthWeekday,
            .Month = static_cast<std::int8_t>(month),
            .WeekdayOf = static_cast<std::int8_t>(weekday),
            .Nth = static_cast<std::int8_t>(nth),
            .Offset = static_cast<std::int16_t>(offset),
            .From = static_cast<std::int16_t>(from)};
}
// Works on a copy, so a rule shared by several tables can be wrapped without changing it for the
// others.
constexpr Rule Observed(Rule rule, Observe observe) {
    rule.Observance = observe;
    return rule;
}
// Room for three years; a slot left at 0 excludes no year of the present calendar.
constexpr Rule Except(Rule rule, int a, int b = 0, int c = 0) {
    rule.Except = {static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                   static_cast<std::int16_t>(c)};
    return rule;
}

// The numbers that Weekday returns, Sunday as 0 to Saturday as 6; DateOf compares them directly.
constexpr int kSun = 0, kMon = 1, kWed = 3, kThu = 4;
constexpr Observe kUk = Observe::NextFreeWeekday;
constexpr Observe kUs = Observe::NearestWeekday;

// Germany: the days of every state, then each state's own.
constexpr Rule kGermany[] = {
    Fixed(kHolNewYear, 1, 1),
    Easter(kHolGoodFriday, -2),
    Easter(kHolEasterMonday, 1),
    Fixed(kHolLabourDay, 5, 1),
    Easter(kHolAscension, 39),
    Easter(kHolWhitMonday, 50),
    Fixed(kHolGermanUnity, 10, 3, 1990),
    Fixed(kHolChristmasDay, 12, 25),
    Fixed(kHolBoxingDay, 12, 26),
};
// The 500th anniversary of the Reformation, in the states that do not keep
// the day every year.
constexpr Rule kReformation2017 = Once(kHolReformationDay, 2017, 10, 31);
constexpr Rule kReformation = Fixed(kHolReformationDay, 10, 31);
// Starting in 2018 does not stop the day from being yearly, as only the end of the range counts
// for that.
constexpr Rule kReformationNorth = Fixed(kHolReformationDay, 10, 31, 2018);
constexpr Rule kEpiphany = Fixed(kHolEpiphany, 1, 6);
constexpr Rule kCorpusChristi = Easter(kHolCorpusChristi, 60);
constexpr Rule kAllSaints = Fixed(kHolAllSaints, 11, 1);
constexpr Rule kAssumption = Fixed(kHolAssumption, 8, 15);

constexpr Rule kBadenWuerttemberg[] = {kEpiphany, kCorpusChristi, kAllSaints, kReformation2017};
// The Assumption is a holiday in the communities with a Catholic majority,
// which are most of Bavaria.
constexpr Rule kBavaria[] = {kEpiphany, kCorpusChristi, kAssumption, kAllSaints, kReformation2017};
constexpr Rule kBerlin[] = {
    Fixed(kHolWomensDay, 3, 8, 2019),
    Once(kHolLiberation1945, 2020, 5, 8),
    Once(kHolLiberation1945, 2025, 5, 8),
    kReformation2017,
};
constexpr Rule kBrandenburg[] = {Easter(kHolEasterSunday, 0), Easter(kHolWhitSunday, 49),
                                 kReformation};
// The two rules meet without overlap: 2017 comes from the one-time rule, 2018 and later from the
// yearly one.
constexpr Rule kNorthReformation[] = {kReformation2017, kReformationNorth};  // HB, HH, NI, SH
constexpr Rule kHesse[] = {kCorpusChristi, kReformation2017};
constexpr Rule kMecklenburg[] = {kReformation, Fixed(kHolWomensDay, 3, 8, 2023)};
constexpr Rule kNrwRhinelandPalatinate[] = {kCorpusChristi, kAllSaints, kReformation2017};
constexpr Rule kSaarland[] = {kCorpusChristi, kAssumption, kAllSaints, kReformation2017};
constexpr Rule kSaxony[] = {
    kReformation,
    {.Name = kHolRepentance,
     .Type = Kind::WeekdayBefore,
     .Month = 11,
     .Day = 23,
     .WeekdayOf = kWed},
};
constexpr Rule kSaxonyAnhalt[] = {kEpiphany, kReformation};
constexpr Rule kThuringia[] = {kReformation, Fixed(kHolChildrensDay, 9, 20, 2019)};

constexpr Rule kAustria[] = {
    Fixed(kHolNewYear, 1, 1),
    Fixed(kHolEpiphany, 1, 6),
    Easter(kHolEasterMonday, 1),
    Fixed(kHolAustriaStateDay, 5, 1),
    Easter(kHolAscension, 39),
    Easter(kHolWhitMonday, 50),
    kCorpusChristi,
    Fixed(kHolAssumption, 8, 15),
    Fixed(kHolAustriaNationalDay, 10, 26),
    Fixed(kHolAllSaints, 11, 1),
    Fixed(kHolImmaculateConception, 12, 8),
    Fixed(kHolChristmasDay, 12, 25),
    Fixed(kHolBoxingDay, 12, 26),
};

// Switzerland: the federal day and the days that every canton keeps, then
// the cantons' own.
constexpr Rule kSwitzerland[] = {
    Fixed(kHolNewYear, 1, 1),   Easter(kHolEasterSunday, 0),       Easter(kHolAscension, 39),
    Easter(kHolWhitSunday, 49), Fixed(kHolSwissNationalDay, 8, 1), Fixed(kHolChristmasDay, 12, 25),
};
constexpr Rule kSwissGoodFriday = Easter(kHolGoodFriday, -2);
constexpr Rule kSwissEasterMonday = Easter(kHolEasterMonday, 1);
constexpr Rule kSwissWhitMonday = Easter(kHolWhitMonday, 50);
// The Easter days that every canton but the Valais keeps.
constexpr Rule kSwissEaster[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday};
constexpr Rule kBerchtold = Fixed(kHolBerchtold, 1, 2);
constexpr Rule kStStephen = Fixed(kHolBoxingDay, 12, 26);
constexpr Rule kSwissLabour = Fixed(kHolLabourDay, 5, 1);
constexpr Rule kImmaculate = Fixed(kHolImmaculateConception, 12, 8);
constexpr Rule kStJoseph = Fixed(kHolStJoseph, 3, 19);
// The Monday after the third Sunday, which is not the same as the third Monday: in September 2025
// the third Sunday is the 21st and the rule gives the 22nd, while the third Monday is the 15th.
constexpr Rule kFastMonday = Nth(kHolFederalFastMonday, 9, kSun, 3, 1);

constexpr Rule kZurich[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday,
                            kBerchtold,       kSwissLabour,       kStStephen};
constexpr Rule kBernAargau[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday, kBerchtold,
                                kStStephen};
constexpr Rule kLucerne[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday,
                             kBerchtold,       kCorpusChristi,     kAssumption,
                             kAllSaints,       kImmaculate,        kStStephen};
constexpr Rule kStGallen[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday, kAllSaints,
                              kStStephen};
constexpr Rule kVaud[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday, kBerchtold,
                          kFastMonday};
// Geneva keeps the Thursday after the first Sunday of September.
constexpr Rule kGeneva[] = {kSwissGoodFriday,
                            kSwissEasterMonday,
                            kSwissWhitMonday,
                            kBerchtold,
                            Nth(kHolGenevaFast, 9, kSun, 1, 4),
                            Fixed(kHolRestorationGeneva, 12, 31)};
constexpr Rule kTicino[] = {
    kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday, kEpiphany,
    kStJoseph,        kSwissLabour,       kCorpusChristi,   Fixed(kHolPeterPaul, 6, 29),
    kAssumption,      kAllSaints,         kImmaculate,      kStStephen};
constexpr Rule kBasel[] = {kSwissGoodFriday, kSwissEasterMonday, kSwissWhitMonday, kSwissLabour,
                           kStStephen};
constexpr Rule kValais[] = {kSwissWhitMonday, kStJoseph,  kCorpusChristi,
                            kAssumption,      kAllSaints, kImmaculate};

constexpr Rule kFrance[] = {
    Fixed(kHolNewYear, 1, 1),         Easter(kHolEasterMonday, 1),     Fixed(kHolLabourDay, 5, 1),
    Fixed(kHolVictory1945, 5, 8),     Easter(kHolAscension, 39),       Easter(kHolWhitMonday, 50),
    Fixed(kHolBastilleDay, 7, 14),    Fixed(kHolAssumption, 8, 15),    Fixed(kHolAllSaints, 11, 1),
    Fixed(kHolArmistice1918, 11, 11), Fixed(kHolChristmasDay, 12, 25),
};

constexpr Rule kItaly[] = {
    Fixed(kHolNewYear, 1, 1),
    Fixed(kHolEpiphany, 1, 6),
    Easter(kHolEasterSunday, 0),
    Easter(kHolEasterMonday, 1),
    Fixed(kHolLiberationItaly, 4, 25),
    Fixed(kHolLabourDay, 5, 1),
    Fixed(kHolRepublicItaly, 6, 2),
    Fixed(kHolAssumption, 8, 15),
    // A national holiday again from 2026 on.
    Fixed(kHolFrancisOfAssisi, 10, 4, 2026),
    Fixed(kHolAllSaints, 11, 1),
    Fixed(kHolImmaculateConception, 12, 8),
    Fixed(kHolChristmasDay, 12, 25),
    Fixed(kHolBoxingDay, 12, 26),
};

constexpr Rule kSpain[] = {
    Fixed(kHolNewYear, 1, 1),
    Fixed(kHolEpiphany, 1, 6),
    Easter(kHolGoodFriday, -2),
    Fixed(kHolLabourDay, 5, 1),
    Fixed(kHolAssumption, 8, 15),
    Fixed(kHolHispanicDay, 10, 12),
    Fixed(kHolAllSaints, 11, 1),
    Fixed(kHolConstitutionSpain, 12, 6),
    Fixed(kHolImmaculateConception, 12, 8),
    Fixed(kHolChristmasDay, 12, 25),
};

// The United Kingdom: bank holidays by the Banking and Financial Dealings
// Act and the proclamations that moved or added days.
constexpr Rule kUkEarlyMay = Except(Nth(kHolEarlyMay, 5, kMon, 1, 0, 1978), 1995, 2020);
// Each year excluded here and in kUkEarlyMay has its replacement in kUkOneOff, so the two places
// must be changed together. For 2022 this rule gives nothing and the one-time rules give the
// spring holiday on 2 June and the jubilee on 3 June.
constexpr Rule kUkSpring = Except(Nth(kHolSpringBank, 5, kMon, -1, 0, 1971), 2002, 2012, 2022);
constexpr Rule kUkOneOff[] = {
    Once(kHolVictory1945, 1995, 5, 8),    Once(kHolMillennium, 1999, 12, 31),
    Once(kHolSpringBank, 2002, 6, 4),     Once(kHolGoldenJubilee, 2002, 6, 3),
    Once(kHolRoyalWedding, 2011, 4, 29),  Once(kHolSpringBank, 2012, 6, 4),
    Once(kHolDiamondJubilee, 2012, 6, 5), Once(kHolVictory1945, 2020, 5, 8),
    Once(kHolSpringBank, 2022, 6, 2),     Once(kHolPlatinumJubilee, 2022, 6, 3),
    Once(kHolStateFuneral, 2022, 9, 19),  Once(kHolCoronation, 2023, 5, 8),
};
constexpr Rule kEnglandWales[] = {
    Observed(Fixed(kHolNewYear, 1, 1, 1974), kUk),
    Easter(kHolGoodFriday, -2),
    Easter(kHolEasterMonday, 1),
    kUkEarlyMay,
    kUkSpring,
    Nth(kHolSummerBank, 8, kMon, -1, 0, 1971),
    Observed(Fixed(kHolChristmasDay, 12, 25), kUk),
    Observed(Fixed(kHolBoxingDay, 12, 26), kUk),
};
// Two observed days in a row push each other on: 1 and 2 January 2022 were a Saturday and a
// Sunday, so their substitutes are Monday the 3rd and Tuesday the 4th.
constexpr Rule kScotland[] = {
    Observed(Fixed(kHolNewYear, 1, 1), kUk),
    Observed(Fixed(kHolNewYearHoliday, 1, 2), kUk),
    Easter(kHolGoodFriday, -2),
    kUkEarlyMay,
    kUkSpring,
    Nth(kHolSummerBank, 8, kMon, 1, 0, 1971),
    Observed(Fixed(kHolStAndrew, 11, 30, 2007), kUk),
    Observed(Fixed(kHolChristmasDay, 12, 25), kUk),
    Observed(Fixed(kHolBoxingDay, 12, 26), kUk),
};

// The federal holidays of 5 U.S.C. 6103.
constexpr Rule kUnitedStates[] = {
    Observed(Fixed(kHolNewYear, 1, 1), kUs),
    Nth(kHolMlkDay, 1, kMon, 3, 0, 1986),
    Nth(kHolWashingtonsBirthday, 2, kMon, 3, 0, 1971),
    Nth(kHolMemorialDay, 5, kMon, -1, 0, 1971),
    Observed(Fixed(kHolJuneteenth, 6, 19, 2021), kUs),
    Observed(Fixed(kHolIndependenceDay, 7, 4), kUs),
    Nth(kHolLaborDayUs, 9, kMon, 1),
    Nth(kHolColumbusDay, 10, kMon, 2, 0, 1971),
    Observed(Fixed(kHolVeteransDay, 11, 11, 1978), kUs),
    Nth(kHolThanksgiving, 11, kThu, 4, 0, 1942),
    Observed(Fixed(kHolChristmasDay, 12, 25), kUs),
};

// A region's holidays are those of all its sets together. The spans only point at the rules, so
// these need static storage. A rule must not appear in two sets of one region, as AddYear does not
// remove doubles.
struct RegionRules {
    HolidayRegion Region;
    std::array<std::span<const Rule>, 3> Sets;
};

constexpr std::span<const Rule> None{};

// The order here is the order in which HolidayRegions lists the regions. Codes must be in
// capitals, because FindHolidayRegion raises only the text it is given. The nationwide German
// entry takes the 2017 Reformation Day as a set of one rule; in kGermany it would double the day
// in states such as Saxony that keep it every year.
const RegionRules kRegions[] = {
    {{"DE", "Deutschland (bundesweit)", kDe}, {kGermany, std::span(&kReformation2017, 1), None}},
    {{"DE-BW", "Baden-Württemberg", kDe}, {kGermany, kBadenWuerttemberg, None}},
    {{"DE-BY", "Bayern", kDe}, {kGermany, kBavaria, None}},
    {{"DE-BE", "Berlin", kDe}, {kGermany, kBerlin, None}},
    {{"DE-BB", "Brandenburg", kDe}, {kGermany, kBrandenburg, None}},
    {{"DE-HB", "Bremen", kDe}, {kGermany, kNorthReformation, None}},
    {{"DE-HH", "Hamburg", kDe}, {kGermany, kNorthReformation, None}},
    {{"DE-HE", "Hessen", kDe}, {kGermany, kHesse, None}},
    {{"DE-MV", "Mecklenburg-Vorpommern", kDe}, {kGermany, kMecklenburg, None}},
    {{"DE-NI", "Niedersachsen", kDe}, {kGermany, kNorthReformation, None}},
    {{"DE-NW", "Nordrhein-Westfalen", kDe}, {kGermany, kNrwRhinelandPalatinate, None}},
    {{"DE-RP", "Rheinland-Pfalz", kDe}, {kGermany, kNrwRhinelandPalatinate, None}},
    {{"DE-SL", "Saarland", kDe}, {kGermany, kSaarland, None}},
    {{"DE-SN", "Sachsen", kDe}, {kGermany, kSaxony, None}},
    {{"DE-ST", "Sachsen-Anhalt", kDe}, {kGermany, kSaxonyAnhalt, None}},
    {{"DE-SH", "Schleswig-Holstein", kDe}, {kGermany, kNorthReformation, None}},
    {{"DE-TH", "Thüringen", kDe}, {kGermany, kThuringia, None}},
    {{"AT", "Österreich", kDe}, {kAustria, None, None}},
    {{"CH", "Schweiz (die meisten Kantone)", kDe}, {kSwitzerland, kSwissEaster, None}},
    {{"CH-AG", "Aargau", kDe}, {kSwitzerland, kBernAargau, None}},
    {{"CH-BE", "Bern", kDe}, {kSwitzerland, kBernAargau, None}},
    {{"CH-BL", "Basel-Landschaft", kDe}, {kSwitzerland, kBasel, None}},
    {{"CH-BS", "Basel-Stadt", kDe}, {kSwitzerland, kBasel, None}},
    {{"CH-GE", "Genève", kFr}, {kSwitzerland, kGeneva, None}},
    {{"CH-LU", "Luzern", kDe}, {kSwitzerland, kLucerne, None}},
    {{"CH-SG", "St. Gallen", kDe}, {kSwitzerland, kStGallen, None}},
    {{"CH-TI", "Ticino", kIt}, {kSwitzerland, kTicino, None}},
    {{"CH-VD", "Vaud", kFr}, {kSwitzerland, kVaud, None}},
    {{"CH-VS", "Valais / Wallis", kFr}, {kSwitzerland, kValais, None}},
    {{"CH-ZH", "Zürich", kDe}, {kSwitzerland, kZurich, None}},
    {{"FR", "France (métropole)", kFr}, {kFrance, None, None}},
    {{"IT", "Italia", kIt}, {kItaly, None, None}},
    {{"ES", "España (fiestas nacionales)", kEs}, {kSpain, None, None}},
    {{"GB-ENG", "England", kEn}, {kEnglandWales, kUkOneOff, None}},
    {{"GB-WLS", "Wales", kEn}, {kEnglandWales, kUkOneOff, None}},
    {{"GB-SCT", "Scotland", kEn}, {kScotland, kUkOneOff, None}},
    {{"US", "United States (federal)", kEn}, {kUnitedStates, None, None}},
};

// A count of days makes dates simple to add to and to compare by weekday; month lengths and leap
// years are left to std::chrono.
std::chrono::sys_days Days(const CivilDate& d) {
    return std::chrono::sys_days(std::chrono::year(d.Year) / static_cast<unsigned>(d.Month) /
                                 static_cast<unsigned>(d.Day));
}

CivilDate FromDays(std::chrono::sys_days days) {
    const std::chrono::year_month_day ymd(days);
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// Gives the date of a rule in one year, or nothing when the year is outside its range or excluded.
// A weekend plays no part here; AddYear deals with that.
std::optional<CivilDate> DateOf(const Rule& rule, int year) {
    if (year < rule.From || year > rule.To ||
        std::find(rule.Except.begin(), rule.Except.end(), year) != rule.Except.end()) {
        return std::nullopt;
    }
    switch (rule.Type) {
        case Kind::Fixed:
            // The day is not checked against the length of the month, so a fixed rule has to name
            // a date that exists in each of its years.
            return CivilDate{year, rule.Month, rule.Day};
        case Kind::Easter:
            return AddDays(EasterSunday(year), rule.Offset);
        case Kind::NthWeekday: {
            CivilDate d{year, rule.Month, 1};
            if (rule.Nth < 0) {
                // The day before the first of the next month is the last of this one, whatever its
                // length; December has to step into the next year. For the last Monday of August
                // 2025 the search starts on Sunday the 31st and ends on the 25th.
                d = AddDays(rule.Month == 12 ? CivilDate{year + 1, 1, 1}
                                             : CivilDate{year, rule.Month + 1, 1},
                            -1);
                while (Weekday(d) != rule.WeekdayOf) {
                    d = AddDays(d, -1);
                }
            } else {
                // Finds the first such weekday in at most six steps; whole weeks are added after
                // that. For the third Monday of January 2025 it goes from Wednesday the 1st to the
                // 6th, and 14 more days give the 20th.
                while (Weekday(d) != rule.WeekdayOf) {
                    d = AddDays(d, 1);
                }
                d = AddDays(d, 7 * (rule.Nth - 1));
            }
            return AddDays(d, rule.Offset);
        }
        case Kind::WeekdayBefore: {
            // Starts one day early because the date itself does not count. Before 23 November
            // 2022, itself a Wednesday, the result is the 16th; in 2025 the search starts on
            // Saturday the 22nd and gives the 19th.
            CivilDate d = AddDays(CivilDate{year, rule.Month, rule.Day}, -1);
            while (Weekday(d) != rule.WeekdayOf) {
                d = AddDays(d, -1);
            }
            return d;
        }
    }
    return std::nullopt;
}

bool IsWeekend(const CivilDate& d) {
    const int w = Weekday(d);
    return w == 0 || w == 6;
}

// The holidays that the rules give for `year` itself, with the substitute
// days, which may fall into the year before or after.
void AddYear(const RegionRules& region, int year, std::vector<Holiday>& out) {
    // The two vectors run in parallel: rules[i] is the rule that gave days[i]. That is why an
    // order of indexes is sorted further down and not `days` itself.
    std::vector<Holiday> days;
    std::vector<const Rule*> rules;
    for (const auto& set : region.Sets) {
        for (const Rule& rule : set) {
            if (const auto date = DateOf(rule, year)) {
                // Only a date that stays the same in all later years may become a yearly event.
                // The first year is not looked at, so German Unity, kept from 1990, still counts
                // as yearly.
                const bool everyYear = rule.Type == Kind::Fixed && rule.To == 9999 &&
                                       rule.Except == std::array<std::int16_t, 3>{};
                days.push_back({*date, rule.Name, false, everyYear});
                rules.push_back(&rule);
            }
        }
    }
    std::vector<std::size_t> order(days.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // Date order decides which holiday gets the first free weekday. Being stable, the sort keeps
    // the table's order for two holidays on one date.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return days[a].Date < days[b].Date; });
    // Filled with all holidays of the year before the first substitute is chosen, so that a
    // substitute also avoids holidays that come later. Christmas Day 2022 was a Sunday; Monday was
    // Boxing Day, so the substitute is Tuesday the 27th.
    std::vector<CivilDate> taken;
    for (const Holiday& h : days) {
        taken.push_back(h.Date);
    }
    for (const std::size_t i : order) {
        const Holiday& h = days[i];
        // The holiday keeps its own date even on a weekend; a substitute is an additional entry.
        out.push_back(h);
        if (!IsWeekend(h.Date)) {
            continue;
        }
        if (rules[i]->Observance == Observe::NearestWeekday) {
            // Saturday 4 July 2026 adds Friday the 3rd. Saturday 1 January 2022 adds 31 December
            // 2021, a day of the year before.
            out.push_back({AddDays(h.Date, Weekday(h.Date) == 6 ? -1 : 1), h.NameId, true, false});
        } else if (rules[i]->Observance == Observe::NextFreeWeekday) {
            CivilDate d = AddDays(h.Date, 1);
            while (IsWeekend(d) || std::find(taken.begin(), taken.end(), d) != taken.end()) {
                d = AddDays(d, 1);
            }
            // Without this entry the next substitute could land on the same day. In 2021 Christmas
            // Day was a Saturday and Boxing Day a Sunday: the first takes Monday the 27th, the
            // second then moves on to Tuesday the 28th.
            taken.push_back(d);
            out.push_back({d, h.NameId, true, false});
        }
    }
}

}  // namespace

// The well-known integer method for Easter in the Gregorian calendar; each division drops its
// remainder on purpose. For 2025, a = 11, h = 23, l = 6 and m = 0, so the sum is 143, which gives
// month 4 and day 20.
CivilDate EasterSunday(int year) {
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    // The days from 21 March to the church's full moon, 23 for 2025, which is 13 April.
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    // The days to add to reach the Sunday after that moon. The 32 keeps the left side from going
    // below zero, where % would give a negative result.
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // 114 is 3 * 31 + 21, so h + l = 0 gives 22 March, the earliest Easter, and larger sums run on
    // into April.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return {year, month, day};
}

int Weekday(const CivilDate& date) {
    return static_cast<int>(std::chrono::weekday(Days(date)).c_encoding());
}

// Negative counts go back, and month and year ends need no care from the caller: 1 January 2025
// and -1 give 31 December 2024.
CivilDate AddDays(const CivilDate& date, int days) {
    return FromDays(Days(date) + std::chrono::days(days));
}

std::span<const HolidayRegion> HolidayRegions() {
    // Built once and not changed afterwards, so the span returned and the pointers that
    // FindHolidayRegion hands out stay valid while the program runs.
    static const std::vector<HolidayRegion> regions = [] {
        std::vector<HolidayRegion> list;
        for (const RegionRules& r : kRegions) {
            if (!r.Region.Code.empty()) {
                list.push_back(r.Region);
            }
        }
        return list;
    }();
    return regions;
}

// Small letters in `code` are accepted, so "de-by" finds "DE-BY". An unknown or empty code gives a
// null pointer, which the caller has to test for.
const HolidayRegion* FindHolidayRegion(std::string_view code) {
    for (const HolidayRegion& region : HolidayRegions()) {
        // The lengths must agree first, because std::equal reads as many characters of the
        // region's code as `code` has.
        if (region.Code.size() == code.size() &&
            std::equal(code.begin(), code.end(), region.Code.begin(),
                       [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; })) {
            return &region;
        }
    }
    return nullptr;
}

// Identifies the region by its code alone, here with exact capitals, and returns an empty list for
// a code that is not in the table.
std::vector<Holiday> HolidaysOf(const HolidayRegion& region, int year) {
    const RegionRules* rules = nullptr;
    for (const RegionRules& r : kRegions) {
        if (r.Region.Code == region.Code) {
            rules = &r;
        }
    }
    std::vector<Holiday> all;
    if (rules == nullptr) {
        return all;
    }
    // A substitute can cross the turn of the year, so the neighbours are expanded too: for the
    // United States, 31 December 2021 comes out of the rules for 2022. The filter below removes
    // what belongs to other years.
    for (int y = year - 1; y <= year + 1; ++y) {
        AddYear(*rules, y, all);
    }
    std::vector<Holiday> inYear;
    for (const Holiday& h : all) {
        if (h.Date.Year == year) {
            inYear.push_back(h);
        }
    }
    // AddYear puts a substitute right behind its holiday, so its output is not in date order. Two
    // holidays on one date keep the order of the table: on 1 May 2008 Germany has Labour Day
    // first, then Ascension Day.
    std::stable_sort(inYear.begin(), inYear.end(),
                     [](const Holiday& a, const Holiday& b) { return a.Date < b.Date; });
    return inYear;
}

}  // namespace novek
