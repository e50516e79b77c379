// A vdir: a folder with one .ics file per item, as khal, todoman and
// vdirsyncer keep a calendar. An item's version is its file's modification
// time, size and inode, so any rewrite shows.
#pragma once

#include "ical/sync/sync_store.hpp"

namespace novek {

class VdirStore : public SyncStore {
public:
    explicit VdirStore(std::string folder);

    std::string Target() const override { return folder_; }
    bool List(const std::string& token, Listing& out, std::string& error) override;
    bool Fetch(const std::vector<std::string>& hrefs, std::vector<FetchedItem>& out,
               std::string& error) override;
    WriteResult Create(const std::string& name, const std::string& text) override;
    WriteResult Update(const std::string& href, const std::string& etag,
                       const std::string& text) override;
    WriteResult Remove(const std::string& href, const std::string& etag) override;

private:
    std::string folder_;
};

// Whether `name` is a plain file name of an item in a folder: no slash, not
// "." or "..", no hidden file.
bool IsItemFileName(const std::string& name);

}  // namespace novek
