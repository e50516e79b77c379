// Whole-file reads and atomic, durable replacement of a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace novek {

// The whole file, or nullopt when it cannot be opened or read or is no
// regular file. Reads at most `maxBytes`; what lies beyond is not read.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Writes `bytes` to a temporary file beside `path`, syncs it, gives it the
// permissions of the file it replaces, renames it over `path` and syncs the
// folder. A symbolic link is followed, so the file it names is replaced (or
// created) and the link stays. A file without write permission is not
// replaced. On failure the temporary file is removed, the old file is
// left exactly as it was, and the errno of the failing step is returned.
// Returns 0 on success.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace novek
