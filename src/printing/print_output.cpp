/*
 * Checks that a printer can take a job, runs a report on it and words what goes wrong as a message
 * for the user. PrintOn leads: it asks PrinterProblem first, lets the report draw into a PDF in
 * memory, and only then writes the file or submits the job with the options of JobOptionsOf. An
 * empty optional means that no problem was found. MarginProblem stands apart from that path, but
 * must measure with the same resolution and page layout.
 */
#include "printing/print_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrintEngine>
#include <QPrinter>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/atomic_file.hpp"
#include "printing/painter_canvas.hpp"
#include "report/report_texts.hpp"

namespace novek {

namespace {

// The list of the queue's own options (name, value, name, value ...) that
// Qt's print dialog keeps on its CUPS print engine under this key.
constexpr auto kCupsOptionsKey = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Looks at the path before the errno, since a folder or device of that name explains the failure
// better than a bare EACCES. stat follows a symbolic link, so its target is what is judged. The
// result is empty when err is 0 and the path shows nothing unusual.
std::string FileReason(std::int16_t language, const std::string& path, int err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return MessageText(language, kTextReasonIsFolder);
        }
        if (!S_ISREG(st.st_mode)) {
            return MessageText(language, kTextReasonNotRegularFile);
        }
    }
    switch (err) {
        case EACCES:
        case EPERM:
            return MessageText(language, kTextReasonNoPermission);
        case EROFS:
            return MessageText(language, kTextReasonReadOnlyFileSystem);
        // The file itself need not exist before it is written, so a missing entry is blamed on its
        // folder.
        case ENOENT:
        case ENOTDIR:
            return MessageText(language, kTextReasonNoFolder);
        case EISDIR:
            return MessageText(language, kTextReasonIsFolder);
        case ENOSPC:
        case EDQUOT:
            return MessageText(language, kTextReasonDiskFull);
        default:
            return err != 0 ? std::strerror(err) : std::string();
    }
}

// " -> TARGET" for a symbolic link, so that the message names the file that
// was to be written as well as the name the user gave.
std::string LinkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return {};
    }
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    // readlink adds no terminator and cuts a long target without an error. A full buffer may thus
    // hold only part of it, and is dropped rather than shown.
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
        return {};
    }
    return " \xE2\x86\x92 " + std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

UserMessage NoPrinterMessage(std::int16_t language) {
    return UserMessage{MessageText(language, kTextNoPrinterAccess),
                       MessageText(language, kTextProblemCaption), kMbIconStop};
}

// Adds lines to the general message, each led by \r; Accepting adds none. Without a server the
// first added line names the server, and the queue appears only together with a reason.
UserMessage QueueMessage(std::int16_t language, const std::string& queue,
                         const QueueLookUp& lookUp) {
    UserMessage message = NoPrinterMessage(language);
    switch (lookUp.State) {
        case QueueState::Unknown:
            message.Text += "\r" + MessageText(language, kTextQueueUnknown) + queue;
            break;
        case QueueState::Refusing:
            message.Text += "\r" + MessageText(language, kTextQueueRefusesJobs) + queue;
            break;
        case QueueState::NoServer:
            message.Text +=
                "\r" + MessageText(language, kTextPrintServerUnreachable) + PrintServerName();
            if (!lookUp.Reason.empty()) {
                message.Text += "\r" + queue + ": " + lookUp.Reason;
            }
            break;
        case QueueState::Accepting:
            break;
    }
    return message;
}

// A PDF printer is judged by its file name alone, without asking the print server. For a queue the
// answer holds only for this moment, so PrintOn must still handle a refusal of the job itself.
std::optional<UserMessage> PrinterProblem(const QPrinter& printer, std::int16_t language) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty()) {
            return NoPrinterMessage(language);
        }
        return std::nullopt;
    }
    const std::string queue = Utf8(printer.printerName());
    if (queue.empty()) {
        return NoPrinterMessage(language);
    }
    const QueueLookUp lookUp = LookUpQueue(queue);
    if (lookUp.State != QueueState::Accepting) {
        return QueueMessage(language, queue, lookUp);
    }
    return std::nullopt;
}

std::optional<UserMessage> MarginProblem(const QPrinter& printer, const ReportSettings& settings,
                                         ReportKind kind, std::int16_t language) {
    QBuffer scratch;
    // A scratch PDF set up like the writer in PrintOn gives the same device measures. If the two
    // set-ups drift apart, a margin accepted here may not fit in the report.
    QPdfWriter writer(&scratch);
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    PainterCanvas canvas(writer);
    const DeviceCaps caps = canvas.Caps();
    std::string setting = settings.Fonts[static_cast<std::size_t>(ReportFont::Date)];
    TLogFont font;
    std::string style;
    ParseFontString(setting, ReportText(language, kTextDefaultDateFont), font, style,
                    caps.LogPixelsY);
    // The date font must be selected before Metrics is read, because the place of the description
    // column depends on its average character width.
    canvas.CreateFont(ReportFont::Date, font);
    canvas.SelectFont(ReportFont::Date);
    const int margin = MarginPixels(settings.MarginText, caps.LogPixelsX);
    if (MarginLeavesRoom(margin, caps.HorzRes,
                         DescriptionColumn(kind, canvas.Metrics().AveCharWidth))) {
        return std::nullopt;
    }
    return MarginMessage(language);
}

UserMessage PdfFileMessage(std::int16_t language, const std::string& path,
                           const IoResult& written) {
    std::string text = MessageText(language, kTextCannotWriteFile) + path + LinkTarget(path);
    const std::string reason = written.Status == IoStatus::ForeignLink
                                   ? WriteFailureReason(written, language)
                                   : FileReason(language, path, written.Errno);
    if (!reason.empty()) {
        text += "\r" + reason;
    }
    return UserMessage{text, MessageText(language, kTextProblemCaption), kMbIconStop};
}

// Later entries win: SubmitPdfJob adds them in this order with cupsAddOption, which replaces an
// earlier value of the same name. The queue's own options therefore come last.
JobOptions JobOptionsOf(const QPrinter& printer) {
    JobOptions options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", Utf8(layout.pageSize().key()));
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies()) {
            options.emplace_back("Collate", "True");
        }
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
        // One-sided is stated outright; if it were left out, SubmitPdfJob would let a two-sided
        // setting from the user's lpoptions through.
        case QPrinter::DuplexNone:
            options.emplace_back("sides", "one-sided");
            break;
        // Turns the sheet about the left or right side of the page as it is read: the long edge in
        // portrait, the short edge in landscape.
        case QPrinter::DuplexAuto:
            options.emplace_back("sides",
                                 portrait ? "two-sided-long-edge" : "two-sided-short-edge");
            break;
        case QPrinter::DuplexLongSide:
            options.emplace_back("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            options.emplace_back("sides", "two-sided-short-edge");
            break;
    }
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList chosen = engine->property(kCupsOptionsKey).toStringList();
        // Names and values alternate, so a last name without a value is passed over. An engine
        // without this property gives an empty list.
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) {
            options.emplace_back(Utf8(chosen[i]), Utf8(chosen[i + 1]));
        }
    }
    return options;
}

std::optional<UserMessage> PrintOn(QPrinter& printer, std::int16_t language,
                                   const ReportRun& report) {
    if (auto problem = PrinterProblem(printer, language)) {
        return problem;
    }
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::optional<UserMessage> message;
    int pages = 0;
    QString title;
    {
        // The writer and the canvas live only in this block, so that the PDF is finished before
        // the buffer is read. What is still needed of the canvas is copied out first.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Novek"));
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        PainterCanvas canvas(writer);
        // A file gets a page even from an empty report; for a queue the page count stays 0, which
        // stops the job below.
        canvas.SetPageWhenEmpty(toFile);
        message = report(canvas);
        pages = canvas.Pages();
        title = canvas.DocumentName();
    }
    // Nothing has been written or sent yet. With no page and no message the result is empty, so an
    // empty report counts as success.
    if (message || pages == 0) {
        return message;
    }
    const QByteArray& bytes = buffer.data();
    const std::string_view pdf(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (toFile) {
        const std::string path = QFile::encodeName(printer.outputFileName()).toStdString();
        const IoResult written = WriteFileAtomically(path, pdf);
        if (!written.Ok()) {
            return written.Message ? *written.Message : PdfFileMessage(language, path, written);
        }
        return std::nullopt;
    }
    const std::string queue = Utf8(printer.printerName());
    const JobResult job = SubmitPdfJob(queue, Utf8(title), pdf, JobOptionsOf(printer));
    if (job.JobId == 0) {
        // The queue can close after PrinterProblem has passed it, so a refusal here gets the same
        // text as one found beforehand.
        if (job.Refused) {
            return QueueMessage(language, queue, {QueueState::Refusing, job.Reason});
        }
        UserMessage refused = NoPrinterMessage(language);
        refused.Text += "\r" + MessageText(language, kTextJobNotTaken) + queue + "\r" + job.Reason;
        return refused;
    }
    return std::nullopt;
}

}  // namespace novek
