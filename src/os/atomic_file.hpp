// Whole-file reads and atomic, durable replacement of a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/io_result.hpp"

namespace novek {

// Reads the whole file into `bytes`, at most `maxBytes`; what lies beyond is
// not read. CannotOpen, with the errno, when it cannot be opened or read or is
// no regular file (EISDIR for a folder, EINVAL for any other kind).
IoResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

// Writes `bytes` to a temporary file beside `path`, syncs it, gives it the
// permissions of the file it replaces, renames it over `path` and syncs the
// folder. A symbolic link is followed, so the file it names is replaced (or
// created) and the link stays. A file without write permission is not
// replaced. On failure the temporary file is removed, the old file is
// left exactly as it was, and the result is CannotWrite with the errno of the
// failing step. Neither result carries a message: the caller words it.
IoResult WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace novek
