// `novek-ical contacts`: the birthdays and anniversaries of an address book
// as yearly events of the calendar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ical/vcard_reader.hpp"

namespace novek {

class TTerminDatei;

struct ContactsReport {
    int Added = 0;
    std::vector<std::string> Changed;  // stored otherwise than the address book has it
    std::vector<std::string> Skipped;  // not added, and why
};

// Adds a yearly event for each date, described by text 1460 or 1461 of
// `language` with the contact's name. A date that the calendar holds already
// (a yearly event of that day under the description of any language) is
// skipped.
ContactsReport ImportContactDates(const ContactDates& dates, TTerminDatei& doc,
                                  std::int16_t language);

// Reads IN: one .vcf file, or a folder whose .vcf files are read as one.
// False, with the reason, when it cannot be read.
bool ReadAddressBook(const std::string& in, std::string& text, std::string& error);

}  // namespace novek
