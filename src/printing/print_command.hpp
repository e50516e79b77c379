// The Print command of the event list: the print dialog, then the report it
// chose, on the printer it chose, with the progress box.
#pragma once

#include <QWidget>

#include "app/terminapp.hpp"
#include "printing/druck_dialog.hpp"
#include "reminders/reminder_list.hpp"

namespace novek {

// `eventList` stays disabled while the dialog is open and while the report
// prints. `mainDialog` (may be null) owns the progress box of the current
// reminders; `reminders` are the main dialog's, in display order.
void RunPrintCommand(TTerminApp& app, Prompter& prompter, PrintChoosers& choosers,
                     QWidget* eventList, QWidget* mainDialog, const ReminderCollection& reminders);

}  // namespace novek
