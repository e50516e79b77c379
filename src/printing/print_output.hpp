// Running a report on the printer the user chose: a CUPS queue, or a PDF file
// that appears only complete, moved into place in one step.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "report/report_canvas.hpp"
#include "text/user_message.hpp"

class QPrinter;

namespace novek {

using ReportRun = std::function<std::optional<UserMessage>(ReportCanvas&)>;

// The message of a printer that cannot be reached (1050, caption 1001, stop icon).
UserMessage NoPrinterMessage(std::int16_t language);

// True when `printer` names something that can take a job: a PDF file name,
// or a queue that the print server knows.
bool PrinterReachable(const QPrinter& printer);

// Runs `report` on `printer`. A PDF file is drawn into memory with the
// printer's page layout and resolution and then written atomically; a
// queue that is gone, or a file that cannot be written, gives the message
// of an unreachable printer and leaves any old file as it was.
std::optional<UserMessage> PrintOn(QPrinter& printer, std::int16_t language,
                                   const ReportRun& report);

}  // namespace novek
