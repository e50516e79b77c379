/*
 * Finds the name of a holiday in a constant table with one row for each HolidayNameId and one
 * column for each language. HolidayName tries the language asked for, then the region's, then
 * whatever the row holds. SubstituteName builds on it and adds a word in brackets, choosing that
 * word's language by whether the row had a name in the language asked for. Nothing here changes at
 * run time, and the views returned point into string literals, so they stay valid for the whole
 * run.
 */
#include "holidays/holiday_names.hpp"

#include <array>

namespace novek {

namespace {

// de, en, fr, it, es, nds; nullptr where the language has no name of its
// own for the day (it then shows in the region's language).
using Names = std::array<const char*, kLanguageCount>;

// The row number is the HolidayNameId, so rows and enumerators must stay in the same order: row 3
// is kHolEpiphany and holds "Heilige Drei Könige". A new holiday goes to the same place in both.
// The compiler rejects a row too many, but a row too few goes unnoticed: the rows after the gap
// move up by one and the last is filled with null pointers. The texts are UTF-8, and a calendar
// event keeps them as Windows-1252, so they need characters which that code page has.
constexpr std::array<Names, kHolNameCount> kNames = {{
    {"Neujahr", "New Year's Day", "Jour de l'an", "Capodanno", "Año Nuevo", "Niejohr"},
    {"2. Januar", "New Year Holiday", nullptr, nullptr, nullptr, nullptr},
    {"Berchtoldstag", nullptr, "Saint-Berchtold", nullptr, nullptr, nullptr},
    {"Heilige Drei Könige", "Epiphany", "Épiphanie", "Epifania", "Epifanía del Señor",
     "Hillige Dree Könige"},
    {"Internationaler Frauentag", "International Women's Day", "Journée internationale des femmes",
     "Giornata internazionale della donna", "Día Internacional de la Mujer", nullptr},
    {"Josefstag", "Saint Joseph's Day", "Saint-Joseph", "San Giuseppe", "San José", nullptr},
    {"Gründonnerstag", "Maundy Thursday", "Jeudi saint", "Giovedì santo", "Jueves Santo", nullptr},
    {"Karfreitag", "Good Friday", "Vendredi saint", "Venerdì santo", "Viernes Santo",
     "Stillfreedag"},
    {"Ostersonntag", "Easter Sunday", "Pâques", "Pasqua", "Domingo de Resurrección",
     "Oostersünndag"},
    {"Ostermontag", "Easter Monday", "Lundi de Pâques", "Lunedì dell'Angelo", "Lunes de Pascua",
     "Oostermaandag"},
    {"Tag der Arbeit", "Labour Day", "Fête du Travail", "Festa dei Lavoratori",
     "Fiesta del Trabajo", "Dag vun de Arbeit"},
    {"Staatsfeiertag", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Tag des Sieges 1945", "Victory in Europe Day", "Victoire 1945", nullptr, nullptr, nullptr},
    {"Tag der Befreiung", "Liberation Day", "Jour de la Libération", nullptr, nullptr, nullptr},
    {"Tag der Befreiung", "Liberation Day", "Fête de la Libération", "Festa della Liberazione",
     "Día de la Liberación", nullptr},
    {"Christi Himmelfahrt", "Ascension Day", "Ascension", "Ascensione", "Ascensión", "Himmelfohrt"},
    {"Pfingstsonntag", "Whit Sunday", "Pentecôte", "Pentecoste", "Domingo de Pentecostés",
     "Pingstsünndag"},
    {"Pfingstmontag", "Whit Monday", "Lundi de Pentecôte", "Lunedì di Pentecoste",
     "Lunes de Pentecostés", "Pingstmaandag"},
    {"Fronleichnam", "Corpus Christi", "Fête-Dieu", "Corpus Domini", "Corpus Christi", nullptr},
    {"Tag der Republik", "Republic Day", "Fête de la République", "Festa della Repubblica",
     "Fiesta de la República", nullptr},
    {"Peter und Paul", "Saints Peter and Paul", "Saints Pierre et Paul", "Santi Pietro e Paolo",
     "San Pedro y San Pablo", nullptr},
    {"Französischer Nationalfeiertag", "Bastille Day", "Fête nationale", "Festa nazionale francese",
     "Fiesta nacional francesa", nullptr},
    {"Bundesfeiertag", "Swiss National Day", "Fête nationale", "Festa nazionale",
     "Fiesta nacional suiza", nullptr},
    {"Mariä Himmelfahrt", "Assumption Day", "Assomption", "Ferragosto", "Asunción de la Virgen",
     "Maria Himmelfohrt"},
    {"Weltkindertag", "World Children's Day", "Journée mondiale de l'enfance",
     "Giornata mondiale dell'infanzia", "Día Mundial de la Infancia", nullptr},
    {"Bettagsmontag", nullptr, "Lundi du Jeûne fédéral", nullptr, nullptr, nullptr},
    {"Genfer Bettag", nullptr, "Jeûne genevois", nullptr, nullptr, nullptr},
    {"Tag der Deutschen Einheit", "Day of German Unity", "Jour de l'unité allemande",
     "Giorno dell'unità tedesca", "Día de la Unidad Alemana", "Dag vun de Düütsche Eenheit"},
    {"Franz von Assisi", "Saint Francis of Assisi", "Saint François d'Assise",
     "San Francesco d'Assisi", "San Francisco de Asís", nullptr},
    {"Spanischer Nationalfeiertag", "Spain's National Day", "Fête nationale espagnole",
     "Festa nazionale spagnola", "Fiesta Nacional de España", nullptr},
    {"Nationalfeiertag", "Austrian National Day", "Fête nationale autrichienne",
     "Festa nazionale austriaca", "Fiesta nacional de Austria", nullptr},
    {"Reformationstag", "Reformation Day", "Fête de la Réforme", "Festa della Riforma",
     "Día de la Reforma", "Reformatschoonsdag"},
    {"Allerheiligen", "All Saints' Day", "Toussaint", "Ognissanti", "Todos los Santos",
     "Allerhilligen"},
    {"Waffenstillstand 1918", "Armistice Day", "Armistice 1918", "Armistizio 1918",
     "Armisticio 1918", nullptr},
    {"Buß- und Bettag", "Day of Repentance and Prayer", "Jour de pénitence et de prière", nullptr,
     nullptr, "Bo- un Beedag"},
    {"Andreastag", "St Andrew's Day", "Saint-André", "Sant'Andrea", "San Andrés", nullptr},
    {"Tag der Verfassung", "Constitution Day", "Jour de la Constitution",
     "Festa della Costituzione", "Día de la Constitución", nullptr},
    {"Mariä Empfängnis", "Immaculate Conception", "Immaculée Conception", "Immacolata Concezione",
     "Inmaculada Concepción", nullptr},
    {"1. Weihnachtstag", "Christmas Day", "Noël", "Natale", "Navidad", "Eerste Wiehnachtsdag"},
    {"2. Weihnachtstag", "Boxing Day", "Saint-Étienne", "Santo Stefano", "San Esteban",
     "Tweete Wiehnachtsdag"},
    {nullptr, nullptr, "Restauration de la République", nullptr, nullptr, nullptr},
    {nullptr, "Early May Bank Holiday", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Spring Bank Holiday", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Summer Bank Holiday", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Martin Luther King Jr. Day", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Washington's Birthday", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Memorial Day", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Juneteenth", nullptr, nullptr, nullptr, nullptr},
    {"Unabhängigkeitstag", "Independence Day", "Jour de l'Indépendance", "Giorno dell'Indipendenza",
     "Día de la Independencia", nullptr},
    {nullptr, "Labor Day", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Columbus Day", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Veterans Day", nullptr, nullptr, nullptr, nullptr},
    {"Erntedankfest", "Thanksgiving Day", "Action de grâce", "Giorno del Ringraziamento",
     "Día de Acción de Gracias", nullptr},
    {nullptr, "Millennium Day", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Golden Jubilee of Elizabeth II", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Royal Wedding", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Diamond Jubilee of Elizabeth II", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Platinum Jubilee of Elizabeth II", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "State Funeral of Elizabeth II", nullptr, nullptr, nullptr, nullptr},
    {nullptr, "Coronation of Charles III", nullptr, nullptr, nullptr, nullptr},
}};

// What a substitute day adds to the name.
constexpr Names kSubstituteWord = {
    "(Ersatztag)",          "(substitute day)",  "(jour de remplacement)",
    "(giorno sostitutivo)", "(día sustitutivo)", "(Ersatzdag)"};

}  // namespace

// Both languages index the row directly and must be below kLanguageCount; only `id` is checked.
// For example, kHolFederalFastMonday asked for in English gives "Lundi du Jeûne fédéral" when the
// region's language is French and "Bettagsmontag" when it is German.
std::string_view HolidayName(std::uint16_t id, HolidayLanguage language,
                             HolidayLanguage regionLanguage) {
    // The table has kHolNameCount rows, so that value itself is already outside and gives an empty
    // name.
    if (id >= kNames.size()) {
        return {};
    }
    const Names& names = kNames[id];
    // The null test has to come before the return, because a string_view must not be made from a
    // null pointer.
    if (const char* own = names[language]; own != nullptr) {
        return own;
    }
    if (const char* region = names[regionLanguage]; region != nullptr) {
        return region;
    }
    // Every day has a name in the language of each region that keeps it.
    for (const char* any : names) {
        // Reached when neither language has a name: kHolMillennium asked for in French with German
        // as the region's language gives "Millennium Day". The first column with a text wins, so
        // the column order decides.
        if (any != nullptr) {
            return any;
        }
    }
    // Left for a row without a single name, such as one that the compiler filled in.
    return {};
}

// Gives "Boxing Day (substitute day)" for kHolBoxingDay in English. St Andrew's Day has no Low
// German name, so for an English region that language gives "St Andrew's Day (substitute day)"
// too.
std::string SubstituteName(std::uint16_t id, HolidayLanguage language,
                           HolidayLanguage regionLanguage) {
    std::string name(HolidayName(id, language, regionLanguage));
    // Repeats the first step of HolidayName, which does not tell its caller which language it
    // used. The range test must stand first, as it keeps an id past the table from being used as
    // an index.
    const bool own = id < kNames.size() && kNames[id][language] != nullptr;
    name += ' ';
    // The word follows the name into the region's language, so that a fallback does not put an
    // English name beside a word in the language asked for.
    name += kSubstituteWord[own ? language : regionLanguage];
    return name;
}

}  // namespace novek
