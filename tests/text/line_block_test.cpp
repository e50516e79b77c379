/*
 * Checks that a line block returns its lines in order and byte for byte. One block runs through
 * the whole test, so each expectation depends on the lines left by the steps before it.
 */
#include "text/line_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace novek {
namespace {

std::vector<std::string> All(const LineBlock& block) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < block.Count(); ++i) {
        lines.emplace_back(block.Line(i));
    }
    return lines;
}

TEST(LineBlock, LinesComeBackAsAddedAndInserted) {
    LineBlock block;
    EXPECT_TRUE(block.Empty());
    block.Add("24.12.\tD01\tHeiligabend");
    // Both appends go to the same open line, which becomes one entry once End() closes it.
    block.Open() += "31.12.";
    block.Open() += "\tD01\tSilvester";
    block.End();
    block.Add("");  // an empty line is a line
    EXPECT_EQ(All(block),
              (std::vector<std::string>{"24.12.\tD01\tHeiligabend", "31.12.\tD01\tSilvester", ""}));

    // At the front, in the middle, behind an empty line and at the end.
    block.Insert(0, "erste");
    block.Insert(2, "mitten");
    // The explicit length 8 keeps the bytes behind the embedded NUL. Index 4 already counts the
    // two earlier inserts, so this lands just before the empty line.
    block.Insert(4, std::string("mit\0Null", 8));
    block.Insert(block.Count(), "letzte");
    EXPECT_EQ(All(block), (std::vector<std::string>{"erste", "24.12.\tD01\tHeiligabend", "mitten",
                                                    "31.12.\tD01\tSilvester",
                                                    std::string("mit\0Null", 8), "", "letzte"}));
    block.Clear();
    EXPECT_EQ(block.Count(), 0u);
    block.Insert(0, "neu");
    EXPECT_EQ(All(block), std::vector<std::string>{"neu"});
}

}  // namespace
}  // namespace novek
