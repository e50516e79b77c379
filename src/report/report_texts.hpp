// The catalogue texts of the reports and the print dialogs, loaded in the
// language that the caller passes.
#pragma once

#include <cstdint>
#include <string>

#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

// LoadText of `id` in `language`, at most 255 characters, as the reports load
// every text.
inline std::string ReportText(std::int16_t language, std::uint16_t id) {
    return LoadText(language, id, 255);
}

}  // namespace novek
