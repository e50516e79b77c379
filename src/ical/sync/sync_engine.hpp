// The reconciliation of a calendar with one collection, both ways, written
// once for every store: what changed on each side since the last sync is
// found from the sync state, and each item is decided by the rules below.
//
// Server to Novek: a new item is imported by the import's rules; an item
// Novek cannot hold stays on the server, recorded as server-only; a changed
// item changes its event in place; a deleted item deletes its event, unless
// that was changed here since (then it is uploaded again).
// Novek to server: a new event is created only where no item is; a changed
// one is merged into the item's last text and written only over the version
// it was made from; a deleted one is removed only in that version. An event
// that the start's purge removed only loses its mapping.
// Both changed: the server's version wins, the local one goes to the report
// and the conflict log. A failed precondition means fetch again, decide again.
// Equal items of both sides are paired, so a first sync (or one after a
// crash) doubles nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/edit_journal.hpp"
#include "ical/sync/sync_state.hpp"
#include "ical/sync/sync_store.hpp"
#include "model/calendar.hpp"
#include "model/termin_datei.hpp"

namespace novek {

struct SyncOptions {
    bool DryRun = false;     // decide and report; write nothing to the store
    std::string YearlyWord;  // the year text of imported yearly events (Windows-1252)
    TodayDate Today;         // for the import's rules and the purge
    int MaxRetries = 3;      // fetches again after a failed precondition, per item
    // Told of every item before it is created or replaced (href, UID, event).
    std::function<void(const SyncRecord&)> NoteIntent;
    // What earlier syncs noted so and may not have recorded: an item found
    // as noted is taken as theirs.
    std::vector<SyncRecord> Intents;
    // The edits that novek noted since the last sync, in order.
    std::vector<JournalEdit> Edits;
};

// What a sync did, each line UTF-8.
struct SyncReport {
    std::vector<std::string> AddedHere, ChangedHere, DeletedHere;
    std::vector<std::string> AddedThere, ChangedThere, DeletedThere;
    std::vector<std::string> Conflicts;   // the local version in full, and what won
    std::vector<std::string> ServerOnly;  // items Novek does not hold, and why
    std::vector<std::string> Notes;       // uploads again, restores, events kept here only
    std::string ConflictLog;              // what goes to the conflict log
    bool CalendarChanged = false;
    int Writes = 0;  // requests that wrote to the store
};

// Reconciles `doc` with `store` from `state`, changing both `doc` and `state`
// in memory; the caller saves the calendar and then the state. False with
// `error` when the store fails: then the caller saves neither, and the next
// sync finds its way from what the store holds by then.
bool Reconcile(TTerminDatei& doc, SyncState& state, SyncStore& store, const SyncOptions& options,
               SyncReport& report, std::string& error);

}  // namespace novek
