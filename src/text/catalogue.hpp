// The text catalogue: every text a user sees is loaded by id in a language
// that the caller passes. The catalogue is built from resources/lang/*.txt at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace novek {

// Language indexes of the catalogue.
enum Language : std::int16_t {
    kDeutsch = 0,
    kEnglish = 1,
    kFrancais = 2,
    kItaliano = 3,
    kEspanol = 4,
    kPlattdeutsch = 5,
};

// The id under which the text of `id` is stored for a language: ids of
// 200..299 are shared by every language, all others are shifted by 2000 per
// language (in 16-bit arithmetic, as the ids are).
constexpr std::uint16_t ShiftedTextId(std::uint16_t id, std::int16_t language) {
    if (id >= 200 && id <= 299) {
        return id;
    }
    return static_cast<std::uint16_t>(id + 2000u * static_cast<std::uint16_t>(language));
}

// The text of `id` in `language`, at most `maximum` characters. A missing
// text reads as the shifted id in decimal followed by '?'; a language outside
// 0..5 is allowed and shows every shifted text in that fallback form.
std::string LoadText(std::int16_t language, std::uint16_t id, std::size_t maximum);

// The same in UTF-8, for the pieces of a message (at most 255 characters).
std::string MessageText(std::int16_t language, std::uint16_t id);

// One stored text, under its shifted id; the table is sorted by id.
struct CatalogueEntry {
    std::uint16_t Id;  // the shifted id
    std::string_view Text;
};
std::span<const CatalogueEntry> CatalogueEntries();

}  // namespace novek
