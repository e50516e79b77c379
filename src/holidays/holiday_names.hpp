// The names of the public holidays in Novek's six languages, where a
// language has a name of its own for the day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "holidays/holiday_rules.hpp"

namespace novek {

enum HolidayNameId : std::uint16_t {
    kHolNewYear,
    kHolNewYearHoliday,  // Scotland's 2 January
    kHolBerchtold,
    kHolEpiphany,
    kHolWomensDay,
    kHolStJoseph,
    kHolMaundyThursday,
    kHolGoodFriday,
    kHolEasterSunday,
    kHolEasterMonday,
    kHolLabourDay,
    kHolAustriaStateDay,
    kHolVictory1945,
    kHolLiberation1945,
    kHolLiberationItaly,
    kHolAscension,
    kHolWhitSunday,
    kHolWhitMonday,
    kHolCorpusChristi,
    kHolRepublicItaly,
    kHolPeterPaul,
    kHolBastilleDay,
    kHolSwissNationalDay,
    kHolAssumption,
    kHolChildrensDay,
    kHolFederalFastMonday,
    kHolGenevaFast,
    kHolGermanUnity,
    kHolFrancisOfAssisi,
    kHolHispanicDay,
    kHolAustriaNationalDay,
    kHolReformationDay,
    kHolAllSaints,
    kHolArmistice1918,
    kHolRepentance,
    kHolStAndrew,
    kHolConstitutionSpain,
    kHolImmaculateConception,
    kHolChristmasDay,
    kHolBoxingDay,  // St Stephen's Day, the second day of Christmas
    kHolRestorationGeneva,
    kHolEarlyMay,
    kHolSpringBank,
    kHolSummerBank,
    kHolMlkDay,
    kHolWashingtonsBirthday,
    kHolMemorialDay,
    kHolJuneteenth,
    kHolIndependenceDay,
    kHolLaborDayUs,
    kHolColumbusDay,
    kHolVeteransDay,
    kHolThanksgiving,
    kHolMillennium,
    kHolGoldenJubilee,
    kHolRoyalWedding,
    kHolDiamondJubilee,
    kHolPlatinumJubilee,
    kHolStateFuneral,
    kHolCoronation,
    kHolNameCount
};

// The name of holiday `id` in `language` (UTF-8), or the region's own name
// when that language has none.
std::string_view HolidayName(std::uint16_t id, HolidayLanguage language,
                             HolidayLanguage regionLanguage);

// The name of a substitute day: the holiday's name and a word for it.
std::string SubstituteName(std::uint16_t id, HolidayLanguage language,
                           HolidayLanguage regionLanguage);

}  // namespace novek
