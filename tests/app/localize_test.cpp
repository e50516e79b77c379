/*
 * Checks that relabelling a dialog from the localization table reaches just the controls of the
 * requested block. Two tests drive LocalizeDialog against a fake that records the caption and
 * texts it is given; the other two walk LocalizationTable itself, once for its shape and once
 * against the dialog templates. Both walks rest on the same layout: an id from 1 to 99 opens a
 * block, an id from 100 up is a control of the block opened last, and id 0 ends the table.
 */
#include "app/localize.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dialog_templates.hpp"
#include "print_templates.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

// A dialog with a fixed set of control ids, recording what it was given.
class FakeDialog : public LocalizableDialog {
public:
    explicit FakeDialog(std::set<std::uint16_t> ids) : ids_(std::move(ids)) {}
    void SetCaption(const std::string& text) override { caption = Cp1252ToUtf8(text); }
    // Ids outside the set are dropped, so `texts` shows which labels found a control. The text
    // arrives in CP1252 and is kept as UTF-8 to compare with the literals in this source.
    void SetControlText(std::uint16_t id, const std::string& text) override {
        if (ids_.count(id) != 0) {
            texts[id] = Cp1252ToUtf8(text);
        }
    }
    // Not empty at the start, so that a caption never set differs from one set to an empty text.
    std::string caption = "unchanged";
    std::map<std::uint16_t, std::string> texts;

private:
    std::set<std::uint16_t> ids_;
};

// The control ids of a template.
std::set<std::uint16_t> IdsOf(const DialogTemplate& dialog) {
    std::set<std::uint16_t> ids;
    for (const ControlTemplate& c : dialog.Controls) {
        // Ids of zero or below are left out, since the cast to 16 unsigned bits would turn -1 into
        // 65535.
        if (c.Id > 0) {
            ids.insert(static_cast<std::uint16_t>(c.Id));
        }
    }
    return ids;
}

TEST(LocalizeDialog, RelabelsTheBlockOfTheDialog) {
    FakeDialog main(IdsOf(TermineTemplate()));
    LocalizeDialog(main, 5, kDeutsch);
    EXPECT_EQ(main.caption, "Was liegt an?");
    EXPECT_EQ(main.texts, (std::map<std::uint16_t, std::string>{
                              {702, "&Termine"}, {703, "&Setup..."}, {707, "To&Do..."}}));

    // With four known ids the expected map stays short, whatever other controls block 1 relabels.
    FakeDialog setup({804, 805, 814, 822});
    LocalizeDialog(setup, 1, kEnglish);
    EXPECT_EQ(setup.caption, "Setup");
    EXPECT_EQ(setup.texts, (std::map<std::uint16_t, std::string>{{804, "&erase calendar"},
                                                                 {805, "01/30/69 D&ate format"},
                                                                 {814, "Su"},
                                                                 {822, "scroll &todo-list"}}));
}

TEST(LocalizeDialog, StopsAtTheNextBlockAndIgnoresUnknownBlocks) {
    // Block 9 is the last; block 8's walk must not run into it (both have 1000).
    FakeDialog edit({1000, 550, 610});
    LocalizeDialog(edit, 8, kDeutsch);
    EXPECT_EQ(edit.texts.at(1000), "&Ereignis:");
    // The fake does have a control 550, so its absence here means that the walk of block 8 never
    // offered it a text.
    EXPECT_EQ(edit.texts.count(550), 0u);
    EXPECT_EQ(edit.texts.at(610), "&Feiertag");
    // 0 is the id of the end mark, 7 is the gap between blocks 6 and 8, and 10 and 99 lie past the
    // last block but still in the range of block ids.
    for (std::uint16_t block : {0, 7, 10, 99}) {
        FakeDialog none({1000, 702});
        LocalizeDialog(none, block, kDeutsch);
        EXPECT_EQ(none.caption, "unchanged") << block;
        EXPECT_TRUE(none.texts.empty()) << block;
    }
}

TEST(LocalizeDialog, TableHasEveryBlockOnceAndEnds) {
    const auto table = LocalizationTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().ControlId, 0);
    std::vector<int> blocks;
    for (const auto& e : table) {
        if (e.ControlId != 0 && e.ControlId < 100) {
            blocks.push_back(e.ControlId);
        }
    }
    EXPECT_EQ(blocks, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9}));
}

TEST(LocalizeDialog, EveryControlOfABlockIsInItsTemplate) {
    const std::map<std::uint16_t, const DialogTemplate*> templates = {
        {1, &SetupTemplate()}, {2, &FontsTemplate()},   {3, &DruckTemplate()},
        {4, &AboutTemplate()}, {5, &TermineTemplate()}, {6, &ViewTemplate()},
        {8, &EditTemplate()},  {9, &ToDoTemplate()},
    };
    const DialogTemplate* dialog = nullptr;
    std::set<std::uint16_t> seen;
    for (const auto& e : LocalizationTable()) {
        if (e.ControlId == 0) {
            break;
        }
        if (e.ControlId < 100) {
            const auto it = templates.find(e.ControlId);
            // A block without a template sets this to null, so its controls are skipped instead of
            // being checked against the previous dialog.
            dialog = it != templates.end() ? it->second : nullptr;
            if (dialog != nullptr) {
                seen.insert(e.ControlId);
            }
            continue;
        }
        if (dialog != nullptr) {
            EXPECT_EQ(IdsOf(*dialog).count(e.ControlId), 1u)
                << dialog->Name << " has no control " << e.ControlId << " for text " << e.TextId;
        }
    }
    // Without this count a table that lacks a whole block would pass, because the loop checks just
    // what it meets.
    EXPECT_EQ(seen.size(), templates.size());
}

}  // namespace
}  // namespace novek
