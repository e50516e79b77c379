// A CalDAV calendar collection (RFC 4791) through libcurl: the changes since
// the last sync by sync-collection (RFC 6578) where the server offers it,
// else every version by PROPFIND; the texts by calendar-multiget; writes with
// If-Match and If-None-Match. Replies are read with expat.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ical/sync/sync_store.hpp"

namespace novek {

struct CalDavOptions {
    std::string Url;              // the collection
    std::string User;             // empty: from ~/.netrc, else none
    std::string CaFile;           // a certificate to trust besides the system's
    std::string PasswordCommand;  // run without a shell; its first line is the password
    long TimeoutSeconds = 60;     // for a request that makes no progress
};

// The store, or nullptr with `error` (a URL that is none, a ~/.netrc that
// others may read, a password command that fails). Nothing is sent yet.
std::unique_ptr<SyncStore> OpenCalDavStore(const CalDavOptions& options, std::string& error);

// The words of a command line, split as a shell would split plain words
// (blanks; '...' and "..." and \ quote), without any expansion.
std::vector<std::string> SplitCommandLine(const std::string& line, bool& ok);

// The password for `host` (and `user`, when given) from a .netrc text; the
// login it names goes to `user` when that was empty.
bool PasswordFromNetrc(const std::string& text, const std::string& host, std::string& user,
                       std::string& password);

}  // namespace novek
