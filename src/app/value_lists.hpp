// The lists of values that the editor and the setup dialog offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace novek {

struct TValueLists {
    std::vector<std::string> Days;       // "1" .. "31"
    std::vector<std::string> Months;     // the month names of the language in effect
    std::vector<std::string> Years;      // the yearly word, then Y .. Y+49
    std::vector<std::string> Durations;  // "1" .. "14"
    std::vector<std::string> LeadDays;   // "0", then "1 " .. "31"
    std::vector<std::string> Vorlauf;    // "0", then "1 " .. "31"
    std::vector<std::string> Nachlauf;   // "0", then "1 " .. "7 "
    std::vector<std::string> Languages;  // the six language names, by index

    // The lists that do not depend on the language.
    void BuildFixedLists();
    // The month names and years in `language`; again after every change of
    // language.
    void BuildValueLists(int year, std::int16_t language);
};

}  // namespace novek
