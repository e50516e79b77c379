#include "platform/file_dialog.hpp"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/cp1252_validator.hpp"

namespace novek {

std::optional<std::string> ChooseCalendarFile(QWidget* parent, const std::string& caption,
                                              const std::string& startPath) {
    // Start at the current file when it exists, else in its folder when that
    // exists, else wherever the chooser starts by itself.
    QString start;
    if (!startPath.empty()) {
        const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(startPath)));
        if (info.exists()) {
            start = info.absoluteFilePath();
        } else if (info.absoluteDir().exists()) {
            start = info.absolutePath();
        }
    }
    // The patterns alone label the filter, so it reads the same in every language.
    const QString chosen = QFileDialog::getOpenFileName(parent, FromCp1252(caption), start,
                                                        QStringLiteral("*.kal *.KAL"));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
}

}  // namespace novek
