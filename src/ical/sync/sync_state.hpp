// What the last sync of a calendar left behind: for each server item its
// href, version, UID and last text, and the event of the calendar it is (or
// why it stays on the server only). Kept per calendar file in
// $XDG_STATE_HOME/novek, with the log of conflicts beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/termin.hpp"
#include "os/io_result.hpp"

namespace novek {

struct SyncRecord {
    std::string Href;
    std::string Etag;
    std::string Uid;
    std::string ServerText;        // the item as the server last had it
    std::optional<TTermin> Event;  // the event as it was after that sync
    std::string ServerOnlyWhy;     // when !Event: why Novek does not hold it (UTF-8)
};

struct SyncState {
    std::string Calendar;  // the calendar file's absolute path
    std::string Target;    // the URL or folder it syncs with
    std::string Token;     // of the last listing, for the next
    std::vector<SyncRecord> Items;
};

// The state file of the calendar `absolutePath`, and its conflict log.
// Empty when there is no home folder.
std::string SyncStatePath(const std::string& absolutePath);
std::string ConflictLogPath(const std::string& absolutePath);

// Reads the state; a missing file is an empty state. False with `error` for
// a file that cannot be read or is damaged.
bool LoadSyncState(const std::string& path, SyncState& state, std::string& error);
std::string SerializeSyncState(const SyncState& state);
bool ParseSyncState(std::string_view bytes, SyncState& state, std::string& error);

// Replaces the state file atomically (its folder made private when new).
IoResult SaveSyncState(const std::string& path, const SyncState& state);

// Appends `text` to the conflict log and syncs it.
bool AppendConflictLog(const std::string& path, const std::string& text);

}  // namespace novek
