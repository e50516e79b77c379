// The sync engine over a store in memory, where the tests decide what the
// server does between two requests; the state file; the vdir store; the
// merge of an edit into the server's text; names and passwords.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "ical/sync/caldav_store.hpp"
#include "ical/sync/sync_engine.hpp"
#include "ical/sync/sync_items.hpp"
#include "ical/sync/sync_state.hpp"
#include "ical/sync/vdir_store.hpp"
#include "os/atomic_file.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

namespace fs = std::filesystem;

// A fixed day, so that what counts as past or still to come in these tests does not shift with the
// clock.
const TodayDate kToday = TodayDate::FromDate(2026, 6, 15);

// Day and month are given as people write them and stored from 0, so 3 and 5 become indices 2 and
// 4. The duration is one day. The value() call throws if the text has no code page form, so a bad
// test text cannot pass silently.
TTermin Event(const std::string& text, int day, int month, const std::string& year = "jedes",
              const std::string& lead = "") {
    TTermin t(0);
    t.Description.Bytes.fill('\0');
    t.Description.Set(Utf8ToCp1252(text).value());
    t.DayIndex = static_cast<std::int16_t>(day - 1);
    t.MonthIndex = static_cast<std::int16_t>(month - 1);
    t.YearText.Bytes.fill('\0');
    t.YearText.Set(year);
    t.DurationText.Bytes.fill('\0');
    t.DurationText.Set("1");
    t.LeadDaysText.Bytes.fill('\0');
    t.LeadDaysText.Set(lead);
    return t;
}

// A collection in memory. `BeforeWrite` runs before each write is decided,
// as another client that writes in between.
class MemoryStore : public SyncStore {
public:
    std::map<std::string, std::pair<std::string, std::string>> Items;  // href -> etag, text
    std::function<void(const std::string& href)> BeforeWrite;
    // Counts the attempts that get past the failure check, including those then refused for a
    // wrong etag. Put by itself does not count, so a test can compare this number to prove that a
    // sync wrote nothing.
    int Writes = 0;
    // Compared with Writes, so setting it to Writes + n lets n more attempts through. A negative
    // value switches the failure off.
    int FailAfterWrites = -1;  // the store fails from this write on

    // With tokens, a listing from a token holds only what changed since,
    // as a server's sync-collection report does.
    bool Tokens = false;

    std::string Target() const override { return "memory:"; }
    // A token is the version counter as text. Without one, `since` is -1 and each item is newer,
    // which makes the listing full. With token "2", only items changed at version 3 or later are
    // named.
    bool List(const std::string& token, Listing& out, std::string&) override {
        out = Listing{};
        const int since = Tokens && !token.empty() ? std::stoi(token) : -1;
        out.Full = since < 0;
        for (const auto& [href, v] : Items) {
            if (changedAt_[href] > since) {
                out.Items.push_back({href, v.first});
            }
        }
        // A full listing names no removals, since absence already tells of them. A name that was
        // removed and then written again appears only among the changed items, because it is in
        // Items once more.
        for (const auto& [href, at] : removedAt_) {
            if (at > since && !Items.contains(href) && !out.Full) {
                out.Removed.push_back(href);
            }
        }
        if (Tokens) {
            out.Token = std::to_string(version_);
        }
        return true;
    }
    // An href that has gone since the listing is left out of the result and the call still
    // succeeds, so the caller may get fewer items than it asked for.
    bool Fetch(const std::vector<std::string>& hrefs, std::vector<FetchedItem>& out,
               std::string&) override {
        out.clear();
        for (const std::string& h : hrefs) {
            if (const auto it = Items.find(h); it != Items.end()) {
                out.push_back({h, it->second.first, it->second.second});
            }
        }
        return true;
    }
    // The hook in Begin runs before the name is looked up, so another client can take the name
    // first and have this call refused. The name itself serves as the href.
    WriteResult Create(const std::string& name, const std::string& text) override {
        WriteResult r;
        if (!Begin(name, r)) {
            return r;
        }
        if (Items.contains(name)) {
            r.Status = WriteStatus::PreconditionFailed;
            return r;
        }
        return Done(name, text);
    }
    // The etag is compared after Begin has run the hook. A write made there gives the item a new
    // etag, and the caller's older one is then refused.
    WriteResult Update(const std::string& href, const std::string& etag,
                       const std::string& text) override {
        WriteResult r;
        if (!Begin(href, r)) {
            return r;
        }
        const auto it = Items.find(href);
        if (it == Items.end() || it->second.first != etag) {
            r.Status = WriteStatus::PreconditionFailed;
            return r;
        }
        return Done(href, text);
    }
    WriteResult Remove(const std::string& href, const std::string& etag) override {
        WriteResult r;
        if (!Begin(href, r)) {
            return r;
        }
        const auto it = Items.find(href);
        if (it == Items.end() || it->second.first != etag) {
            r.Status = WriteStatus::PreconditionFailed;
            return r;
        }
        // The removal takes a version of its own, so a listing from any earlier token reports it.
        // Tests that clear Items directly leave no such trace and rely on full listings.
        Items.erase(it);
        removedAt_[href] = ++version_;
        r.Status = WriteStatus::Ok;
        return r;
    }

    // Another client writes.
    void Put(const std::string& href, const std::string& text) {
        // Each write gets a fresh etag from the counter, even when the text is the same: the first
        // Put in a store gives "v1", the next "v2". The engine's own writes come through here too,
        // by way of Done.
        Items[href] = {"v" + std::to_string(++version_), text};
        changedAt_[href] = version_;
    }
    // The match takes in the line end, so "Oma" does not find an item whose summary is "Oma Erna".
    // With several matches the first href in map order is returned, and with none an empty string.
    std::string HrefOf(const std::string& summaryUtf8) const {
        for (const auto& [href, v] : Items) {
            if (v.second.find("SUMMARY:" + summaryUtf8 + "\r\n") != std::string::npos) {
                return href;
            }
        }
        return {};
    }

private:
    // The gate for the three writing calls. A simulated outage is checked before counting, so a
    // failed attempt changes neither Writes nor the items, and the hook does not run.
    bool Begin(const std::string& href, WriteResult& r) {
        if (FailAfterWrites >= 0 && Writes >= FailAfterWrites) {
            r.Error = "the server went away";
            return false;
        }
        ++Writes;
        if (BeforeWrite) {
            // The hook is taken out and cleared before it is called, so it runs once. The engine's
            // second attempt after a refusal then meets a quiet store and can succeed.
            auto hook = std::move(BeforeWrite);
            BeforeWrite = nullptr;
            hook(href);
        }
        return true;
    }
    // Returns the etag that Put has just made, so the caller can record its own write and not take
    // it for a foreign change at the next listing.
    WriteResult Done(const std::string& href, const std::string& text) {
        Put(href, text);
        WriteResult r;
        r.Status = WriteStatus::Ok;
        r.Href = href;
        r.Etag = Items[href].first;
        return r;
    }
    // One counter serves etags, tokens and the times of change and removal, which is why they can
    // be compared with each other.
    int version_ = 0;
    std::map<std::string, int> changedAt_, removedAt_;
};

// One machine: its calendar and its state.
struct Machine {
    TTerminDatei Doc;
    SyncState State;

    // Runs one sync and checks its outcome against expectOk. The report is returned even after a
    // failure.
    SyncReport Sync(SyncStore& store, bool expectOk = true) {
        SyncOptions options;
        options.YearlyWord = "jedes";
        options.Today = kToday;
        SyncReport report;
        std::string error;
        const bool ok = Reconcile(Doc, State, store, options, report, error);
        EXPECT_EQ(ok, expectOk) << error;
        if (ok) {
            // Left out after a failure. Tests that play a sync killed before the calendar was
            // saved call Reconcile themselves, so that this step does not happen.
            SettleSyncState(State);  // the calendar is saved, as the command does
        }
        return report;
    }
    // The list gets its own copy, so the same event can be added to several machines.
    void Add(const TTermin& t) { Doc.Events.Insert(std::make_unique<TTermin>(t)); }
    TTermin* Find(const std::string& text) {
        const std::string bytes = Utf8ToCp1252(text).value();
        for (int i = 0; i < Doc.Events.Count(); ++i) {
            if (Doc.Events.At(i)->Description.Text() == bytes) {
                return Doc.Events.At(i);
            }
        }
        return nullptr;
    }
    // Changes the event while it is detached, then puts it back. If no event has that text, the
    // assertion leaves only this helper, and the calling test runs on with a recorded failure.
    void Edit(const std::string& text, const std::function<void(TTermin&)>& change) {
        auto owned = Doc.Events.Detach(Find(text));
        ASSERT_TRUE(owned) << text;
        change(*owned);
        Doc.Events.PutBack(std::move(owned));
    }
    // A multiset, so the order of events does not matter but two equal events count twice. A sync
    // that lost or doubled one of a pair of twins would show here.
    std::multiset<std::string> Keys() const {
        std::multiset<std::string> keys;
        Doc.Events.ForEach([&](const TTermin& t) { keys.insert(KeyBytes(KeyOfEvent(t))); });
        return keys;
    }
};

// The lead days that an item's alarms give, as the import reads them.
int LeadOf(const std::string& text) {
    const ItemAsEvent e = ItemToEvent(text, "jedes", kToday);
    return e.Event ? KeyOfEvent(*e.Event).LeadDays : -1;
}

// Reads the items back through the import, to be compared with Machine::Keys. Items that give no
// event are left out, so a past item on the server does not appear here.
std::multiset<std::string> ServerKeys(const MemoryStore& store) {
    std::multiset<std::string> keys;
    for (const auto& [href, v] : store.Items) {
        const ItemAsEvent e = ItemToEvent(v.second, "jedes", kToday);
        if (e.Event) {
            keys.insert(KeyBytes(KeyOfEvent(*e.Event)));
        }
    }
    return keys;
}

void SetText(TTermin& t, const std::string& utf8) {
    t.Description.Bytes.fill('\0');
    t.Description.Set(Utf8ToCp1252(utf8).value());
}

// Replaces the first occurrence only. A missing pattern fails the test and returns the text
// unchanged, so a changed item format cannot turn a test into one that checks nothing.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        s.replace(at, from.size(), to);
    }
    return s;
}

TEST(SyncEngine, FirstSyncPairsEqualItemsAndDoublesNothing) {
    MemoryStore store;
    store.Put("oma.ics", *EventToItem(Event("Oma", 3, 5), "oma"));
    store.Put("other.ics", *EventToItem(Event("Nur am Server", 9, 9), "other"));
    // Long past: the import leaves it out, the calendar still holds it.
    store.Put("past.ics", *EventToItem(Event("Vorbei", 1, 2, "2025"), "past"));
    Machine a;
    a.Add(Event("Oma", 3, 5));
    a.Add(Event("Nur hier", 1, 2));
    a.Add(Event("Vorbei", 1, 2, "2025"));
    const SyncReport r = a.Sync(store);
    // "Oma" and "Vorbei" pair with their items. Only "Nur am Server" comes here and only "Nur
    // hier" goes there, so three on each side become four.
    EXPECT_EQ(r.AddedHere.size(), 1u);
    EXPECT_EQ(r.AddedThere.size(), 1u);
    EXPECT_EQ(a.Doc.Events.Count(), 4);
    EXPECT_EQ(store.Items.size(), 4u);
    // The import gives no event for the past item, so the local one has to go before the two sides
    // can be equal. Its removal also sets up the purge checked below.
    a.Doc.Events.Detach(a.Find("Vorbei"));
    EXPECT_EQ(a.Keys(), ServerKeys(store));
    // The paired item keeps its UID and href.
    EXPECT_TRUE(store.Items.contains("oma.ics"));
    // The start's purge took the past event: it only loses its mapping.
    const int writes = store.Writes;
    EXPECT_FALSE(a.Sync(store).CalendarChanged);
    EXPECT_EQ(store.Writes, writes);
    EXPECT_TRUE(store.Items.contains("past.ics"));
}

TEST(SyncEngine, TwoMachinesCarryEditsMovesLeadDaysAndDeletions) {
    MemoryStore store;
    Machine a, b;
    a.Add(Event("Oma", 3, 5));
    a.Add(Event("Zahnarzt", 10, 2, "2027"));
    // Two events alike in every field. They must become two items and stay two events on the other
    // machine, although nothing in their content tells them apart.
    a.Add(Event("Twin", 1, 1));
    a.Add(Event("Twin", 1, 1));
    a.Sync(store);
    b.Sync(store);
    ASSERT_EQ(b.Keys(), a.Keys());

    // The same date with another text, the same text on another date.
    a.Edit("Oma", [](TTermin& t) {
        t.LeadDaysText.Set("7");
        SetText(t, "Oma Erna");
    });
    // Index 20 is the 21st. Here the text stays and the date moves, while "Oma" kept its date and
    // changed its text, so each edit leaves one of the two to recognise the event by.
    a.Edit("Zahnarzt", [](TTermin& t) { t.DayIndex = 20; });
    // The other machine deletes one twin before it has heard of the edits, so its next sync has
    // work in both directions.
    b.Doc.Events.Detach(b.Find("Twin"));
    const SyncReport ra = a.Sync(store);
    EXPECT_EQ(ra.ChangedThere.size(), 2u);
    EXPECT_TRUE(ra.AddedThere.empty()) << "an edit is no new item";
    const SyncReport rb = b.Sync(store);
    // The two edits arrive here and the deleted twin goes from the server, in the same run.
    EXPECT_EQ(rb.ChangedHere.size(), 2u);
    EXPECT_EQ(rb.DeletedThere.size(), 1u);
    // The first machine synced before the deletion reached the server, so it needs a second run to
    // lose its twin. Four events less one leaves three.
    a.Sync(store);
    EXPECT_EQ(a.Keys(), b.Keys());
    EXPECT_EQ(a.Doc.Events.Count(), 3);
    EXPECT_EQ(store.Items.size(), 3u);

    // Nothing more to do on either side: nothing written.
    const int writes = store.Writes;
    EXPECT_FALSE(a.Sync(store).CalendarChanged);
    EXPECT_FALSE(b.Sync(store).CalendarChanged);
    EXPECT_EQ(store.Writes, writes);
}

TEST(SyncEngine, ServerDeletionOfAnEventChangedHereUploadsItAgain) {
    MemoryStore store;
    Machine a;
    a.Add(Event("Oma", 3, 5));
    a.Sync(store);
    // Empties the server without going through Remove. The next full listing simply lacks the
    // item, which is how the engine learns of the deletion.
    store.Items.clear();
    a.Edit("Oma", [](TTermin& t) { t.LeadDaysText.Set("2"); });
    const SyncReport r = a.Sync(store);
    // The local edit outweighs the deletion: the event stays, goes up again, and the user gets a
    // note about it.
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_NE(r.Notes[0].find("uploaded again"), std::string::npos);
    EXPECT_EQ(store.Items.size(), 1u);
    EXPECT_EQ(a.Keys(), ServerKeys(store));

    // Unchanged here: the deletion wins, and stays.
    store.Items.clear();
    a.Sync(store);
    EXPECT_EQ(a.Doc.Events.Count(), 0);
    a.Sync(store);
    EXPECT_TRUE(store.Items.empty());
}

TEST(SyncEngine, DeletedHereButChangedOnTheServerIsRestored) {
    MemoryStore store;
    Machine a;
    a.Add(Event("Oma", 3, 5));
    a.Sync(store);
    const std::string href = store.HrefOf("Oma");
    // Put gives the item a new etag, so the next listing shows it as changed, while the local
    // event goes away. Both sides have now moved since the last sync.
    store.Put(href, Replace(store.Items[href].second, "SUMMARY:Oma", "SUMMARY:Oma Erna"));
    a.Doc.Events.Detach(a.Find("Oma"));
    const SyncReport r = a.Sync(store);
    // The server's newer version outweighs the local deletion. The event comes back with its new
    // text, and one note tells of it.
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_NE(a.Find("Oma Erna"), nullptr);
    EXPECT_EQ(store.Items.size(), 1u);
}

TEST(SyncEngine, BothChangedTheServerWinsAndTheLocalVersionIsLogged) {
    MemoryStore store;
    Machine a;
    a.Add(Event("Oma", 3, 5));
    a.Sync(store);
    const std::string href = store.HrefOf("Oma");
    store.Put(href, Replace(store.Items[href].second, "SUMMARY:Oma", "SUMMARY:Oma Erna"));
    a.Edit("Oma", [](TTermin& t) { t.LeadDaysText.Set("9"); });
    const SyncReport r = a.Sync(store);
    // The local lead days are overwritten by the server's version, so the report and the conflict
    // log are where the 9 can still be found. The single event shows that the losing version was
    // not kept as a second one.
    ASSERT_EQ(r.Conflicts.size(), 1u);
    EXPECT_NE(r.Conflicts[0].find("9 lead days"), std::string::npos) << r.Conflicts[0];
    EXPECT_NE(r.ConflictLog.find("9 lead days"), std::string::npos);
    EXPECT_NE(a.Find("Oma Erna"), nullptr);
    EXPECT_EQ(a.Doc.Events.Count(), 1);
}

TEST(SyncEngine, FailedPreconditionFetchesAgainAndDecidesAgain) {
    struct Case {
        const char* Name;
        bool DeleteHere;         // else: the lead days change here
        // Separates a change to a field that the calendar stores from one that it does not. Only
        // the first kind can contradict a local edit.
        bool ServerOnlyDetails;  // the other client changes only what Novek does not hold
        int ExpectEvents;
        std::size_t ExpectConflicts;
    };
    const Case cases[] = {
        {"edit meets an edit of the text", false, false, 1, 1},
        {"edit meets a change Novek does not hold", false, true, 1, 0},
        {"deletion meets an edit of the text", true, false, 1, 0},
        {"deletion meets a change Novek does not hold", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryStore store;
        Machine a;
        a.Add(Event("Oma", 3, 5));
        a.Sync(store);
        const std::string href = store.HrefOf("Oma");
        if (c.DeleteHere) {
            a.Doc.Events.Detach(a.Find("Oma"));
        } else {
            a.Edit("Oma", [](TTermin& t) { t.LeadDaysText.Set("4"); });
        }
        // Runs inside the engine's write, after it has listed and decided. The item was created as
        // "v1" and the Put makes it "v2", so a write that still names "v1" is refused and the
        // engine has to look again.
        store.BeforeWrite = [&](const std::string&) {
            const std::string& text = store.Items[href].second;
            store.Put(href, c.ServerOnlyDetails
                                ? Replace(text, "SUMMARY:Oma", "DESCRIPTION:x\r\nSUMMARY:Oma")
                                : Replace(text, "SUMMARY:Oma", "SUMMARY:Oma Erna"));
        };
        const SyncReport r = a.Sync(store);
        EXPECT_EQ(a.Doc.Events.Count(), c.ExpectEvents);
        // Only an edit that meets another edit of the text is a conflict. A deletion that meets
        // such an edit restores the event without one.
        EXPECT_EQ(r.Conflicts.size(), c.ExpectConflicts);
        // The item goes only where the other client's change was one the calendar does not hold.
        // The deletion is then repeated with the new etag.
        EXPECT_EQ(store.Items.size(), c.ExpectEvents == 0 ? 0u : 1u);
        if (c.ServerOnlyDetails && !c.DeleteHere) {
            // The edit went over the other client's text, keeping its part.
            EXPECT_NE(store.Items[href].second.find("DESCRIPTION:x"), std::string::npos);
            EXPECT_EQ(LeadOf(store.Items[href].second), 4);
        }
        EXPECT_EQ(a.Keys(), ServerKeys(store));
    }
}

TEST(SyncEngine, ThePurgeOnlyForgetsTheMapping) {
    MemoryStore store;
    Machine a;
    // From 2 March to 15 June is 105 days, well past the limit, while the event on 2 July is still
    // to come.
    a.Add(Event("Konzert", 2, 3, "2026"));  // more than 31 days before 15.06.2026
    a.Add(Event("Bald", 2, 7, "2026"));
    a.Sync(store);
    ASSERT_EQ(store.Items.size(), 2u);
    a.Doc.Events.Detach(a.Find("Konzert"));  // as the start's purge does
    const SyncReport r = a.Sync(store);
    EXPECT_TRUE(r.DeletedThere.empty());
    // The event is missing from the calendar just as a deleted one would be, but its date is past,
    // so the item stays on the server and only the record is dropped.
    EXPECT_EQ(store.Items.size(), 2u);
    EXPECT_EQ(a.Doc.Events.Count(), 1);
    a.Sync(store);
    EXPECT_EQ(a.Doc.Events.Count(), 1) << "the expired item is not imported again";
    // A deletion of an event still to come is a deletion.
    a.Doc.Events.Detach(a.Find("Bald"));
    EXPECT_EQ(a.Sync(store).DeletedThere.size(), 1u);
}

TEST(SyncEngine, ItemsNovekCannotHoldStayOnTheServerUntouched) {
    MemoryStore store;
    // A weekly rule, which is not among the repeats the calendar can hold.
    const std::string weekly =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:w\r\n"
        "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260105\r\nRRULE:FREQ=WEEKLY\r\n"
        "SUMMARY:Sport\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // A yearly event with one year moved to another day. The yearly rule alone could be held, but
    // taking only that would lose the moved year, so the whole item has to stay out.
    const std::string exceptions =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:x\r\n"
        "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20000105\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:Jahrestag\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:x\r\n"
        "RECURRENCE-ID;VALUE=DATE:20270105\r\nDTSTAMP:20260101T000000Z\r\n"
        "DTSTART;VALUE=DATE:20270106\r\nSUMMARY:Jahrestag\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::string todo =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VTODO\r\nUID:t\r\n"
        "DTSTAMP:20260101T000000Z\r\nSUMMARY:Brot\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    store.Put("w.ics", weekly);
    store.Put("x.ics", exceptions);
    store.Put("t.ics", todo);
    Machine a;
    const SyncReport r = a.Sync(store);
    // Each of the three is reported as held by the server only. The second sync below must not
    // mistake their absence from the calendar for deletions.
    EXPECT_EQ(r.ServerOnly.size(), 3u);
    EXPECT_EQ(a.Doc.Events.Count(), 0) << "nothing imported half";
    a.Sync(store);
    EXPECT_EQ(store.Writes, 0);
    EXPECT_EQ(store.Items["w.ics"].second, weekly);
    EXPECT_EQ(store.Items["x.ics"].second, exceptions);
}

TEST(SyncEngine, TheCodePageFormOfTheServersTextCountsAsUnchanged) {
    MemoryStore store;
    const std::string cyr =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:c\r\n"
        "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20000918\r\nRRULE:FREQ=YEARLY\r\n"
        "SUMMARY:День рождения\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    store.Put("c.ics", cyr);
    Machine a;
    a.Sync(store);
    ASSERT_EQ(a.Doc.Events.Count(), 1);
    a.Sync(store);
    EXPECT_EQ(store.Writes, 0);
    // The code page has no Cyrillic letters, so each came in as a question mark: four, a space,
    // then eight. This stored form is what the event is found by.
    a.Edit("???? ????????", [](TTermin& t) { t.LeadDaysText.Set("3"); });
    a.Sync(store);
    // Only the lead days changed here. Comparing the stored form with the code page form of the
    // server's text shows the summary as unedited, so the original letters stay.
    EXPECT_NE(store.Items["c.ics"].second.find("SUMMARY:День рождения"), std::string::npos);
    EXPECT_EQ(LeadOf(store.Items["c.ics"].second), 3);
}

TEST(SyncEngine, ASyncThatFailsHalfWayConvergesNextTime) {
    // Whatever the store took before it failed, the next sync from the old
    // calendar and state (which the caller did not save) doubles and loses
    // nothing.
    for (int failAt = 0; failAt < 6; ++failAt) {
        SCOPED_TRACE(failAt);
        MemoryStore store;
        Machine a;
        a.Add(Event("Eins", 1, 1));
        a.Add(Event("Zwei", 2, 2));
        a.Add(Event("Drei", 3, 3));
        a.Add(Event("Vier", 4, 4));
        a.Sync(store);
        a.Edit("Eins", [](TTermin& t) { t.LeadDaysText.Set("5"); });
        a.Doc.Events.Detach(a.Find("Zwei"));
        a.Add(Event("Neu", 5, 5));
        a.Add(Event("Neu 2", 6, 6));
        store.Put("srv.ics", *EventToItem(Event("Vom Server", 7, 7), "srv"));
        // The calendar and state as they were on disk before the sync. Events are copied one by
        // one, so what the failing run does to the first machine cannot reach them.
        Machine saved;
        saved.State = a.State;
        a.Doc.Events.ForEach([&](const TTermin& t) { saved.Add(t); });

        store.FailAfterWrites = store.Writes + failAt;
        a.Sync(store, failAt >= 4);
        store.FailAfterWrites = -1;
        // After a failure the next run starts from the unsaved-over copy, and after a success from
        // the synced machine. Both must end in the same place.
        Machine& next = failAt >= 4 ? a : saved;
        next.Sync(store);
        EXPECT_EQ(next.Keys(), ServerKeys(store));
        // Four events, less "Zwei", plus the two new ones and the one from the server make six.
        EXPECT_EQ(next.Doc.Events.Count(), 6);
        EXPECT_EQ(next.Find("Zwei"), nullptr);
        const int writes = store.Writes;
        next.Sync(store);
        EXPECT_EQ(store.Writes, writes);
    }
}

TEST(SyncEngine, TheCarefulMatchTakesTheLikelierOfTwoEventsOnADate) {
    // Edited outside novek, so no journal: "Augenarzt" deleted here and
    // changed on the server, "Tante Erna" renamed here. Paired the wrong way,
    // the rename would lose to the server's change as a conflict. Either
    // event may come first.
    for (const bool eyesFirst : {false, true}) {
        SCOPED_TRACE(eyesFirst);
        MemoryStore store;
        Machine a;
        // Both events fall on the same date, so the date alone cannot decide which one a changed
        // event came from. Swapping the order of insertion shows that the result does not hang on
        // which comes first.
        a.Add(Event(eyesFirst ? "Augenarzt" : "Tante Erna", 4, 4, "2027"));
        a.Add(Event(eyesFirst ? "Tante Erna" : "Augenarzt", 4, 4, "2027"));
        a.Sync(store);
        const std::string eyes = store.HrefOf("Augenarzt");
        store.Put(eyes, Replace(store.Items[eyes].second, "SUMMARY:Augenarzt",
                                "SUMMARY:Augenarzt Dr. B"));
        a.Doc.Events.Detach(a.Find("Augenarzt"));
        a.Edit("Tante Erna", [](TTermin& t) { SetText(t, "Tante Erna (80)"); });
        const SyncReport r = a.Sync(store);
        // The text after << is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(r.Conflicts.empty()) << r.Conflicts.front();
        EXPECT_NE(a.Find("Tante Erna (80)"), nullptr);
        // Two events at the end mean that the rename was matched to its own item and the deleted
        // event came back with the server's text.
        EXPECT_NE(a.Find("Augenarzt Dr. B"), nullptr) << "deleted here, changed there: restored";
        EXPECT_EQ(a.Keys(), ServerKeys(store));
    }
}

TEST(SyncEngine, KilledSyncsLeaveNotesThatTheNextOneFindsItsWritesBy) {
    // Two syncs killed in a row, with an edit between them: the first after
    // its write reached the server, the second after it noted its write and
    // before the write. Neither saved its state. The note the server
    // matches is the one of the write that happened, not the last one.
    MemoryStore store;
    Machine a;
    a.Add(Event("Eins", 1, 1));
    a.Add(Event("Zwei", 1, 1));
    a.Sync(store);
    std::vector<SyncRecord> intents;
    // Plays a sync that dies: the store fails after the given number of writes, then the old state
    // is put back as if it had never been saved. The collected intents are kept, since they are
    // what outlives the kill.
    const auto killedSync = [&](int writesBeforeTheKill) {
        const SyncState saved = a.State;
        SyncOptions options;
        options.YearlyWord = "jedes";
        options.Today = kToday;
        // A copy, so the notes added during this run join the list only for the next one.
        options.Intents = intents;
        options.NoteIntent = [&](const SyncRecord& planned) { intents.push_back(planned); };
        store.FailAfterWrites = store.Writes + writesBeforeTheKill;
        SyncReport report;
        std::string error;
        Reconcile(a.Doc, a.State, store, options, report, error);
        store.FailAfterWrites = -1;
        a.State = saved;
    };
    a.Edit("Eins", [](TTermin& t) { SetText(t, "Eins x"); });
    // The write goes through, so the server holds "Eins x" while the restored state still says
    // "Eins".
    killedSync(1);
    ASSERT_FALSE(store.HrefOf("Eins x").empty());
    a.Edit("Eins x", [](TTermin& t) { SetText(t, "Eins xx"); });
    // No write is let through, but the plan for "Eins xx" was noted before the attempt. The list
    // now has two notes, and the server matches the older one.
    killedSync(0);
    ASSERT_EQ(intents.size(), 2u);

    SyncOptions options;
    options.YearlyWord = "jedes";
    options.Today = kToday;
    options.Intents = intents;
    SyncReport report;
    std::string error;
    ASSERT_TRUE(Reconcile(a.Doc, a.State, store, options, report, error)) << error;
    // Judged by the state alone, "Eins x" on the server would look like a foreign change against a
    // local edit. The note shows it to be this machine's own write, so there is nothing to argue
    // about.
    EXPECT_TRUE(report.Conflicts.empty()) << report.Conflicts.front();
    EXPECT_NE(a.Find("Eins xx"), nullptr);
    EXPECT_EQ(a.Keys(), ServerKeys(store));
    EXPECT_EQ(store.Items.size(), 2u);
}

TEST(SyncEngine, WhatASyncPutInAndNeverSavedComesAgainAfterAToken) {
    // The sync wrote its state and was killed before the calendar was
    // saved. The server's item that it brought in is not in the calendar;
    // the next listing, from the state's token, no longer names the item.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "an item changed on the server" : "a new item");
        MemoryStore store;
        // Needed here: with full listings the item would be named every time, and the loss could
        // not arise.
        store.Tokens = true;
        Machine a;
        a.Add(Event("Oma", 3, 5));
        a.Sync(store);
        if (changed) {
            const std::string href = store.HrefOf("Oma");
            store.Put(href, Replace(store.Items[href].second, "SUMMARY:Oma", "SUMMARY:Oma Erna"));
        } else {
            store.Put("srv.ics", *EventToItem(Event("Vom Server", 7, 7), "srv"));
        }
        // Copies by value, to bring the calendar back to what it was before the sync. The state is
        // left as the sync wrote it.
        std::vector<TTermin> saved;
        a.Doc.Events.ForEach([&](const TTermin& t) { saved.push_back(t); });
        SyncOptions options;
        options.YearlyWord = "jedes";
        options.Today = kToday;
        SyncReport report;
        std::string error;
        // Called directly so that SettleSyncState is not run: the state still knows that the
        // calendar was never saved.
        ASSERT_TRUE(Reconcile(a.Doc, a.State, store, options, report, error)) << error;
        ASSERT_TRUE(report.CalendarChanged);
        a.Doc.Events.FreeAll();
        for (const TTermin& t : saved) {
            a.Add(t);
        }

        // In both cases the server's item was written at version 2 and the state's token is "2",
        // so this listing is empty. The event has to come back from what the state itself kept.
        a.Sync(store);
        EXPECT_NE(a.Find(changed ? "Oma Erna" : "Vom Server"), nullptr);
        EXPECT_EQ(a.Keys(), ServerKeys(store));
        const int writes = store.Writes;
        // Once it has been restored and settled, a further sync finds nothing to do.
        EXPECT_FALSE(a.Sync(store).CalendarChanged);
        EXPECT_EQ(store.Writes, writes);
    }
}

TEST(SyncEngine, TheJournalKnowsAnEditThatChangedEverything) {
    // Text and date both changed: no careful match can tell it from a
    // deletion and a new event; the journal of novek's edits can.
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "with the journal" : "without");
        MemoryStore store;
        Machine a;
        a.Add(Event("Zahnarzt", 10, 2, "2027"));
        a.Sync(store);
        const std::string href = store.HrefOf("Zahnarzt");
        // A copy, as the event itself is about to change and the journal needs both its sides.
        const TTermin before = *a.Find("Zahnarzt");
        a.Edit("Zahnarzt", [](TTermin& t) {
            SetText(t, "Kieferorthopäde");
            // Indices 19 and 2 mean 20 March, against 10 February before, so neither text nor date
            // links the two.
            t.DayIndex = 19;
            t.MonthIndex = 2;
        });
        const TTermin middle = *a.Find("Kieferorthopäde");
        a.Edit("Kieferorthopäde", [](TTermin& t) { t.LeadDaysText.Set("2"); });
        SyncOptions options;
        options.YearlyWord = "jedes";
        options.Today = kToday;
        if (journal) {
            // Two lines that chain: the first ends with the event the second begins with.
            // Following both leads from the event that was last synced to the one in the calendar
            // now.
            const std::string text = JournalLine(before, middle) +
                                     JournalLine(middle, *a.Find("Kieferorthopäde")) +
                                     "edit 5a61";  // a line cut short by a kill
            options.Edits = ParseEditJournal(text);
            ASSERT_EQ(options.Edits.size(), 2u);
        }
        SyncReport report;
        std::string error;
        ASSERT_TRUE(Reconcile(a.Doc, a.State, store, options, report, error)) << error;
        // With the journal one item is changed in place. Without it the same edit is a deletion
        // and a new item, so the count stays at one but the old href is gone.
        EXPECT_EQ(report.ChangedThere.size(), journal ? 1u : 0u);
        EXPECT_EQ(report.AddedThere.size(), journal ? 0u : 1u);
        EXPECT_EQ(store.Items.size(), 1u);
        EXPECT_EQ(store.Items.contains(href), journal) << "the same item, edited";
        EXPECT_EQ(a.Keys(), ServerKeys(store));
    }
}

TEST(EditJournal, NotesEditsOnlyOfACalendarThatSyncs) {
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("novek-journal-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied before setenv, which may make the pointer from getenv invalid.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    const std::string calendar = "/home/u/novek.kal";
    EditJournal journal([&] { return calendar; });
    const TTermin a = Event("Oma", 3, 5);
    const TTermin b = Event("Oma Erna", 4, 5, "jedes", "3");
    journal.EventChanged(a, b);
    // The journal does not make the folder itself. Its absence is taken to mean that nothing
    // syncs, and the edit goes unrecorded.
    EXPECT_FALSE(fs::exists(EditJournalPath(calendar))) << "no sync folder, no journal";
    fs::create_directories(dir / "novek");
    journal.EventChanged(a, b);
    // The reverse edit is added after the first and does not replace it, and the parser below
    // gives the two back in the order they were made.
    journal.EventChanged(b, a);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(EditJournalPath(calendar), 1 << 20, text).Ok());
    const auto edits = ParseEditJournal(text);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(KeyOfEvent(edits[0].Before), KeyOfEvent(a));
    EXPECT_EQ(KeyOfEvent(edits[0].After), KeyOfEvent(b));
    EXPECT_EQ(KeyOfEvent(edits[1].After), KeyOfEvent(a));
    // A search from position 0 backwards can only match at the start, so this asks whether the
    // journal's path begins with the state's path less its last six characters.
    EXPECT_EQ(EditJournalPath(calendar).rfind(
                  SyncStatePath(calendar).substr(0, SyncStatePath(calendar).size() - 6), 0),
              0u)
        << "beside the state";
    // A variable that was not set is removed again and not left as an empty one, so that later
    // tests see the environment as it was.
    if (old != nullptr) {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
    fs::remove_all(dir);
}

TEST(SyncState, RoundTripsAnyBytesAndRefusesDamage) {
    SyncState s;
    s.Calendar = "/home/u/novek.kal";
    s.Target = "https://example.org/cal/";
    // A line break and a space inside a value would break a format that split its fields on them.
    s.Token = "tok\n 12";
    SyncRecord r;
    r.Href = "/cal/a b.ics";
    r.Etag = "\"1\"";
    r.Uid = "u1";
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The "12 x" after a line break looks like the start of another field and must still be read
    // as content.
    r.ServerText = std::string("BEGIN:VCALENDAR\r\n\0\n12 x\n", 24);
    // 1999 had no 29 February. The state has to carry the event as entered and not correct it.
    r.Event = Event("Oma ä", 29, 2, "1999", "7");
    s.Items.push_back(r);
    SyncRecord only = r;
    // A record with a reason in place of an event, as kept for items that the calendar cannot
    // hold.
    only.Event.reset();
    only.ServerOnlyWhy = "weekly";
    s.Items.push_back(only);
    const std::string bytes = SerializeSyncState(s);
    SyncState back;
    std::string error;
    ASSERT_TRUE(ParseSyncState(bytes, back, error)) << error;
    // Writing the parsed state again must give the same bytes, which also covers fields that are
    // not compared one by one.
    EXPECT_EQ(SerializeSyncState(back), bytes);
    ASSERT_EQ(back.Items.size(), 2u);
    EXPECT_EQ(back.Items[0].ServerText, r.ServerText);
    EXPECT_EQ(KeyOfEvent(*back.Items[0].Event), KeyOfEvent(*r.Event));
    EXPECT_FALSE(back.Items[1].Event);
    // Cuts near the start, in the middle and one byte before the end. Even the last must be
    // refused, or a file written in part would pass as a whole state.
    for (std::size_t cut : {std::size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(ParseSyncState(bytes.substr(0, cut), back, error)) << cut;
    }
}

TEST(SyncItems, FileNamesFromUidsStayInTheFolder) {
    // Climbing out of the folder, a separator, a hidden name, no name at all, a line break, a
    // letter outside ASCII and an absolute path. The UID comes from the server, so each must still
    // give a usable file name.
    for (const char* uid : {"../../etc/passwd", "a/b", ".hidden", "", "x\ny", "ä", "/abs"}) {
        const std::string name = ItemFileName(uid);
        EXPECT_TRUE(IsItemFileName(name)) << uid << " -> " << name;
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
    }
    EXPECT_EQ(ItemFileName("novek-0af3@host"), "novek-0af3@host.ics");
    // If the slash were just replaced by an underscore, two different items would share one file
    // and one would overwrite the other.
    EXPECT_NE(ItemFileName("a/b"), ItemFileName("a_b"));
}

TEST(SyncItems, AMergedEditKeepsWhatNovekDoesNotHold) {
    const std::string timed =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
        "BEGIN:VEVENT\r\nUID:m\r\nDTSTAMP:20260101T000000Z\r\nSEQUENCE:2\r\n"
        "DTSTART:20270310T140000Z\r\nDTEND:20270310T153000Z\r\nSUMMARY:Treffen\r\n"
        "DESCRIPTION:Raum 4\r\nATTENDEE:mailto:b@example.org\r\nCATEGORIES:WORK,HOLIDAY\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // The item's times are in UTC, and the day they fall on depends on the zone. Fixing it makes
    // the result the same on each machine, and it stays set for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    const ItemAsEvent before = ItemToEvent(timed, "jedes", kToday);
    ASSERT_TRUE(before.Event) << before.Why;
    TTermin after = *before.Event;
    // Index 11 is the 12th, where the item was on the 10th. Start and end must both move and keep
    // their times of day.
    after.DayIndex = 11;  // moved two days on
    after.Holiday = 0;
    // Adds an alarm for three days ahead beside the existing one of ten minutes, which belongs to
    // the other client and has to stay.
    after.LeadDaysText.Set("3");
    const auto merged = MergeEdit(timed, *before.Event, after);
    ASSERT_TRUE(merged);
    // The sequence goes from 2 to 3 because the event changed. Of the two categories only the one
    // for the holiday may go.
    for (const char* kept :
         {"DESCRIPTION:Raum 4", "ATTENDEE:mailto:b@example.org", "DTSTART:20270312T140000Z",
          "DTEND:20270312T153000Z", "CATEGORIES:WORK", "TRIGGER:-PT10M", "SEQUENCE:3", "UID:m"}) {
        EXPECT_NE(merged->find(kept), std::string::npos) << kept << "\n" << *merged;
    }
    EXPECT_EQ(merged->find("HOLIDAY"), std::string::npos);
    EXPECT_EQ(LeadOf(*merged), 3);
    const ItemAsEvent again = ItemToEvent(*merged, "jedes", kToday);
    ASSERT_TRUE(again.Event);
    // Reading the merged text back must give exactly the edited event. Otherwise the next sync
    // would see a difference and write again.
    EXPECT_EQ(KeyOfEvent(*again.Event), KeyOfEvent(after));
}

TEST(VdirStore, WritesOnlyWhereTheVersionIsAsExpected) {
    const fs::path dir = fs::temp_directory_path() / ("novek-vdir-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    VdirStore store(dir.string());
    const WriteResult created = store.Create("a.ics", "one");
    ASSERT_EQ(created.Status, WriteStatus::Ok);
    // Creating never overwrites: a second item under the same name is refused, even though the
    // caller knows no etag to compare.
    EXPECT_EQ(store.Create("a.ics", "two").Status, WriteStatus::PreconditionFailed);
    EXPECT_EQ(store.Update("a.ics", "stale", "two").Status, WriteStatus::PreconditionFailed);
    const WriteResult updated = store.Update("a.ics", created.Etag, "three");
    ASSERT_EQ(updated.Status, WriteStatus::Ok);
    EXPECT_NE(updated.Etag, created.Etag);
    // The etag from the creation went out of date with the update, so it no longer permits a
    // removal.
    EXPECT_EQ(store.Remove("a.ics", created.Etag).Status, WriteStatus::PreconditionFailed);
    // A name that leads out of the folder is an outright failure. A refused precondition would
    // invite the caller to fetch and try again.
    EXPECT_EQ(store.Create("../escape.ics", "x").Status, WriteStatus::Failed);
    Listing listing;
    std::string error;
    ASSERT_TRUE(store.List("", listing, error));
    ASSERT_EQ(listing.Items.size(), 1u);
    // The listing must show the same etag as the update returned, or a sync would take its own
    // write for a foreign change.
    EXPECT_EQ(listing.Items[0].Etag, updated.Etag);
    EXPECT_EQ(store.Remove("a.ics", updated.Etag).Status, WriteStatus::Ok);
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.ics"));
    fs::remove_all(dir);
}

TEST(CalDavCredentials, CommandLinesSplitWithoutAShell) {
    struct Case {
        const char* Line;
        std::vector<std::string> Words;
    };
    // Quotes and backslashes group words, and an empty pair of quotes still makes a word. The
    // dollar sign, backticks and semicolon are passed on as plain text, so nothing is expanded or
    // started by them.
    const Case cases[] = {
        {"pass show dav/radicale", {"pass", "show", "dav/radicale"}},
        {"secret-tool lookup service 'my cal'", {"secret-tool", "lookup", "service", "my cal"}},
        {"echo \"a \\\"b\\\"\" $HOME `x` ;ls", {"echo", "a \"b\"", "$HOME", "`x`", ";ls"}},
        {"a\\ b  ''", {"a b", ""}},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that did not set it would be
        // noticed. The last check below does the same the other way round.
        bool ok = false;
        EXPECT_EQ(SplitCommandLine(c.Line, ok), c.Words) << c.Line;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // A quote that is not closed makes the line invalid; it is not closed silently at the end.
    SplitCommandLine("echo 'open", ok);
    EXPECT_FALSE(ok);
}

TEST(CalDavCredentials, NetrcEntriesByHostAndLogin) {
    // One host has two logins, one of them spread over several lines with a space in its quoted
    // password. The default entry stands last and fits any host.
    const std::string netrc =
        "machine other.org login x password nope\n"
        "machine dav.example.org\n  login alice\n  password \"s3 cret\"\n"
        "machine dav.example.org login bob password b0b\n"
        "default login anon password any\n";
    struct Case {
        const char* Host;
        const char* User;
        const char* ExpectUser;
        const char* ExpectPassword;
    };
    // Without a user the first entry for the host is taken and supplies the login too. With "bob"
    // the entry before his is passed over. An unknown host falls through to the default.
    const Case cases[] = {
        {"dav.example.org", "", "alice", "s3 cret"},
        {"dav.example.org", "bob", "bob", "b0b"},
        {"unknown.org", "", "anon", "any"},
    };
    for (const Case& c : cases) {
        // Both a condition and a result: a name that is given restricts the search, and an empty
        // one is filled in from the entry found.
        std::string user = c.User;
        std::string password;
        EXPECT_TRUE(PasswordFromNetrc(netrc, c.Host, user, password)) << c.Host;
        EXPECT_EQ(user, c.ExpectUser);
        EXPECT_EQ(password, c.ExpectPassword);
    }
}

}  // namespace
}  // namespace novek
