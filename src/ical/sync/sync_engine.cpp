#include "ical/sync/sync_engine.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ical/sync/sync_items.hpp"
#include "reminders/start_check.hpp"
#include "text/cp1252.hpp"

namespace novek {

namespace {

enum class Local { Unchanged, Changed, Deleted, Purged };

// Whether the start's purge would remove the event on `today`.
bool Purgeable(const TTermin& t, const TodayDate& today) {
    TTerminListe probe;
    probe.Insert(std::make_unique<TTermin>(t));
    return PurgeExpired(probe, today) > 0;
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// How many bytes two texts share at their beginning and, beyond that, at
// their end.
std::size_t Likeness(std::string_view a, std::string_view b) {
    std::size_t front = 0;
    while (front < a.size() && front < b.size() && a[front] == b[front]) {
        ++front;
    }
    std::size_t back = 0;
    while (back < a.size() - front && back < b.size() - front &&
           a[a.size() - 1 - back] == b[b.size() - 1 - back]) {
        ++back;
    }
    return front + back;
}

class Engine {
public:
    Engine(TTerminDatei& doc, SyncState& state, SyncStore& store, const SyncOptions& options,
           SyncReport& report)
        : doc_(doc), state_(state), store_(store), options_(options), report_(report) {}

    bool Run(std::string& error) {
        SettlePending();
        if (!ListServer(error) || !AdoptIntents(error) || !MatchLocal() || !FetchChanged(error)) {
            return false;
        }
        std::vector<SyncRecord> kept;
        kept.reserve(state_.Items.size());
        for (std::size_t i = 0; i < state_.Items.size(); ++i) {
            if (!Decide(i, kept, error)) {
                return false;
            }
        }
        for (const std::string& href : newHrefs_) {
            if (!NewOnServer(href, kept, error)) {
                return false;
            }
        }
        for (TTermin* ev : localNew_) {
            if (ev != nullptr && !Upload(*ev, std::string(), kept, error)) {
                return false;
            }
        }
        state_.Items = std::move(kept);
        state_.Token = token_;
        state_.Target = store_.Target();
        return true;
    }

private:
    struct Server {
        bool Gone = false;
        bool Changed = false;
        const FetchedItem* Item = nullptr;
        ItemAsEvent Parsed;
    };

    bool ListServer(std::string& error) {
        Listing listing;
        const bool incremental = !state_.Token.empty() && state_.Target == store_.Target();
        if (!store_.List(incremental ? state_.Token : std::string(), listing, error)) {
            return false;
        }
        token_ = listing.Token;
        if (!listing.Full) {
            for (const SyncRecord& r : state_.Items) {
                etags_[r.Href] = r.Etag;
            }
            for (const std::string& href : listing.Removed) {
                etags_.erase(href);
            }
        }
        for (RemoteItem& item : listing.Items) {
            etags_[item.Href] = std::move(item.Etag);
        }
        return true;
    }

    // Items that an earlier sync wrote and, stopped before it saved its
    // state, never recorded: where the server holds the event as noted, the
    // item is recorded as that sync would have. Syncs killed one after the
    // other each note their writes, and a note may be of a write that never
    // came: of an item's notes, the last that the server holds counts.
    bool AdoptIntents(std::string& error) {
        std::vector<std::string> hrefs;
        std::unordered_map<std::string, std::vector<const SyncRecord*>> intentsByHref;
        for (const SyncRecord& i : options_.Intents) {
            if (etags_.contains(i.Href) && i.Event) {
                auto& notes = intentsByHref[i.Href];
                if (notes.empty()) {
                    hrefs.push_back(i.Href);
                }
                notes.push_back(&i);
            }
        }
        if (hrefs.empty()) {
            return true;
        }
        std::vector<FetchedItem> found;
        if (!store_.Fetch(hrefs, found, error)) {
            return false;
        }
        std::unordered_map<std::string, std::size_t> recordByHref;
        for (std::size_t i = 0; i < state_.Items.size(); ++i) {
            recordByHref[state_.Items[i].Href] = i;
        }
        for (FetchedItem& f : found) {
            const ItemAsEvent parsed = ItemToEvent(f.Text, options_.YearlyWord, options_.Today);
            if (!parsed.Event) {
                continue;
            }
            const EventKey held = KeyOfEvent(*parsed.Event);
            const auto& notes = intentsByHref.at(f.Href);
            const auto match = std::find_if(notes.rbegin(), notes.rend(), [&](const SyncRecord* n) {
                return KeyOfEvent(*n->Event) == held;
            });
            if (match == notes.rend()) {
                continue;  // changed since by someone else: decided as any change
            }
            const SyncRecord& intent = **match;
            const auto at = recordByHref.find(f.Href);
            SyncRecord& r =
                at != recordByHref.end() ? state_.Items[at->second] : state_.Items.emplace_back();
            r.Href = f.Href;
            r.Etag = f.Etag;
            r.Uid = intent.Uid;
            r.ServerText = std::move(f.Text);
            r.Event = intent.Event;
            r.ServerOnlyWhy.clear();
            etags_[r.Href] = r.Etag;
        }
        return true;
    }

    bool FetchChanged(std::string& error) {
        std::unordered_map<std::string, bool> known;
        std::vector<std::string> wanted;
        for (const SyncRecord& r : state_.Items) {
            known[r.Href] = true;
            const auto it = etags_.find(r.Href);
            if (it != etags_.end() && it->second != r.Etag) {
                wanted.push_back(r.Href);
            }
        }
        for (const auto& [href, etag] : etags_) {
            if (!known.contains(href)) {
                wanted.push_back(href);
                newHrefs_.push_back(href);
            }
        }
        std::sort(newHrefs_.begin(), newHrefs_.end());
        if (!wanted.empty() && !store_.Fetch(wanted, fetched_, error)) {
            return false;
        }
        for (const FetchedItem& f : fetched_) {
            fetchedByHref_[f.Href] = &f;
        }
        return true;
    }

    Server ServerSide(const SyncRecord& r) {
        Server s;
        const auto it = etags_.find(r.Href);
        if (it == etags_.end()) {
            s.Gone = true;
            return s;
        }
        if (it->second == r.Etag) {
            return s;
        }
        const auto f = fetchedByHref_.find(r.Href);
        if (f == fetchedByHref_.end()) {
            // Listed, then gone before it could be read.
            s.Gone = true;
            return s;
        }
        s.Changed = true;
        s.Item = f->second;
        s.Parsed = ItemToEvent(s.Item->Text, options_.YearlyWord, options_.Today);
        return s;
    }

    // What an earlier sync that stopped before its calendar was saved left
    // pending, decided from the calendar as it is now. An event it deleted
    // and that is still there is deleted again. A record of an event it put
    // in counts when the calendar holds that event (or one that matches it
    // as an edit does); else, when the calendar holds the event it replaced,
    // the record goes back to that one and to no known version of the item,
    // so the item is read and applied again; else the item is new to the
    // state again, to be paired or imported.
    void SettlePending() {
        // Events of each key that no settled record accounts for.
        std::unordered_map<std::string, int> spare;
        std::unordered_map<std::string, std::vector<TTermin*>> byKey;
        for (int i = 0; i < doc_.Events.Count(); ++i) {
            TTermin* t = doc_.Events.At(i);
            const std::string key = KeyBytes(KeyOfEvent(*t));
            ++spare[key];
            byKey[key].push_back(t);
        }
        const auto take = [&](const TTermin& t) {
            const auto it = spare.find(KeyBytes(KeyOfEvent(t)));
            if (it == spare.end() || it->second == 0) {
                return false;
            }
            --it->second;
            return true;
        };
        for (const SyncRecord& r : state_.Items) {
            if (r.Event && !r.Pending) {
                take(*r.Event);
            }
        }
        std::vector<SyncRecord> settled;
        for (SyncRecord& r : state_.Items) {
            if (r.Pending && r.Event && !take(*r.Event)) {
                // The item must be read again, and a listing from the token
                // would no longer name it: this sync lists every item.
                if (r.Before && take(*r.Before)) {
                    r.Event = r.Before;
                    r.Etag.clear();
                    state_.Token.clear();
                } else if (!r.Before) {
                    state_.Token.clear();
                    continue;  // never arrived: the item is new again
                }
                // Neither: an edit made since; the careful match decides.
            }
            r.Pending = false;
            r.Before.reset();
            settled.push_back(std::move(r));
        }
        state_.Items = std::move(settled);
        // Deleted again, these stay pending until this sync's save.
        std::vector<TTermin> stillPending;
        for (const TTermin& gone : state_.PendingDeletes) {
            if (take(gone)) {
                auto& list = byKey[KeyBytes(KeyOfEvent(gone))];
                doc_.Events.Detach(list.back());
                list.pop_back();
                report_.CalendarChanged = true;
                stillPending.push_back(gone);
            }
        }
        state_.PendingDeletes = std::move(stillPending);
    }

    // Which event each record is: the event with the same key, else a
    // careful match among the events no record has: the same text on
    // another day or with other details, or another text on the same date.
    bool MatchLocal() {
        events_.assign(static_cast<std::size_t>(state_.Items.size()), nullptr);
        local_.assign(state_.Items.size(), Local::Deleted);
        std::unordered_map<std::string, std::vector<TTermin*>> byKey;
        for (int i = 0; i < doc_.Events.Count(); ++i) {
            TTermin* t = doc_.Events.At(i);
            byKey[KeyBytes(KeyOfEvent(*t))].push_back(t);
        }
        for (auto& [key, list] : byKey) {
            // Taken from the back, so the first in the list is paired first.
            std::reverse(list.begin(), list.end());
        }
        std::vector<std::size_t> unmatched;
        for (std::size_t i = 0; i < state_.Items.size(); ++i) {
            const SyncRecord& r = state_.Items[i];
            if (!r.Event) {
                continue;
            }
            const auto it = byKey.find(KeyBytes(KeyOfEvent(*r.Event)));
            if (it != byKey.end() && !it->second.empty()) {
                events_[i] = it->second.back();
                it->second.pop_back();
                local_[i] = Local::Unchanged;
            } else {
                unmatched.push_back(i);
            }
        }
        std::vector<TTermin*> rest;
        for (int i = 0; i < doc_.Events.Count(); ++i) {
            TTermin* t = doc_.Events.At(i);
            auto& list = byKey[KeyBytes(KeyOfEvent(*t))];
            const auto at = std::find(list.begin(), list.end(), t);
            if (at != list.end()) {
                rest.push_back(t);
            }
        }
        // An event that novek noted as the edit of a record's event, through
        // any number of edits, is that record's event.
        if (!unmatched.empty() && !rest.empty() && !options_.Edits.empty()) {
            std::unordered_map<std::string, std::vector<std::size_t>> restByKey;
            for (std::size_t j = 0; j < rest.size(); ++j) {
                restByKey[KeyBytes(KeyOfEvent(*rest[j]))].push_back(j);
            }
            std::vector<std::pair<std::string, std::string>> edits;
            for (const JournalEdit& e : options_.Edits) {
                edits.emplace_back(KeyBytes(KeyOfEvent(e.Before)), KeyBytes(KeyOfEvent(e.After)));
            }
            std::vector<bool> used(rest.size(), false);
            std::vector<std::size_t> still;
            for (std::size_t i : unmatched) {
                std::string key = KeyBytes(KeyOfEvent(*state_.Items[i].Event));
                for (const auto& [before, after] : edits) {
                    if (before == key) {
                        key = after;
                    }
                }
                bool paired = false;
                if (const auto it = restByKey.find(key); it != restByKey.end()) {
                    for (std::size_t j : it->second) {
                        if (!used[j]) {
                            used[j] = true;
                            events_[i] = rest[j];
                            local_[i] = Local::Changed;
                            paired = true;
                            break;
                        }
                    }
                }
                if (!paired) {
                    still.push_back(i);
                }
            }
            std::vector<TTermin*> left;
            for (std::size_t j = 0; j < rest.size(); ++j) {
                if (!used[j]) {
                    left.push_back(rest[j]);
                }
            }
            unmatched = std::move(still);
            rest = std::move(left);
        }
        if (!unmatched.empty() && !rest.empty()) {
            std::unordered_map<std::string, std::vector<std::size_t>> byText;
            std::map<std::tuple<int, int, int>, std::vector<std::size_t>> byDate;
            for (std::size_t j = 0; j < rest.size(); ++j) {
                const EventKey k = KeyOfEvent(*rest[j]);
                byText[k.Description].push_back(j);
                byDate[{k.Day, k.Month, k.Year}].push_back(j);
            }
            struct Pair {
                int Score;
                std::size_t Record;
                std::size_t Event;
                std::size_t Likeness = 0;  // of the texts, between two of the same date
            };
            std::vector<Pair> pairs;
            for (std::size_t i : unmatched) {
                const EventKey k = KeyOfEvent(*state_.Items[i].Event);
                if (const auto t = byText.find(k.Description); t != byText.end()) {
                    for (std::size_t j : t->second) {
                        const EventKey e = KeyOfEvent(*rest[j]);
                        const bool sameDate = e.Day == k.Day && e.Month == k.Month;
                        pairs.push_back({sameDate ? 3 : 2, i, j});
                    }
                }
                if (const auto d = byDate.find({k.Day, k.Month, k.Year}); d != byDate.end()) {
                    for (std::size_t j : d->second) {
                        const EventKey other = KeyOfEvent(*rest[j]);
                        if (other.Description != k.Description) {
                            pairs.push_back({1, i, j, Likeness(other.Description, k.Description)});
                        }
                    }
                }
            }
            // Of two events on one date, "Tante Erna (80)" is the edit of
            // "Tante Erna" rather than of "Zahnarzt".
            std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
                return a.Score != b.Score ? a.Score > b.Score : a.Likeness > b.Likeness;
            });
            std::vector<bool> taken(rest.size(), false);
            for (const Pair& p : pairs) {
                if (events_[p.Record] == nullptr && !taken[p.Event]) {
                    events_[p.Record] = rest[p.Event];
                    local_[p.Record] = Local::Changed;
                    taken[p.Event] = true;
                }
            }
            for (std::size_t j = 0; j < rest.size(); ++j) {
                if (!taken[j]) {
                    localNew_.push_back(rest[j]);
                }
            }
        } else {
            localNew_ = rest;
        }
        for (std::size_t i : unmatched) {
            if (events_[i] == nullptr && Purgeable(*state_.Items[i].Event, options_.Today)) {
                local_[i] = Local::Purged;
            }
        }
        return true;
    }

    // --- changes to the calendar -------------------------------------------

    void SetEvent(TTermin* ev, const TTermin& value) {
        std::unique_ptr<TTermin> owned = doc_.Events.Detach(ev);
        TTermin* raw = owned.get();
        if (!owned) {
            return;
        }
        if (!touched_.contains(raw)) {
            touched_.emplace(raw, *raw);
        }
        *raw = value;
        doc_.Events.PutBack(std::move(owned));
        report_.CalendarChanged = true;
    }

    void DeleteEvent(TTermin* ev) {
        const auto before = touched_.find(ev);
        state_.PendingDeletes.push_back(before != touched_.end() && before->second ? *before->second
                                                                                   : *ev);
        doc_.Events.Detach(ev);
        report_.CalendarChanged = true;
        ForgetLocalNew(ev);
    }

    // The event added, or nullptr when the calendar is full.
    TTermin* AddEvent(const TTermin& value) {
        auto owned = std::make_unique<TTermin>(value);
        TTermin* raw = owned.get();
        if (doc_.Events.Count() >= MaxCollectionSize) {
            return nullptr;
        }
        doc_.Events.PutBack(std::move(owned));
        report_.CalendarChanged = true;
        touched_.emplace(raw, std::nullopt);
        return raw;
    }

    void ForgetLocalNew(const TTermin* ev) {
        std::replace(localNew_.begin(), localNew_.end(), const_cast<TTermin*>(ev),
                     static_cast<TTermin*>(nullptr));
    }

    // --- writes to the store ----------------------------------------------

    WriteResult Write(const std::function<WriteResult()>& write) {
        if (options_.DryRun) {
            WriteResult r;
            r.Status = WriteStatus::Ok;
            return r;
        }
        ++report_.Writes;
        return write();
    }

    void Note(const std::string& href, const std::string& uid, const TTermin& ev) {
        if (!options_.DryRun && options_.NoteIntent) {
            SyncRecord planned;
            planned.Href = href;
            planned.Uid = uid;
            planned.Event = ev;
            options_.NoteIntent(planned);
        }
    }

    // Uploads `ev` as a new item (with `uid`, or a new one); records it.
    bool Upload(const TTermin& ev, std::string uid, std::vector<SyncRecord>& kept,
                std::string& error) {
        for (int attempt = 0; attempt <= options_.MaxRetries; ++attempt) {
            if (uid.empty() || attempt > 0) {
                uid = NewUid();
            }
            std::string why;
            const auto text = EventToItem(ev, uid, &why);
            if (!text) {
                report_.Notes.push_back(DescribeEvent(ev) + ": kept in Novek only: " + why);
                return true;
            }
            const std::string name = ItemFileName(uid);
            Note(store_.ItemHref(name), uid, ev);
            const WriteResult w = Write([&] { return store_.Create(name, *text); });
            if (w.Status == WriteStatus::Failed) {
                error = w.Error;
                return false;
            }
            if (w.Status == WriteStatus::Ok) {
                SyncRecord r;
                r.Href = w.Href.empty() ? name : w.Href;
                r.Etag = w.Etag;
                r.Uid = uid;
                r.ServerText = *text;
                r.Event = ev;
                kept.push_back(std::move(r));
                report_.AddedThere.push_back(DescribeEvent(ev));
                return true;
            }
            // Another item has that name: another UID.
        }
        error = "the server refused every name for a new item";
        return false;
    }

    void Conflict(const SyncRecord& r, const TTermin& local, const std::string& serverSide) {
        const std::string line =
            DescribeEvent(local) + " (changed here; the server's version " + serverSide + " wins)";
        report_.Conflicts.push_back(line);
        report_.ConflictLog +=
            TimeStamp() + " " + state_.Calendar + "\n  item " + r.Href + " (UID " + r.Uid +
            ")\n  the version in Novek, not kept there: " + DescribeEvent(local) +
            "\n  the server's version: " + serverSide + "\n";
    }

    // Records an item that the server holds in the state `s`, for the
    // event `ev` (nullptr: server-only).
    void Keep(std::vector<SyncRecord>& kept, SyncRecord r, const FetchedItem& item,
              const ItemAsEvent& parsed, const TTermin* ev) {
        r.Href = item.Href;
        r.Etag = item.Etag;
        r.ServerText = item.Text;
        if (!parsed.Uid.empty()) {
            r.Uid = parsed.Uid;
        }
        r.Pending = false;
        r.Before.reset();
        if (const auto t = touched_.find(ev); ev != nullptr && t != touched_.end()) {
            r.Pending = true;
            r.Before = t->second;
        }
        if (ev != nullptr) {
            r.Event = *ev;
            r.ServerOnlyWhy.clear();
        } else {
            r.Event.reset();
            r.ServerOnlyWhy = parsed.Why;
        }
        kept.push_back(std::move(r));
    }

    std::string ServerOnlyLine(const ItemAsEvent& parsed, const std::string& href) const {
        return "\"" + (parsed.Summary.empty() ? href : parsed.Summary) + "\": " + parsed.Why;
    }

    // An item that came (again) from the server while the local side is
    // `local` for event `ev`.
    bool Decide(std::size_t i, std::vector<SyncRecord>& kept, std::string& error) {
        SyncRecord& r = state_.Items[i];
        Server s = ServerSide(r);
        if (!r.Event) {
            // Server-only: what the server does to it is its own affair.
            if (s.Gone) {
                return true;
            }
            if (!s.Changed) {
                kept.push_back(std::move(r));
                return true;
            }
            return FromServer(*s.Item, s.Parsed, r, kept);
        }
        TTermin* ev = events_[i];
        Local local = local_[i];
        for (int attempt = 0; attempt <= options_.MaxRetries; ++attempt) {
            if (s.Gone) {
                if (local == Local::Changed) {
                    report_.Notes.push_back(DescribeEvent(*ev) +
                                            ": deleted on the server, changed here since: "
                                            "uploaded again");
                    return Upload(*ev, r.Uid, kept, error);
                }
                if (local == Local::Unchanged) {
                    report_.DeletedHere.push_back(DescribeEvent(*ev));
                    DeleteEvent(ev);
                }
                return true;
            }
            if (s.Changed) {
                const TTermin* serverEvent = s.Parsed.Event ? &*s.Parsed.Event : nullptr;
                if (serverEvent != nullptr && KeyOfEvent(*serverEvent) == KeyOfEvent(*r.Event)) {
                    // Changed in what Novek does not hold; for Novek the same.
                    if (local == Local::Deleted) {
                        // Removed here all the same, in the server's new version.
                        r.Etag = s.Item->Etag;
                        s.Changed = false;
                        etags_[r.Href] = r.Etag;
                        continue;
                    }
                    if (local == Local::Changed) {
                        const Outcome o = LocalEdit(r, *ev, &s, kept, error);
                        if (o == Outcome::Again) {
                            s = ServerSide(r);
                            continue;
                        }
                        return o == Outcome::Done;
                    }
                    Keep(kept, r, *s.Item, s.Parsed, ev);
                    kept.back().Event = *r.Event;
                    return true;
                }
                if (local == Local::Unchanged || local == Local::Purged) {
                    if (local == Local::Purged && serverEvent == nullptr) {
                        Keep(kept, r, *s.Item, s.Parsed, nullptr);
                        return true;
                    }
                    if (local == Local::Purged) {
                        return FromServer(*s.Item, s.Parsed, r, kept);
                    }
                    if (serverEvent == nullptr) {
                        report_.DeletedHere.push_back(DescribeEvent(*ev) +
                                                      " (the server's item is now one that "
                                                      "Novek cannot hold: " +
                                                      s.Parsed.Why + ")");
                        report_.ServerOnly.push_back(ServerOnlyLine(s.Parsed, r.Href));
                        DeleteEvent(ev);
                        Keep(kept, r, *s.Item, s.Parsed, nullptr);
                        return true;
                    }
                    report_.ChangedHere.push_back(DescribeEvent(*ev) + " -> " +
                                                  DescribeEvent(*serverEvent));
                    SetEvent(ev, *serverEvent);
                    Keep(kept, r, *s.Item, s.Parsed, ev);
                    return true;
                }
                if (local == Local::Deleted) {
                    if (serverEvent == nullptr) {
                        Keep(kept, r, *s.Item, s.Parsed, nullptr);
                        report_.ServerOnly.push_back(ServerOnlyLine(s.Parsed, r.Href));
                        return true;
                    }
                    report_.Notes.push_back(DescribeEvent(*serverEvent) +
                                            ": deleted here, changed on the server since: "
                                            "restored");
                    TTermin* added = AddEvent(*serverEvent);
                    if (added == nullptr) {
                        ItemAsEvent full = s.Parsed;
                        full.Event.reset();
                        full.Why = "the calendar is full";
                        report_.ServerOnly.push_back(ServerOnlyLine(full, r.Href));
                        Keep(kept, r, *s.Item, full, nullptr);
                        return true;
                    }
                    Keep(kept, r, *s.Item, s.Parsed, added);
                    return true;
                }
                // Both changed.
                if (serverEvent != nullptr && KeyOfEvent(*serverEvent) == KeyOfEvent(*ev)) {
                    // The same change on both sides (or our own upload of it).
                    Keep(kept, r, *s.Item, s.Parsed, ev);
                    return true;
                }
                Conflict(r, *ev,
                         serverEvent != nullptr
                             ? DescribeEvent(*serverEvent)
                             : "(an item Novek cannot hold: " + s.Parsed.Why + ")");
                if (serverEvent != nullptr) {
                    SetEvent(ev, *serverEvent);
                    Keep(kept, r, *s.Item, s.Parsed, ev);
                } else {
                    DeleteEvent(ev);
                    report_.ServerOnly.push_back(ServerOnlyLine(s.Parsed, r.Href));
                    Keep(kept, r, *s.Item, s.Parsed, nullptr);
                }
                return true;
            }
            // The server's item is as it was.
            if (local == Local::Unchanged) {
                kept.push_back(std::move(r));
                return true;
            }
            if (local == Local::Purged) {
                r.Event.reset();
                r.ServerOnlyWhy = "a one-time event that has passed; Novek removed it";
                kept.push_back(std::move(r));
                return true;
            }
            if (local == Local::Changed) {
                const Outcome o = LocalEdit(r, *ev, nullptr, kept, error);
                if (o == Outcome::Again) {
                    s = ServerSide(r);
                    continue;
                }
                return o == Outcome::Done;
            }
            const WriteResult w = Write([&] { return store_.Remove(r.Href, r.Etag); });
            if (w.Status == WriteStatus::Failed) {
                error = w.Error;
                return false;
            }
            if (w.Status == WriteStatus::Ok) {
                report_.DeletedThere.push_back(DescribeEvent(*r.Event));
                return true;
            }
            if (!Refetch(r, s, error)) {
                return false;
            }
        }
        error = "the server's item " + r.Href + " keeps changing; sync again later";
        return false;
    }

    // The local edit of `ev` written over the server's item; `s` is the
    // server's newer text when it changed in what Novek does not hold.
    // Again: the server changed the item otherwise meanwhile; decide anew.
    enum class Outcome { Done, Failed, Again };

    Outcome LocalEdit(SyncRecord& r, TTermin& ev, Server* changed, std::vector<SyncRecord>& kept,
                      std::string& error) {
        std::string base = changed != nullptr ? changed->Item->Text : r.ServerText;
        std::string etag = changed != nullptr ? changed->Item->Etag : r.Etag;
        for (int attempt = 0; attempt <= options_.MaxRetries; ++attempt) {
            const auto merged = MergeEdit(base, *r.Event, ev);
            if (!merged) {
                report_.Notes.push_back(DescribeEvent(ev) +
                                        ": the server's item does not take the change; kept "
                                        "in Novek only");
                kept.push_back(std::move(r));
                return Outcome::Done;
            }
            Note(r.Href, r.Uid, ev);
            const WriteResult w = Write([&] { return store_.Update(r.Href, etag, *merged); });
            if (w.Status == WriteStatus::Failed) {
                error = w.Error;
                return Outcome::Failed;
            }
            if (w.Status == WriteStatus::Ok) {
                report_.ChangedThere.push_back(DescribeEvent(*r.Event) + " -> " +
                                               DescribeEvent(ev));
                r.Etag = w.Etag;
                r.ServerText = *merged;
                r.Event = ev;
                kept.push_back(std::move(r));
                return Outcome::Done;
            }
            // Changed meanwhile: decide again on what the server has now.
            Server s;
            if (!Refetch(r, s, error)) {
                return Outcome::Failed;
            }
            if (s.Gone || !s.Parsed.Event || KeyOfEvent(*s.Parsed.Event) != KeyOfEvent(*r.Event)) {
                return Outcome::Again;
            }
            base = s.Item->Text;
            etag = s.Item->Etag;
        }
        error = "the server's item " + r.Href + " keeps changing; sync again later";
        return Outcome::Failed;
    }

    // After a failed precondition: the item read again into `s`.
    bool Refetch(const SyncRecord& r, Server& s, std::string& error) {
        std::vector<FetchedItem> again;
        if (!store_.Fetch({r.Href}, again, error)) {
            return false;
        }
        s = Server{};
        if (again.empty()) {
            s.Gone = true;
            etags_.erase(r.Href);
            return true;
        }
        refetched_.push_back(std::make_unique<FetchedItem>(std::move(again.front())));
        s.Changed = true;
        s.Item = refetched_.back().get();
        s.Parsed = ItemToEvent(s.Item->Text, options_.YearlyWord, options_.Today);
        etags_[r.Href] = s.Item->Etag;
        fetchedByHref_[r.Href] = s.Item;
        return true;
    }

    // An item new to the state (or server-only before, and changed).
    bool FromServer(const FetchedItem& item, const ItemAsEvent& parsed, SyncRecord base,
                    std::vector<SyncRecord>& kept) {
        // The same event here already, not yet paired: the first sync, or
        // a sync that ended before it could note what it had uploaded. A
        // one-time event long past that the calendar still holds (the
        // start's purge has not seen it yet) is paired too, or it would go
        // up a second time.
        const TTermin* same = parsed.Event    ? &*parsed.Event
                              : parsed.Passed ? &*parsed.Passed
                                              : nullptr;
        if (TTermin* paired = same != nullptr ? TakeLocalNew(*same) : nullptr) {
            Keep(kept, std::move(base), item, parsed, paired);
            return true;
        }
        if (!parsed.Event) {
            report_.ServerOnly.push_back(ServerOnlyLine(parsed, item.Href));
            Keep(kept, std::move(base), item, parsed, nullptr);
            return true;
        }
        TTermin* added = AddEvent(*parsed.Event);
        if (added == nullptr) {
            ItemAsEvent full = parsed;
            full.Event.reset();
            full.Why = "the calendar is full";
            report_.ServerOnly.push_back(ServerOnlyLine(full, item.Href));
            Keep(kept, std::move(base), item, full, nullptr);
            return true;
        }
        report_.AddedHere.push_back(DescribeEvent(*added));
        Keep(kept, std::move(base), item, parsed, added);
        return true;
    }

    // An event new here with the key of `t`, no longer counted as new.
    TTermin* TakeLocalNew(const TTermin& t) {
        if (localNewByKey_.empty() && !localNew_.empty()) {
            // Taken from the back, so the first in the list is paired first.
            for (std::size_t j = localNew_.size(); j-- > 0;) {
                if (localNew_[j] != nullptr) {
                    localNewByKey_[KeyBytes(KeyOfEvent(*localNew_[j]))].push_back(j);
                }
            }
        }
        const auto it = localNewByKey_.find(KeyBytes(KeyOfEvent(t)));
        if (it == localNewByKey_.end()) {
            return nullptr;
        }
        while (!it->second.empty()) {
            TTermin*& ev = localNew_[it->second.back()];
            it->second.pop_back();
            if (ev != nullptr) {
                TTermin* paired = ev;
                ev = nullptr;
                return paired;
            }
        }
        return nullptr;
    }

    bool NewOnServer(const std::string& href, std::vector<SyncRecord>& kept, std::string&) {
        const auto f = fetchedByHref_.find(href);
        if (f == fetchedByHref_.end()) {
            return true;  // gone again before it could be read
        }
        const ItemAsEvent parsed =
            ItemToEvent(f->second->Text, options_.YearlyWord, options_.Today);
        return FromServer(*f->second, parsed, SyncRecord{}, kept);
    }

    TTerminDatei& doc_;
    SyncState& state_;
    SyncStore& store_;
    const SyncOptions& options_;
    SyncReport& report_;

    std::string token_;
    std::unordered_map<std::string, std::string> etags_;
    std::vector<FetchedItem> fetched_;
    std::vector<std::unique_ptr<FetchedItem>> refetched_;
    std::unordered_map<std::string, const FetchedItem*> fetchedByHref_;
    std::vector<std::string> newHrefs_;
    std::vector<TTermin*> events_;
    std::vector<Local> local_;
    std::vector<TTermin*> localNew_;
    std::unordered_map<std::string, std::vector<std::size_t>> localNewByKey_;
    // Events this sync put into the calendar, with what they replaced.
    std::unordered_map<const TTermin*, std::optional<TTermin>> touched_;
};

}  // namespace

bool Reconcile(TTerminDatei& doc, SyncState& state, SyncStore& store, const SyncOptions& options,
               SyncReport& report, std::string& error) {
    Engine engine(doc, state, store, options, report);
    return engine.Run(error);
}

}  // namespace novek
