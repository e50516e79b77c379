// The line of one event in the event list: date, two-digit year of a one-time
// event, duration and description, separated by two tabs.
#pragma once

#include <string>

#include "model/collections.hpp"
#include "model/termin.hpp"
#include "text/line_block.hpp"

namespace novek {

// "24.12.96<TAB>D01<TAB>description", or "24.12.<TAB>D01<TAB>..." for a
// yearly event; with the US-date flag "12/24/96". Windows-1252.
std::string EventListLine(const TTermin& event, bool usDate);
void AppendEventListLine(std::string& out, const TTermin& event, bool usDate);

// The lines of the whole event list, line i for event i.
LineBlock EventListLines(const TTerminListe& events, bool usDate);

}  // namespace novek
