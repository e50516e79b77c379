// The journal of edits that the sync reads: each change of an event as the
// application applies it, before and after, appended to a small file beside
// the calendar's sync state. With it the next sync knows an edited event as
// the item it was, however much of it changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/calendar_observer.hpp"
#include "model/termin.hpp"

namespace novek {

// The start of the names of the files that belong to the calendar
// `absolutePath` in $XDG_STATE_HOME/novek ("…/sync-NAME-DIGEST"); empty
// when there is no home folder.
std::string CalendarStateBase(const std::string& absolutePath);
inline std::string EditJournalPath(const std::string& absolutePath) {
    const std::string base = CalendarStateBase(absolutePath);
    return base.empty() ? base : base + ".journal";
}

struct JournalEdit {
    TTermin Before{0};
    TTermin After{0};
};

std::string JournalLine(const TTermin& before, const TTermin& after);
// The edits of a journal, in order; a line cut short (a program killed
// while it wrote) is passed over.
std::vector<JournalEdit> ParseEditJournal(std::string_view text);

// Appends each edit of the calendar at `absolutePath` to its journal, once
// that calendar has been synced (its folder of sync files exists): nothing
// is written for a calendar that never syncs.
class EditJournal : public CalendarObserver {
public:
    // `calendar` gives the absolute path of the calendar open at the time.
    explicit EditJournal(std::function<std::string()> calendar) : calendar_(std::move(calendar)) {}
    void EventChanged(const TTermin& before, const TTermin& after) override;

private:
    std::function<std::string()> calendar_;
};

}  // namespace novek
