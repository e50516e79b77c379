#include "app/localize.hpp"

#include <array>

#include "text/catalogue.hpp"

namespace novek {

namespace {

constexpr auto kTable = std::to_array<LocalizationEntry>({
    {1, 809},  // SETUP
    {803, 810},  {804, 805},  {805, 801},  {806, 806},  {807, 808},  {808, 802},  {809, 803},
    {810, 807},  {1000, 800}, {1001, 804}, {1002, 844}, {1003, 859}, {813, 860},  {814, 107},
    {815, 108},  {816, 109},  {817, 110},  {818, 111},  {819, 112},  {820, 113},  {821, 861},
    {822, 863},  {2, 812},                            // FONTS
    {101, 811},  {102, 813},  {103, 814},  {3, 815},  // DRUCK
    {101, 816},  {103, 817},  {104, 818},  {1000, 819}, {106, 820},  {107, 821},  {1001, 822},
    {102, 823},  {105, 824},  {4, 832},               // ABOUT
    {1000, 825}, {1001, 826}, {1002, 830}, {5, 833},  // TERMINE
    {702, 834},  {707, 835},  {703, 836},  {6, 837},  // VIEW
    {502, 838},  {503, 839},  {504, 840},  {507, 841},  {506, 842},  {505, 843},  {8, 847},  // EDIT
    {1000, 854}, {1001, 848}, {1002, 849}, {1003, 850}, {1004, 851}, {1005, 852}, {1006, 853},
    {610, 862},  {9, 855},  // TODO
    {1000, 856}, {550, 857},  {0, 0},
});

}  // namespace

std::span<const LocalizationEntry> LocalizationTable() {
    return kTable;
}

void LocalizeDialog(LocalizableDialog& dialog, std::uint16_t block, std::int16_t language) {
    std::size_t i = 0;
    while (kTable[i].ControlId != 0 && kTable[i].ControlId != block) {
        ++i;
    }
    if (kTable[i].ControlId == 0) {
        return;
    }
    dialog.SetCaption(LoadText(language, kTable[i].TextId, 255));
    for (++i; kTable[i].ControlId >= 100; ++i) {
        dialog.SetControlText(kTable[i].ControlId, LoadText(language, kTable[i].TextId, 255));
    }
}

}  // namespace novek
