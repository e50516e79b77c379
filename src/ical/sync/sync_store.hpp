// The two places a calendar syncs with, behind one small interface: a
// CalDAV collection and a local vdir (a folder of one .ics per item).
#pragma once

#include <string>
#include <vector>

namespace novek {

// One item as a listing names it: where it is and its version.
struct RemoteItem {
    std::string Href;
    std::string Etag;
};

struct Listing {
    // True when Items is every item of the collection; false when it is only
    // what changed since the token passed to List (then Removed holds the
    // hrefs that went away).
    bool Full = true;
    std::vector<RemoteItem> Items;
    std::vector<std::string> Removed;
    std::string Token;  // to pass to the next List; empty when the store has none
};

struct FetchedItem {
    std::string Href;
    std::string Etag;
    std::string Text;  // the iCalendar object, UTF-8
};

enum class WriteStatus {
    Ok,
    PreconditionFailed,  // the item is not in the state that the write expected
    Failed,
};

struct WriteResult {
    WriteStatus Status = WriteStatus::Failed;
    std::string Href;   // of a created item
    std::string Etag;   // the new version; empty when the store did not say
    std::string Error;  // when Failed
};

class SyncStore {
public:
    virtual ~SyncStore() = default;

    // The URL or folder, for messages and for the sync state.
    virtual std::string Target() const = 0;

    // The collection's items. `token` is what the previous listing returned;
    // a store may then list only what changed since. False with `error` when
    // the collection cannot be read.
    virtual bool List(const std::string& token, Listing& out, std::string& error) = 0;

    // The texts of the items named, in any order; items that have gone are
    // left out. False with `error` when they cannot be read.
    virtual bool Fetch(const std::vector<std::string>& hrefs, std::vector<FetchedItem>& out,
                       std::string& error) = 0;

    // The href that Create gives the item `name`.
    virtual std::string ItemHref(const std::string& name) const { return name; }
    // Creates the item `name` (a plain file name) only when it does not exist.
    virtual WriteResult Create(const std::string& name, const std::string& text) = 0;
    // Replaces the item only when its version is still `etag`.
    virtual WriteResult Update(const std::string& href, const std::string& etag,
                               const std::string& text) = 0;
    // Removes the item only when its version is still `etag`.
    virtual WriteResult Remove(const std::string& href, const std::string& etag) = 0;
};

}  // namespace novek
