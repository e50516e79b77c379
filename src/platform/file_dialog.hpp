// The file chooser of the setup: calendar files only.
#pragma once

#include <optional>
#include <string>

#include <QString>

class QModelIndex;
class QWidget;

namespace novek {

// Asks for a calendar file ("*.kal" or "*.KAL"); `caption` is Windows-1252.
// Returns the chosen absolute path as the file system's bytes, or nothing.
std::optional<std::string> ChooseCalendarFile(QWidget* parent, const std::string& caption,
                                              const std::string& startPath);

// The text that the chooser's detailed view shows at `index`: sizes and dates
// in Qt's default locale, the program's language, whatever the environment's.
QString ChooserColumnText(const QModelIndex& index);

}  // namespace novek
