// What the application tells whoever shows or records the calendar: each
// change of an event as it happens, and each list that has changed once the
// change is complete. Every change of the open calendar goes through
// TTerminApp, which tells its observers; nothing else changes the lists.
#pragma once

#include "model/termin.hpp"

namespace novek {

enum class CalendarChange {
    Events,    // the event list
    ToDos,     // the to-do list
    Calendar,  // another calendar took the open one's place
};

class CalendarObserver {
public:
    // `event` is now in the calendar.
    virtual void EventAdded(const TTermin& event) { static_cast<void>(event); }
    // An event has changed from `before` to `after`, which is in the calendar.
    virtual void EventChanged(const TTermin& before, const TTermin& after) {
        static_cast<void>(before);
        static_cast<void>(after);
    }
    // `event` leaves the calendar and is destroyed when this returns;
    // whoever refers to it lets go now.
    virtual void EventAboutToBeRemoved(const TTermin& event) { static_cast<void>(event); }
    // A list changed and the change is complete: views refill now.
    virtual void CalendarChanged(CalendarChange what) { static_cast<void>(what); }

protected:
    ~CalendarObserver() = default;
};

}  // namespace novek
