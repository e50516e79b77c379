// Helpers for widget tests: running modal windows under test control.
#pragma once

#include <functional>

class QWidget;

namespace novek::test {

// Calls `open`, which runs something modal and returns when it closes. While
// it runs, `act` is called once with the first modal widget that shows up.
// Whatever is still open after a few seconds is closed, so that a failed
// check inside `act` cannot hang the test. Returns whether `act` ran.
bool WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act);

// Deletes what was scheduled for deletion and returns the number of top-level
// widgets left.
int TopLevelWidgetsLeft();

}  // namespace novek::test
