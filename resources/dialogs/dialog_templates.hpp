// The templates of the program's dialogs, in dialog units.
#pragma once

#include "platform/dialog_template.hpp"

namespace novek {

const DialogTemplate& TermineTemplate();  // the main dialog "Was liegt an?"
const DialogTemplate& SetupTemplate();
const DialogTemplate& WelcomeTemplate();

}  // namespace novek
