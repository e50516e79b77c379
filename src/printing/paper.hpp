// The paper a report is laid out on when no print dialog chose it: the
// user's locale's paper (LC_PAPER), or a paper named on the command line.
#pragma once

#include <QPageSize>
#include <optional>
#include <string_view>

namespace novek {

// The paper of the LC_PAPER locale in effect; A4 where the locale gives none.
QPageSize LocalePaper();

// The paper of a name as print queues name them ("A4", "Letter", "Legal",
// "A5" ...), in any case; nothing for a name that no paper has.
std::optional<QPageSize> PaperNamed(std::string_view name);

}  // namespace novek
