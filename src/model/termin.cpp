#include "model/termin.hpp"

#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {

TTermin::TTermin(std::int16_t language) {
    YearText.Set(LoadText(language, kTextEveryYear, 6));
    DurationText.Set("1");
    LeadDaysText.Set("");
}

}  // namespace novek
