#include "text/catalogue.hpp"

#include <algorithm>

#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {

// Generated from resources/lang at build time, sorted by id.
extern const CatalogueEntry kCatalogueEntries[];
extern const std::size_t kCatalogueEntryCount;

std::span<const CatalogueEntry> CatalogueEntries() {
    return {kCatalogueEntries, kCatalogueEntryCount};
}

std::string LoadText(std::int16_t language, std::uint16_t id, std::size_t maximum) {
    const std::uint16_t shifted = ShiftedTextId(id, language);
    const auto entries = CatalogueEntries();
    const auto it =
        std::lower_bound(entries.begin(), entries.end(), shifted,
                         [](const CatalogueEntry& e, std::uint16_t key) { return e.Id < key; });
    std::string text;
    if (it != entries.end() && it->Id == shifted) {
        text = std::string(it->Text);
    } else {
        text = FormatInt("%u?", shifted);
    }
    if (text.size() > maximum) {
        text.resize(maximum);
    }
    return text;
}

std::string MessageText(std::int16_t language, std::uint16_t id) {
    return Cp1252ToUtf8(LoadText(language, id, 255));
}

}  // namespace novek
