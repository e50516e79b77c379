// Printer and font choices made by a test instead of Qt's dialogs, and the
// text of the PDF that a print wrote.
#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <optional>
#include <string>
#include <vector>

#include "printing/druck_dialog.hpp"

namespace novek::testing {

class ScriptedChoosers : public PrintChoosers {
public:
    bool ChoosePrinter(QPrinter& printer, QWidget*) override {
        ++PrinterCalls;
        if (PdfFile.empty()) {
            return false;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(PdfFile));
        return true;
    }
    std::optional<QFont> ChooseFont(const QFont& initial, QWidget*) override {
        Initial.push_back(initial);
        return Answer;
    }

    std::string PdfFile;  // empty: the printer setup is cancelled
    int PrinterCalls = 0;
    std::optional<QFont> Answer;
    std::vector<QFont> Initial;
};

// The text pdftotext finds in a PDF, page by page (form feeds between).
inline std::string PdfText(const std::string& path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext (poppler-utils) is missing";
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

}  // namespace novek::testing
