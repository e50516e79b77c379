// Many short lines kept in one buffer, as the long list boxes hold them:
// filling a list of thousands of lines costs no allocation per line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace novek {

class LineBlock {
public:
    void Reserve(std::size_t lines, std::size_t bytes) {
        ends_.reserve(lines);
        text_.reserve(bytes);
    }

    // The line being built: append its bytes to Open(), then End() it.
    std::string& Open() { return text_; }
    void End() { ends_.push_back(text_.size()); }
    void Add(std::string_view line) {
        text_ += line;
        End();
    }
    // REQUIRES: index <= Count(). Moves the lines behind it, so it suits
    // short lists; long ones are built in order with Add.
    void Insert(std::size_t index, std::string_view line) {
        const std::size_t at = Start(index);
        text_.insert(at, line);
        ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(index), at);
        for (std::size_t i = index; i < ends_.size(); ++i) {
            ends_[i] += line.size();
        }
    }
    void Clear() {
        text_.clear();
        ends_.clear();
    }

    std::size_t Count() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }
    // REQUIRES: index < Count().
    std::string_view Line(std::size_t index) const {
        const std::size_t start = Start(index);
        return std::string_view(text_).substr(start, ends_[index] - start);
    }

private:
    std::size_t Start(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

    std::string text_;               // every line, one after the other
    std::vector<std::size_t> ends_;  // where each line ends in text_
};

}  // namespace novek
