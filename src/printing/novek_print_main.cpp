// novek-print: prints a report without opening a window, for scripts and
// timers, exactly as the print dialog's OK would print it.
#include <unistd.h>
#include <QFile>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "command/command_options.hpp"
#include "command/output_buffer.hpp"
#include "printing/paper.hpp"
#include "printing/print_output.hpp"
#include "printing/print_queue.hpp"
#include "text/cp1252.hpp"

namespace {

constexpr const char* kUsage =
    "usage: novek-print [OPTIONS] reminders|events FILE (--pdf OUT.pdf | --printer QUEUE)\n"
    "\n"
    "Prints the report of the current reminders or of all events of a calendar file,\n"
    "with the fonts and print settings of Novek's settings file, into a PDF file or\n"
    "on a print queue. Opens no window.\n"
    "\n"
    "  --pdf OUT.pdf      write the report into this PDF file; it appears only\n"
    "                     complete, and an old file stays until then\n"
    "  --printer QUEUE    send the report to this print queue, one that the print\n"
    "                     server knows and that takes jobs\n"
    "  --paper NAME       the paper: A4, Letter, Legal, A5 ... (default: for a\n"
    "                     queue its default paper, for a PDF the paper of the\n"
    "                     locale, LC_PAPER)\n"
    "  --margin TEXT, --lines 0|1, --months 0|1\n"
    "                     the print settings DruckRand, DruckLinien, DruckMonate\n"
    "\n"
    "The other options are those of novek-cli (see novek-cli --help): --date,\n"
    "--ahead, --back, --us-date, --holidays, --lang.\n"
    "\n"
    "A report without entries gives a PDF of its title and header row, and no\n"
    "job on a queue.\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be used, the printer cannot be\n"
    "reached, the queue refused the job, the PDF cannot be written or the margin\n"
    "leaves no room for the columns (the reason goes to standard error), 2 a\n"
    "usage error.\n";

// Returns 2, the exit status of a usage error, so that a check in main can report its reason and
// leave with one return statement.
int Usage(const std::string& reason) {
    std::cerr << "novek-print: " << reason << " (see novek-print --help)\n";
    return 2;
}

}  // namespace

// Takes out the options that only this program knows, hands the others to the shared command
// parser, then loads settings and calendar, sets up the printer and draws the report through
// PrintOn. Command line errors return 2 before any settings or calendar are loaded.
int main(int argc, char** argv) {
    std::vector<std::string> rest;
    std::string pdf;
    std::string queue;
    std::string paperName;
    // Counts each occurrence of --pdf and --printer, not the distinct ones: "--pdf a.pdf --pdf
    // b.pdf" gives 2 and is refused just like a PDF together with a queue.
    int targets = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Cuts at the first '=' only, so "--pdf=a=b.pdf" becomes "--pdf" with the value "a=b.pdf".
        // An argument without leading dashes, such as a calendar file "x=1", stays whole.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--pdf" || arg == "--printer") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    return Usage(arg + " needs a value");
                }
                // Takes the next argument whatever it looks like, even one with leading dashes,
                // and moves i past it so that the loop does not read it again.
                value = argv[++i];
            }
            // Catches "--pdf=" and an empty argument. The code below tells a PDF from a queue by
            // which string is filled, so neither may be given empty.
            if (value.empty()) {
                return Usage(arg + " needs a value");
            }
            (arg == "--pdf" ? pdf : queue) = value;
            ++targets;
            continue;
        }
        if (arg == "--paper") {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    return Usage(arg + " needs a value");
                }
                value = argv[++i];
            }
            // Checked here so that an unknown name is a usage error; the later lookup of the same
            // name then finds its paper. If --paper is repeated, the last one counts.
            if (!novek::PaperNamed(value)) {
                return Usage("no paper is named '" + value + "'");
            }
            paperName = value;
            continue;
        }
        // Refused here rather than passed on to the shared parser. Since arg is already cut at
        // '=', the form with an attached value is caught too.
        if (arg == "--device" || arg == "--metrics") {
            return Usage("the printer decides " + arg);
        }
        // Passes on the original argument, because arg may have lost its "=value" above.
        rest.push_back(argv[i]);
    }
    // From here on exactly one of pdf and queue is filled.
    if (targets != 1) {
        return Usage("give one of --pdf OUT.pdf or --printer QUEUE");
    }
    // Has to come before the QGuiApplication, which picks its platform when it is constructed. The
    // offscreen platform needs no display; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The shared parser expects a command first: "reminders FILE" is parsed as "layout reminders
    // FILE".
    rest.insert(rest.begin(), "layout");

    novek::OutputBuffer out(STDOUT_FILENO);
    novek::OutputBuffer err(STDERR_FILENO);
    const std::string program = "novek-print";
    // The rest are novek-cli's options and the arguments of its layout command.
    novek::CommandOptions o;
    if (const std::string reason = novek::ParseCommandOptions(rest, o); !reason.empty()) {
        return novek::UsageError(err, program, reason);
    }

    // Qt gets the program name alone, so it cannot take an argument meant for this program as one
    // of its own. It keeps references to both variables, which must therefore outlive app.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    // Whatever status the lambda returns on its way out is meant as the exit status of the
    // program.
    return novek::WithCommandSettings(o, err, program, [&](const novek::CommandInput& in) {
        const novek::TSetupTransfer& setup = in.Start.Setup;
        novek::TTerminDatei doc;
        // A status other than 0 ends the run before a printer is set up.
        if (const int status = novek::LoadCommandCalendar(doc, setup, in.Today, {}, err, program)) {
            return status;
        }
        const novek::ReminderSettings settings = novek::ReminderSettingsOf(setup);
        const novek::ReportSettings print =
            novek::CommandReportSettings(in.Store, o, setup.Language);
        QPrinter printer(QPrinter::HighResolution);
        std::optional<QPageSize> paper;
        if (!paperName.empty()) {
            paper = novek::PaperNamed(paperName);
        }
        if (!pdf.empty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QFile::decodeName(pdf.c_str()));
            if (!paper) {
                // Needs the QGuiApplication above, whose construction puts the user's locale into
                // effect.
                paper = novek::LocalePaper();
            }
        } else {
            // Only a queue that the print server knows: Qt would put the
            // job on the default queue in place of an unknown name.
            const novek::QueueLookUp lookUp = novek::LookUpQueue(queue);
            if (lookUp.State != novek::QueueState::Accepting) {
                std::cerr << novek::TerminalText(
                                 novek::QueueMessage(setup.Language, queue, lookUp).Text)
                          << "\n";
                return 1;
            }
            const QString name = QString::fromLocal8Bit(queue.c_str());
            printer.setPrinterName(name);
            if (!paper) {
                // A queue without a valid default size leaves paper empty, and the printer then
                // keeps the page size it has.
                if (const QPageSize own = QPrinterInfo::printerInfo(name).defaultPageSize();
                    own.isValid()) {
                    paper = own;
                }
            }
        }
        // Set before PrintOn, since the report is laid out on the size the device has when drawing
        // starts.
        if (paper) {
            printer.setPageSize(*paper);
        }
        novek::NoProgress progress;
        // The lambda draws on the canvas that PrintOn hands it. A message that comes back means
        // failure and gives status 1; none means success.
        const auto message =
            novek::PrintOn(printer, setup.Language, [&](novek::ReportCanvas& canvas) {
                if (o.Report == "reminders") {
                    const auto reminders = novek::BuildReminders(doc.Events, in.Today, settings);
                    return novek::PrintReminders(canvas, progress, reminders, in.Today,
                                                 settings.LeadDays, settings.UsDate, print,
                                                 setup.Language);
                }
                return novek::PrintAllEvents(canvas, progress, doc.Events, settings.UsDate, print,
                                             setup.Language);
            });
        if (message) {
            std::cerr << novek::TerminalText(message->Text) << "\n";
            return 1;
        }
        return 0;
    });
}
