// The templates of the program's dialogs, in dialog units.
#pragma once

#include "platform/dialog_template.hpp"

namespace novek {

const DialogTemplate& TermineTemplate();  // the main dialog "Was liegt an?"
const DialogTemplate& SetupTemplate();
const DialogTemplate& WelcomeTemplate();
const DialogTemplate& ViewTemplate();  // the event list
const DialogTemplate& EditTemplate();  // the event editor
const DialogTemplate& ToDoTemplate();  // a to-do entry
const DialogTemplate& AboutTemplate();

}  // namespace novek
