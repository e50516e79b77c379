// The templates of the print dialog, the print fonts dialog and the progress
// box, in dialog units.
#pragma once

#include "platform/dialog_template.hpp"

namespace novek {

const DialogTemplate& DruckTemplate();     // "Druck": which report, settings, printer
const DialogTemplate& FontsTemplate();     // the three print fonts
const DialogTemplate& ProgressTemplate();  // the box shown while a report prints

}  // namespace novek
