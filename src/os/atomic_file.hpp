// Whole-file reads and atomic, durable replacement of a file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/io_result.hpp"

namespace novek {

// Reads the whole file into `bytes`, at most `maxBytes`; what lies beyond is
// not read. CannotOpen, with the errno, when it cannot be opened or read or is
// no regular file (EISDIR for a folder, EINVAL for any other kind).
IoResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Writes all of `bytes` to `fd`, through interruptions and short writes.
// False with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// The name that every temporary file of a save starts with.
inline constexpr std::string_view kSaveTempPrefix = ".novek-save-";

struct AtomicWriteOptions {
    // When not empty: before the old file is replaced it is kept under this
    // name, or the first free one of NAME.2, NAME.3 ... NAME.99; an existing
    // file is never overwritten. A hard link where the file system allows
    // it, else a copy. The save fails when no backup can be made.
    std::string BackupPath;
};

struct AtomicWriteInfo {
    // The name the old file was kept under; empty when none was made.
    std::string BackupMade;
    // The replaced file had other hard links: they keep the old contents.
    bool SplitHardLink = false;
};

// Whether a write may go through a symbolic link owned by `linkOwner` in a
// folder of `folderOwner` and `folderMode`, for the user `follower`. The
// rule of the kernel's protected_symlinks: a link of the user's own, a link
// in a folder that is not both sticky and writable for everyone, or a link
// of the folder's owner. Anything else is someone else's link in a shared
// folder such as /tmp, planted to make the user overwrite a file of theirs.
bool MayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t follower);

// Writes `bytes` to a temporary file beside `path`, syncs it, gives it the
// permissions and the access ACL of the file it replaces, renames it over
// `path` and syncs the folder. A symbolic link is followed where
// MayFollowLink allows it, so the file it names is replaced (or created) and
// the link stays; any other link fails the write with ForeignLink and
// nothing is written. A file without write
// permission is not replaced. Temporary files that earlier saves left
// behind beside the target (a run killed during a save) are removed first;
// one that a running save holds locked is left alone. On failure the
// temporary file is removed, the old file is left exactly as it was, and the
// result is CannotWrite with the errno of the failing step. Neither result
// carries a message: the caller words it.
IoResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                             const AtomicWriteOptions& options = {},
                             AtomicWriteInfo* info = nullptr);

// Removes the temporary files of saves in `folder` that no running save
// owns: files of this user named kSaveTempPrefix and six characters that no
// process holds an flock on. Returns how many were removed.
int RemoveStaleSaveTemps(const std::string& folder);

// Why a write failed, in words to follow the file's name in a message: the
// catalogue's sentence for a refused link, else the system's text of the
// errno.
std::string WriteFailureReason(const IoResult& result, std::int16_t language);

}  // namespace novek
