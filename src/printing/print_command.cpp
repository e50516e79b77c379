#include "printing/print_command.hpp"

#include <QPrinter>

#include "printing/print_output.hpp"
#include "printing/progress_dialog.hpp"
#include "reminders/reminder_list.hpp"
#include "report/report.hpp"

namespace novek {

void RunPrintCommand(TTerminApp& app, Prompter& prompter, PrintChoosers& choosers,
                     QWidget* eventList, QWidget* mainDialog) {
    eventList->setEnabled(false);
    {
        TDruckDialog dialog({app, prompter, choosers, app.Language()}, eventList);
        // The dialog is a window of its own: the event list's state does not
        // reach it.
        dialog.setEnabled(true);
        // A report that cannot be printed (the queue refused the job, the
        // file cannot be written) shows its message, and the dialog opens
        // again with its choices, so that another printer or file can be
        // chosen; Cancel ends the command.
        while (dialog.exec() == kIdOkButton && dialog.Choice() != 0) {
            const std::int16_t language = app.Language();
            const ReportSettings print = ReadReportSettings(app.Settings(), language);
            const bool usDate = app.Setup().UsDate;
            std::optional<UserMessage> message;
            if (dialog.Choice() == 1) {
                const ReminderSettings settings = app.ReminderSettingsInEffect();
                const ReminderCollection reminders =
                    BuildReminders(app.Document().Events, app.Today(), settings);
                ProgressBoxProgress progress(mainDialog != nullptr ? mainDialog : eventList);
                message = PrintOn(dialog.Printer(), language, [&](ReportCanvas& canvas) {
                    return PrintReminders(canvas, progress, reminders, app.Today(),
                                          settings.LeadDays, usDate, print, language);
                });
            } else {
                ProgressBoxProgress progress(eventList);
                message = PrintOn(dialog.Printer(), language, [&](ReportCanvas& canvas) {
                    return PrintAllEvents(canvas, progress, app.Document().Events, usDate, print,
                                          language);
                });
            }
            if (!message) {
                break;
            }
            prompter.Ask(*message);
        }
    }
    eventList->setEnabled(true);
}

}  // namespace novek
