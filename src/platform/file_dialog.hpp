// The file chooser of the setup: calendar files only.
#pragma once

#include <optional>
#include <string>

#include <QString>

class QModelIndex;
class QWidget;

namespace novek {

// Asks for a calendar file ("*.kal" or "*.KAL"); `caption` and `fileType`,
// the name its type column gives calendar files, are Windows-1252.
// Returns the chosen absolute path as the file system's bytes, or nothing.
std::optional<std::string> ChooseCalendarFile(QWidget* parent, const std::string& caption,
                                              const std::string& startPath,
                                              const std::string& fileType = {});

// The text that the chooser's detailed view shows at `index`: sizes and dates
// in Qt's default locale, the program's language, whatever the environment's;
// for a calendar file (".kal" in any case), `fileType` as its type.
QString ChooserColumnText(const QModelIndex& index, const QString& fileType = {});

}  // namespace novek
