#include "model/termin.hpp"

#include "text/catalogue.hpp"

namespace novek {

TTermin::TTermin() {
    YearText.Set(LoadText(1002, 6));
    DurationText.Set("1");
    LeadDaysText.Set("");
}

}  // namespace novek
