// What the localization table gives a dialog in a language, so that tests
// of relabelling compare with the table instead of restating its texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/localize.hpp"
#include "platform/template_dialog.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek::fixture {

// Expects the caption and every control of `block` to show the table's
// text in `language`.
inline void ExpectLabelled(const TemplateDialog& dialog, std::uint16_t block,
                           std::int16_t language) {
    bool inBlock = false;
    int entries = 0;
    for (const LocalizationEntry& e : LocalizationTable()) {
        if (e.ControlId == 0) {
            break;
        }
        if (e.ControlId < 100) {
            inBlock = e.ControlId == block;
            if (inBlock) {
                EXPECT_EQ(dialog.windowTitle().toStdString(),
                          Cp1252ToUtf8(LoadText(language, e.TextId, 255)))
                    << "caption, text " << e.TextId;
            }
            continue;
        }
        if (inBlock) {
            ++entries;
            EXPECT_EQ(Cp1252ToUtf8(dialog.ControlText(e.ControlId)),
                      Cp1252ToUtf8(LoadText(language, e.TextId, 255)))
                << "control " << e.ControlId << ", text " << e.TextId;
        }
    }
    EXPECT_GT(entries, 0) << "block " << block << " labels no control";
}

}  // namespace novek::fixture
