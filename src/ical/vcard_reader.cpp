/*
 * Collects birthdays and anniversaries from a text of vCards. ReadContactDates has SplitCards cut
 * the text into single cards, lets libebook-contacts parse each, takes the name from NameOf and
 * passes the value of each dated property to ParseContactDate. A card or date that cannot be used
 * adds a line to Problems and the reading goes on, so one bad card does not cost the others.
 * Decoded joins the parts of a value with the byte 0x1F, which NameOf relies on.
 */
#include "ical/vcard_reader.hpp"

#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace novek {

namespace {

// An EVCard is a GObject, so it is released by dropping the reference and not with delete.
struct CardDeleter {
    void operator()(EVCard* card) const { g_object_unref(card); }
};

bool StartsWithNoCase(std::string_view line, std::string_view word) {
    // The length is compared first, since std::equal would otherwise run past the end of a short
    // line. The casts are needed because toupper is undefined for negative char values, which
    // UTF-8 bytes can be.
    return line.size() >= word.size() &&
           std::equal(word.begin(), word.end(), line.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           });
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The cards of a file, each from its BEGIN:VCARD line to its END:VCARD.
std::vector<std::string> SplitCards(std::string_view text) {
    std::vector<std::string> cards;
    std::string current;
    bool inCard = false;
    bool joining = false;
    int depth = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its newline; pos then lands behind the end and the loop stops.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Used for the tests only: the card gets the line with its carriage return and spaces,
        // except where lines are joined.
        std::string_view bare = line;
        while (!bare.empty() && (bare.back() == '\r' || bare.back() == ' ')) {
            bare.remove_suffix(1);
        }
        if (StartsWithNoCase(bare, "BEGIN:VCARD")) {
            // A card inside a card (an AGENT of 2.1) stays part of its card.
            if (inCard) {
                // The inner BEGIN raises depth to 1 and the inner END takes it back to 0, so the
                // outer END is the one that closes the card.
                ++depth;
            } else {
                inCard = true;
                current.clear();
            }
        }
        if (inCard) {
            // A quoted-printable value of 2.1 goes on after a line that ends
            // in "=" (a soft line break); the parser is given it joined.
            const std::size_t colon = bare.find(':');
            // A continuation line has no property name of its own, so `joining` carries the
            // encoding over from the line before. Base64 data that ends in "=" is not joined,
            // because its property does not say QUOTED-PRINTABLE.
            const bool qpLine = joining || (colon != std::string_view::npos &&
                                            Upper(bare.substr(0, colon)).find("QUOTED-PRINTABLE") !=
                                                std::string::npos);
            joining = qpLine && !bare.empty() && bare.back() == '=';
            if (joining) {
                // Drops the "=" and adds no newline: "NOTE;ENCODING=QUOTED-PRINTABLE:one="
                // followed by "two" becomes a single line that ends in "onetwo".
                current.append(bare.substr(0, bare.size() - 1));
            } else {
                current.append(line);
                current += '\n';
            }
        }
        // Tested after the line was added, so the END line is part of the card that the parser
        // gets.
        if (inCard && StartsWithNoCase(bare, "END:VCARD")) {
            if (depth > 0) {
                --depth;
            } else {
                cards.push_back(std::move(current));
                current.clear();
                inCard = false;
            }
        }
    }
    // Text outside of cards, and a last card without its END line, are dropped without a message.
    return cards;
}

// Empty parts are left out, so the result does not tell which part was which: an N with only a
// given name yields just that name. The list belongs to the attribute and is not freed here.
std::string Decoded(EVCardAttribute* attr) {
    // A structured value (N) decodes part by part.
    GList* values = e_vcard_attribute_get_values_decoded(attr);
    std::string out;
    for (GList* v = values; v != nullptr; v = v->next) {
        const auto* s = static_cast<const GString*>(v->data);
        if (s != nullptr && s->len > 0) {
            if (!out.empty()) {
                out += '\x1f';
            }
            out.append(s->str, s->len);
        }
    }
    return out;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start);
}

// The name to show: FN, else N as "Given Family".
std::string NameOf(EVCard* card) {
    if (EVCardAttribute* fn = e_vcard_get_attribute(card, EVC_FN)) {
        std::string name = Decoded(fn);
        // If the parser split the FN into parts, they are put together with commas again: "Doe"
        // and " Jane" give "Doe, Jane".
        std::replace(name.begin(), name.end(), '\x1f', ',');
        name = Trimmed(name);
        // An FN that is empty or only spaces counts as missing, and N is tried.
        if (!name.empty()) {
            return name;
        }
    }
    if (EVCardAttribute* n = e_vcard_get_attribute(card, EVC_N)) {
        // Read here and not through Decoded, because the position matters: the first part is the
        // family name, the second the given name. Empty parts are therefore kept.
        GList* parts = e_vcard_attribute_get_values_decoded(n);
        std::vector<std::string> fields;
        for (GList* v = parts; v != nullptr; v = v->next) {
            const auto* s = static_cast<const GString*>(v->data);
            fields.emplace_back(s != nullptr ? std::string(s->str, s->len) : std::string());
        }
        std::string family = !fields.empty() ? Trimmed(fields[0]) : std::string();
        std::string given = fields.size() > 1 ? Trimmed(fields[1]) : std::string();
        std::string name = given;
        // "Doe" and "Jane" give "Jane Doe"; with one of the two missing, the other stands alone
        // without a space.
        if (!family.empty()) {
            name += (name.empty() ? "" : " ") + family;
        }
        return name;
    }
    // An empty name is the sign for the caller that dates on this card have nobody to belong to.
    return {};
}

bool IsLeap(int year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Without a year February has 29 days, so a birthday on the 29th given without its year is
// accepted. The month must be 1 to 12, as it indexes the table unchecked.
int DaysIn(int month, std::optional<int> year) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year) {
        return IsLeap(*year) ? 29 : 28;
    }
    return kDays[month - 1];
}

// False for an empty text, so a field that passes holds at least one digit.
bool Digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects text that has passed Digits. The callers give it at most four digits, so it cannot
// overflow.
int Number(std::string_view digits) {
    int v = 0;
    for (const char c : digits) {
        v = v * 10 + (c - '0');
    }
    return v;
}

// The label of an Apple-style dated item: item1.X-ABDATE with
// item1.X-ABLabel in the same group.
std::string LabelOfGroup(EVCard* card, const char* group) {
    // Without a group there is nothing that ties a label to the date.
    if (group == nullptr) {
        return {};
    }
    for (GList* a = e_vcard_get_attributes(card); a != nullptr; a = a->next) {
        auto* attr = static_cast<EVCardAttribute*>(a->data);
        const char* g = e_vcard_attribute_get_group(attr);
        if (g != nullptr && g_ascii_strcasecmp(g, group) == 0 &&
            g_ascii_strcasecmp(e_vcard_attribute_get_name(attr), "X-ABLABEL") == 0) {
            // In capitals, so that the caller can search it without regard to case. The first
            // label of the group counts; a group without one gives an empty text.
            return Upper(Decoded(attr));
        }
    }
    return {};
}

}  // namespace

// Takes "1985-04-12", "19850412", "--04-12" and "--0412"; the last two leave Year unset. What and
// Name are left for the caller to fill in.
std::optional<ContactDate> ParseContactDate(std::string_view value) {
    std::string text = Trimmed(std::string(value));
    std::string_view v = text;
    // Drops a time of day: "19850412T103000Z" is read as "19850412".
    if (const std::size_t t = v.find('T'); t != std::string_view::npos) {
        v = v.substr(0, t);
    }
    ContactDate date;
    std::string_view month;
    std::string_view day;
    if (v.size() >= 2 && v.substr(0, 2) == "--") {
        const std::string_view rest = v.substr(2);
        if (rest.size() == 4 && Digits(rest)) {
            month = rest.substr(0, 2);
            day = rest.substr(2);
        } else if (rest.size() == 5 && rest[2] == '-' && Digits(rest.substr(0, 2)) &&
                   Digits(rest.substr(3))) {
            month = rest.substr(0, 2);
            day = rest.substr(3);
        } else {
            return std::nullopt;
        }
    } else if (v.size() == 8 && Digits(v)) {
        date.Year = Number(v.substr(0, 4));
        month = v.substr(4, 2);
        day = v.substr(6, 2);
    } else if (v.size() == 10 && v[4] == '-' && v[7] == '-' && Digits(v.substr(0, 4)) &&
               Digits(v.substr(5, 2)) && Digits(v.substr(8, 2))) {
        date.Year = Number(v.substr(0, 4));
        month = v.substr(5, 2);
        day = v.substr(8, 2);
    } else {
        return std::nullopt;
    }
    date.Month = Number(month);
    date.Day = Number(day);
    // The year 0000 refuses the whole date; it is not taken as a date without a year.
    if (date.Year && *date.Year < 1) {
        return std::nullopt;
    }
    // The month is tested before DaysIn uses it as an index. 2023-02-29 fails here, as that
    // February has 28 days.
    if (date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > DaysIn(date.Month, date.Year)) {
        return std::nullopt;
    }
    return date;
}

// The log handler set below stays in place after the call. Critical and error messages are not in
// its mask and are still shown.
ContactDates ReadContactDates(std::string_view text) {
    // The parser's own warnings would reach the terminal; what matters is
    // in the report.
    g_log_set_handler(
        "libebook-contacts",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                    G_LOG_LEVEL_DEBUG),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    ContactDates result;
    for (const std::string& source : SplitCards(text)) {
        // Counts each card that was found, also one that the parser then refuses.
        ++result.Cards;
        std::unique_ptr<EVCard, CardDeleter> card(e_vcard_new_from_string(source.c_str()));
        if (!card) {
            result.Problems.push_back("a card that cannot be read");
            continue;
        }
        const std::string name = NameOf(card.get());
        // Collected per card, so that the search for duplicates never drops the same day of
        // another person.
        std::vector<ContactDate> dates;
        for (GList* a = e_vcard_get_attributes(card.get()); a != nullptr; a = a->next) {
            auto* attr = static_cast<EVCardAttribute*>(a->data);
            const std::string property = Upper(e_vcard_attribute_get_name(attr));
            ContactDate::Kind kind = ContactDate::Kind::Birthday;
            if (property == "BDAY") {
                kind = ContactDate::Kind::Birthday;
            } else if (property == "ANNIVERSARY" || property == "X-ANNIVERSARY" ||
                       property == "X-EVOLUTION-ANNIVERSARY") {
                kind = ContactDate::Kind::Anniversary;
            } else if (property == "X-ABDATE") {
                // Only the dates labelled as an anniversary; others are
                // the user's own kinds of day.
                const std::string label =
                    LabelOfGroup(card.get(), e_vcard_attribute_get_group(attr));
                // A search and not a comparison, because the label may have other characters
                // around the word. An X-ABDATE without a label is skipped here as well.
                if (label.find("ANNIVERSARY") == std::string::npos) {
                    continue;
                }
                kind = ContactDate::Kind::Anniversary;
            } else {
                continue;
            }
            const std::string value = Decoded(attr);
            auto date = ParseContactDate(value);
            const char* what = kind == ContactDate::Kind::Birthday ? "birthday" : "anniversary";
            const std::string who = name.empty() ? std::string("a card without a name") : name;
            // Tested before the missing name, so a card without a name and with a bad date gets
            // one message for it, not two.
            if (!date) {
                result.Problems.push_back(who + ": the " + std::string(what) + " \"" + value +
                                          "\" is no date");
                continue;
            }
            if (name.empty()) {
                result.Problems.push_back(who + ": the " + std::string(what) + " " + value +
                                          " has no name to go with it");
                continue;
            }
            date->What = kind;
            date->Name = name;
            dates.push_back(*date);
        }
        // One date of each kind and day: ANNIVERSARY and X-ANNIVERSARY of
        // the same day are one day.
        for (const ContactDate& d : dates) {
            // The difference of the pointers is the index of d, so only the dates before it are
            // searched and the first of each day stays. This needs d to be a reference into
            // `dates`, not a copy. The year is not compared: 2001-06-05 followed by --0605 of the
            // same kind leaves the first alone.
            const bool again = std::any_of(
                dates.begin(), dates.begin() + (&d - dates.data()), [&](const ContactDate& o) {
                    return o.What == d.What && o.Month == d.Month && o.Day == d.Day;
                });
            if (!again) {
                result.Dates.push_back(d);
            }
        }
    }
    return result;
}

}  // namespace novek
