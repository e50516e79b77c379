// `novek-cli holidays`: the public holidays of a region, listed or added to
// a calendar as events with the holiday flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/output_buffer.hpp"
#include "model/calendar.hpp"

namespace novek {

struct HolidaysRequest {
    std::string Action;  // regions, list or add
    std::string Region;  // an ISO 3166 code
    std::vector<int> Years;
    std::string File;  // add: the calendar (from --file or the settings)
};

// Parses what follows "holidays"; returns the usage error, empty when none.
std::string ParseHolidays(const std::vector<std::string>& positional, HolidaysRequest& request);

// Takes the lock against a running novek for as long as the returned object
// lives; nullptr when a running novek (or another writer) holds it.
using HolidaysLock = std::function<std::shared_ptr<void>()>;

// Runs the request; the years default to this year and the next. `add`
// writes the calendar atomically while it holds `lock`, and nothing else.
// Returns the exit status: 0 done, 1 the calendar cannot be read or written
// or is held by a running novek, 2 an unknown region.
int RunHolidays(const HolidaysRequest& request, const TodayDate& today, std::int16_t language,
                const HolidaysLock& lock, OutputBuffer& out, OutputBuffer& err);

}  // namespace novek
