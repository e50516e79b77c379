// What the user is told of a load or a save of the calendar file, of a
// list's own error, and the first calendar's name. The model says what
// happened; the words are chosen here, from the catalogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/termin_datei.hpp"
#include "os/io_result.hpp"
#include "text/user_message.hpp"

namespace novek {

enum class CalendarStep { Load, Save };

// The message for `fileName`, whose load or save ended as `result`; nothing
// after a success. `format` is the format that the file says it has, for a
// file of a newer one.
std::optional<UserMessage> CalendarFileMessage(CalendarStep step, const IoResult& result,
                                               const std::string& fileName, std::int16_t format,
                                               std::int16_t language);

// What a good save of `fileName` also did (an old file kept, a hard link
// split), or nothing.
std::optional<UserMessage> CalendarSaveNotice(const TTerminDatei::SaveReport& report,
                                              const std::string& fileName, std::int16_t language);

// The name of the first calendar, in the data folder, and of the file that
// replaces one of a newer format.
std::string FirstCalendarName(std::int16_t language);

// "Code : -1,  Info : 7 ", the text of the box that shows a list's own error
// (ListErrorHandler).
std::string ListErrorText(int code, int info);
// The box of such an error: that text under the language's caption, OK
// button, no icon.
UserMessage ListErrorMessage(int code, int info, std::int16_t language);

// LoadFile and SaveFile of `document`, with the result's Message and Notice
// worded in `language`.
IoResult LoadCalendar(TTerminDatei& document, const std::string& fileName, const TodayDate& today,
                      std::int16_t language, const KeepEvent& keep = {});
IoResult SaveCalendar(TTerminDatei& document, const std::string& fileName, std::int16_t language);

}  // namespace novek
