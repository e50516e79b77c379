// What a dialog offers to be relabelled in another language: the seam
// through which LocalizeDialog relabels a dialog without knowing its widgets.
#pragma once

#include <cstdint>
#include <string>

namespace novek {

class LocalizableDialog {
public:
    virtual ~LocalizableDialog() = default;
    // Texts are Windows-1252.
    virtual void SetCaption(const std::string& text) = 0;
    // Sets the text of the first control with this id; does nothing when the
    // dialog has none.
    virtual void SetControlText(std::uint16_t controlId, const std::string& text) = 0;
};

}  // namespace novek
