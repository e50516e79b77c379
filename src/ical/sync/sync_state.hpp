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
    // Written before the calendar was saved: the sync put Event into the
    // calendar, in place of Before (none for an item it added). The next
    // sync finds out from the calendar whether that save happened.
    bool Pending = false;
    std::optional<TTermin> Before;
};

struct SyncState {
    std::string Calendar;  // the calendar file's absolute path
    std::string Target;    // the URL or folder it syncs with
    std::string Token;     // of the last listing, for the next
    std::vector<SyncRecord> Items;
    // Events that the sync deleted from the calendar, until the calendar
    // has been saved without them.
    std::vector<TTermin> PendingDeletes;
};

// What a sync is about to write to the store, noted before each write in a
// file beside the state (PATH.intent), so that the next sync knows an item
// it finds there as its own even when the state never heard of it. Each
// entry is whole or ignored (a sync killed while it noted one).
std::string IntentPath(const std::string& statePath);
std::string SerializeIntent(const SyncRecord& planned);
std::vector<SyncRecord> ParseIntents(std::string_view bytes);

// The state once the calendar is saved: nothing pending.
void SettleSyncState(SyncState& state);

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

// Makes the folder of `path` (private) where it is missing.
void SaveSyncStateFolder(const std::string& path);

// Appends `text` to the conflict log and syncs it.
bool AppendConflictLog(const std::string& path, const std::string& text);

}  // namespace novek
