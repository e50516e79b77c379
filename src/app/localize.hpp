// Relabelling of dialogs from the localization table: each block gives a
// dialog's caption and the texts of its labelled controls.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/localizable_dialog.hpp"

namespace novek {

struct LocalizationEntry {
    std::uint16_t ControlId;  // below 100: opens the block of that number
    std::uint16_t TextId;     // the caption of a block, or the control's text
};

// Blocks 1 SETUP, 2 FONTS, 3 DRUCK, 4 ABOUT, 5 TERMINE, 6 VIEW, 8 EDIT,
// 9 TODO; the entry (0, 0) ends the table.
std::span<const LocalizationEntry> LocalizationTable();

// Sets the caption and the control texts of `block` in `language`; a block
// that the table does not hold changes nothing.
void LocalizeDialog(LocalizableDialog& dialog, std::uint16_t block, std::int16_t language);

}  // namespace novek
