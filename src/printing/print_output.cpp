#include "printing/print_output.hpp"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "os/atomic_file.hpp"
#include "printing/painter_canvas.hpp"
#include "report/report_texts.hpp"

namespace novek {

UserMessage NoPrinterMessage(std::int16_t language) {
    return UserMessage{MessageText(language, kTextNoPrinterAccess),
                       MessageText(language, kTextProblemCaption), kMbIconStop};
}

bool PrinterReachable(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return !printer.outputFileName().isEmpty();
    }
    return !printer.printerName().isEmpty() &&
           !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

std::optional<UserMessage> PrintOn(QPrinter& printer, std::int16_t language,
                                   const ReportRun& report) {
    if (!PrinterReachable(printer)) {
        return NoPrinterMessage(language);
    }
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        PainterCanvas canvas(printer);
        return report(canvas);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    std::optional<UserMessage> message;
    int pages = 0;
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Novek"));
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        PainterCanvas canvas(writer);
        message = report(canvas);
        pages = canvas.Pages();
    }
    if (message || pages == 0) {
        return message;
    }
    const std::string path = QFile::encodeName(printer.outputFileName()).toStdString();
    const QByteArray& bytes = buffer.data();
    const std::string_view pdf(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const IoResult written = WriteFileAtomically(path, pdf); !written.Ok()) {
        if (written.Status == IoStatus::ForeignLink) {
            return UserMessage{path + ": " + WriteFailureReason(written, language),
                               MessageText(language, kTextProblemCaption), kMbIconStop};
        }
        return NoPrinterMessage(language);
    }
    return std::nullopt;
}

}  // namespace novek
