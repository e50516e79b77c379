// The catalogue and the settings in a given language. The reports take their
// language as a value; this is the one place that meets the catalogue's
// current-language lookup.
#pragma once

#include <cstdint>
#include <string>

#include "text/catalogue.hpp"

namespace novek {

// Runs `f` with `language` as the catalogue's language and restores the
// previous one afterwards.
template <class F>
auto InLanguage(std::int16_t language, F&& f) {
    const std::int16_t previous = LanguageIndex();
    SetLanguageIndex(language);
    struct Restore {
        std::int16_t Index;
        ~Restore() { SetLanguageIndex(Index); }
    } restore{previous};
    return f();
}

// LoadText of `id` in `language`, at most 255 characters.
inline std::string ReportText(std::int16_t language, std::uint16_t id) {
    return InLanguage(language, [id] { return LoadText(id, 255); });
}

}  // namespace novek
