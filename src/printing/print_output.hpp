// Running a report on the printer the user chose: a CUPS queue, or a PDF file
// that appears only complete, moved into place in one step.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/io_result.hpp"
#include "printing/print_queue.hpp"
#include "report/report.hpp"
#include "report/report_canvas.hpp"
#include "text/user_message.hpp"

class QPrinter;

namespace novek {

using ReportRun = std::function<std::optional<UserMessage>(ReportCanvas&)>;

// The message of a printer that cannot be reached (1050, caption 1001, stop icon).
UserMessage NoPrinterMessage(std::int16_t language);

// Message 1050 with what the print server said about `queue`: unknown,
// refusing jobs, or its own reason.
UserMessage QueueMessage(std::int16_t language, const std::string& queue,
                         const QueueLookUp& lookUp);

// Why `printer` cannot take a job now, or nothing: a PDF file needs a name;
// a queue must be one that the print server knows, and must take jobs.
std::optional<UserMessage> PrinterProblem(const QPrinter& printer, std::int16_t language);

// The message of a margin that leaves no room for the columns of `kind` on
// `printer`, measured with the date font of `settings` as the report will
// measure it; nothing when there is room.
std::optional<UserMessage> MarginProblem(const QPrinter& printer, const ReportSettings& settings,
                                         ReportKind kind, std::int16_t language);

// The message of a PDF file that cannot be written, with its name and the
// reason: a link of another user that was not followed, else the errno of
// the failed step, or the file's own state (a folder, a device) where that
// says more.
UserMessage PdfFileMessage(std::int16_t language, const std::string& path, const IoResult& written);

// The options of a job as the print dialog set them on `printer`: paper,
// copies, collation, sides, and the queue's own options chosen there.
JobOptions JobOptionsOf(const QPrinter& printer);

// Runs `report` on `printer`. The report is drawn into memory as a PDF with
// the printer's page layout and resolution; a PDF file is then written
// atomically, and for a queue the PDF is submitted as one job, whose
// acceptance the server confirms. A queue that is unknown or refuses the
// job, or a file that cannot be written, gives its message and leaves any
// old file as it was. A report without entries writes a PDF file of its
// title and header row, and sends no job to a queue.
std::optional<UserMessage> PrintOn(QPrinter& printer, std::int16_t language,
                                   const ReportRun& report);

}  // namespace novek
