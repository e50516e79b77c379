// The outcome of every load, save and settings write: what failed, the errno
// of the failing step, and the message to show, when there is one.
#pragma once

#include <optional>

#include "text/user_message.hpp"

namespace novek {

enum class IoStatus {
    Ok,
    CannotOpen,   // the file cannot be opened or read, or is no regular file
    NotCalendar,  // a calendar file whose first word is not the signature
    NewerFormat,  // a calendar file of a format this version does not read
    Damaged,      // a calendar file whose contents past the header do not hold together
    CannotWrite,  // the file cannot be replaced; it stays as it was
    ForeignLink,  // the name is another user's link in a shared folder; nothing was written
    NotStorable,  // a settings name or value that a line of the file cannot hold
};

struct IoResult {
    IoStatus Status = IoStatus::Ok;
    int Errno = 0;  // of the failing system call; 0 when none failed
    std::optional<UserMessage> Message;
    // After a success: what the user is to be told once all the same (a
    // calendar's old file kept as a backup, a hard link split by the save).
    std::optional<UserMessage> Notice;

    bool Ok() const { return Status == IoStatus::Ok; }
    static IoResult Failed(IoStatus status, int err) {
        return IoResult{status, err, std::nullopt, std::nullopt};
    }
};

}  // namespace novek
