/*
 * Fills the string lists that the editor and the setup dialog offer. BuildFixedLists covers those
 * without a language, BuildValueLists the ones that change with the language or start at a given
 * year. Both replace what a list held, so either can be called again.
 */
#include "app/value_lists.hpp"

#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

std::vector<std::string> Numbers(int first, int last, const char* format) {
    std::vector<std::string> list;
    for (int i = first; i <= last; ++i) {
        list.push_back(FormatInt(format, i));
    }
    return list;
}

// "0", then 1 .. last left-aligned in two characters.
std::vector<std::string> DayCounts(int last) {
    // The "0" is one character while "1 " to "9 " are two, so a reader of an entry has to allow
    // for the trailing space.
    std::vector<std::string> list{"0"};
    for (int i = 1; i <= last; ++i) {
        list.push_back(FormatInt("%-2i", i));
    }
    return list;
}

}  // namespace

void TValueLists::BuildFixedLists() {
    Days = Numbers(1, 31, "%i");
    Vorlauf = DayCounts(31);
    Nachlauf = DayCounts(7);
    Languages.clear();
    for (const char* name :
         {"Deutsch", "English", "Français", "Italiano", "Espanol", "Plattdeutsch"}) {
        // The dereference needs a name that CP1252 can hold, as it can the ç of "Français"; a name
        // added here must meet that too.
        Languages.push_back(*Utf8ToCp1252(name));
    }
}

void TValueLists::BuildValueLists(int year, std::int16_t language) {
    Months.clear();
    for (int m = 1; m <= 12; ++m) {
        // The text ids of the months must follow one another: m = 3 loads kTextJanuary + 2.
        Months.push_back(LoadText(language, static_cast<std::uint16_t>(kTextJanuary + m - 1), 12));
    }
    Years = {LoadText(language, kTextEveryYear, 6)};
    // For 2025 the years run from 2025 to 2074, at indexes 1 to 50 behind the yearly word.
    for (int y = year; y < year + 50; ++y) {
        Years.push_back(FormatInt("%4i", y));
    }
    Durations = Numbers(1, 14, "%i");
    LeadDays = DayCounts(31);
}

}  // namespace novek
