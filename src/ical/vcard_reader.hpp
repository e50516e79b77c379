// The birthdays and anniversaries of an address book: vCard 4.0, 3.0 and
// the 2.1 of older phones (quoted-printable, charsets), read through
// Evolution's vCard parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novek {

struct ContactDate {
    enum class Kind { Birthday, Anniversary };
    Kind What = Kind::Birthday;
    std::string Name;         // UTF-8: the formatted name, else given and family name
    std::optional<int> Year;  // none for a date without a year (--MMDD)
    int Month = 0;            // 1..12
    int Day = 0;              // 1..31, a day that the month has (29.02. only in leap years)
};

struct ContactDates {
    std::vector<ContactDate> Dates;
    // One line (UTF-8) for each date that cannot be read, and for each card
    // without a name.
    std::vector<std::string> Problems;
    int Cards = 0;
};

// Reads every card of `text`, which may hold any number of them.
ContactDates ReadContactDates(std::string_view text);

// A vCard date: YYYYMMDD, YYYY-MM-DD, --MMDD, --MM-DD, each possibly
// followed by a time. nullopt for anything else, and for a day that the
// month does not have.
std::optional<ContactDate> ParseContactDate(std::string_view value);

}  // namespace novek
