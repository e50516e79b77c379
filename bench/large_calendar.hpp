// A generated calendar of n events, mixing yearly, one-time and multi-day
// events over every day of the year, and a few to-dos.
#pragma once

#include "model/termin_datei.hpp"

namespace novek {

void FillLargeCalendar(TTerminDatei& doc, int events, int year);

}  // namespace novek
