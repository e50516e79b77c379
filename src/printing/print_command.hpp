// The Print command of the event list: the print dialog, then the report it
// chose, on the printer it chose, with the progress box.
#pragma once

#include <QWidget>

#include "app/terminapp.hpp"
#include "printing/druck_dialog.hpp"

namespace novek {

// `eventList` stays disabled while the dialog is open and while the report
// prints. `mainDialog` (may be null) owns the progress box of the current
// reminders. Both reports are made from the calendar as it is when the
// print dialog closes: the current reminders are built then, in the order
// the main dialog shows them, so that nothing refers to an event that the
// event list has since deleted or changed.
void RunPrintCommand(TTerminApp& app, Prompter& prompter, PrintChoosers& choosers,
                     QWidget* eventList, QWidget* mainDialog);

}  // namespace novek
