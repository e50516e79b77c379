#include "app/calendar_file_messages.hpp"

#include "os/atomic_file.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

UserMessage Problem(std::int16_t language, std::string text, int flags) {
    return UserMessage{std::move(text), MessageText(language, kTextProblemCaption), flags};
}

}  // namespace

std::string FirstCalendarName(std::int16_t language) {
    return LoadText(language, kTextFirstCalendarName, 120);
}

std::string ListErrorText(int code, int info) {
    return FormatInt("Code : %d, ", code) + FormatInt(" Info : %d ", info);
}

UserMessage ListErrorMessage(int code, int info, std::int16_t language) {
    return {ListErrorText(code, info), MessageText(language, kTextListErrorCaption), kMbOk};
}

std::optional<UserMessage> CalendarFileMessage(CalendarStep step, const IoResult& result,
                                               const std::string& fileName, std::int16_t format,
                                               std::int16_t language) {
    if (result.Ok()) {
        return std::nullopt;
    }
    if (step == CalendarStep::Save) {
        std::string text = MessageText(language, kTextCannotWriteFile) + fileName;
        if (result.Status == IoStatus::ForeignLink) {
            text += "\r" + WriteFailureReason(result, language);
        }
        return Problem(language, std::move(text), kMbIconExclamation);
    }
    switch (result.Status) {
        case IoStatus::NotCalendar:
            return Problem(language, fileName + MessageText(language, kTextNotCalendarFile),
                           kMbIconExclamation);
        case IoStatus::NewerFormat:
            return Problem(
                language,
                fileName +
                    Cp1252ToUtf8(FormatInt(LoadText(language, kTextNewerFormat, 255), format)) +
                    Cp1252ToUtf8(
                        FormatInt(LoadText(language, kTextReadsFormatsUpTo, 255), kCurrentFormat)),
                kMbOk);
        case IoStatus::Damaged:
            return Problem(language, fileName + MessageText(language, kTextDamagedFile),
                           kMbIconExclamation);
        default:
            return Problem(language, MessageText(language, kTextCannotReadFile) + fileName,
                           kMbIconExclamation);
    }
}

std::optional<UserMessage> CalendarSaveNotice(const TTerminDatei::SaveReport& report,
                                              const std::string& fileName, std::int16_t language) {
    std::string notice;
    if (!report.BackupMade.empty()) {
        notice = fileName + MessageText(language, kTextOldFileKeptAs) + report.BackupMade;
    }
    if (report.SplitHardLink) {
        notice += (notice.empty() ? "" : "\r\r") + fileName +
                  MessageText(language, kTextHardLinksKeepOldFile);
    }
    if (notice.empty()) {
        return std::nullopt;
    }
    return Problem(language, std::move(notice), kMbIconExclamation);
}

IoResult LoadCalendar(TTerminDatei& document, const std::string& fileName, const TodayDate& today,
                      std::int16_t language, const KeepEvent& keep) {
    IoResult result = document.LoadFile(fileName, today, language, keep);
    result.Message =
        CalendarFileMessage(CalendarStep::Load, result, fileName, document.Format, language);
    return result;
}

IoResult SaveCalendar(TTerminDatei& document, const std::string& fileName, std::int16_t language) {
    TTerminDatei::SaveReport report;
    IoResult result = document.SaveFile(fileName, &report);
    result.Message =
        CalendarFileMessage(CalendarStep::Save, result, fileName, document.Format, language);
    if (result.Ok()) {
        result.Notice = CalendarSaveNotice(report, fileName, language);
    }
    return result;
}

}  // namespace novek
