#include "model/termin.hpp"

#include "text/catalogue.hpp"

namespace novek {

TTermin::TTermin(std::int16_t language) {
    YearText.Set(LoadText(language, 1002, 6));
    DurationText.Set("1");
    LeadDaysText.Set("");
}

}  // namespace novek
