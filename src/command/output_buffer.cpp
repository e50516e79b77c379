/*
 * Gathers text, characters and numbers in one string, with the string_view overload doing the
 * appending for all of them. Given a descriptor, it flushes before the text would outgrow the
 * capacity; without one, fd_ stays -1 and the string simply grows. After a failed write ok_ stays
 * false, and Flush then only empties the buffer.
 */
#include "command/output_buffer.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace novek {

OutputBuffer::OutputBuffer(int fd) : fd_(fd) {
    buffer_.reserve(kCapacity);
}

OutputBuffer::OutputBuffer() = default;

OutputBuffer::~OutputBuffer() {
    Flush();
}

OutputBuffer& OutputBuffer::operator<<(std::string_view text) {
    if (fd_ >= 0 && buffer_.size() + text.size() > kCapacity) {
        Flush();
        if (text.size() >= kCapacity) {
            // Too long to gather: hand it on as it is.
            buffer_.assign(text);
            Flush();
            return *this;
        }
    }
    buffer_.append(text);
    return *this;
}

OutputBuffer& OutputBuffer::operator<<(char c) {
    return *this << std::string_view(&c, 1);
}

OutputBuffer& OutputBuffer::operator<<(int value) {
    // A 32-bit int needs at most 11 characters, as in -2147483648, so to_chars has room enough.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

bool OutputBuffer::Flush() {
    if (fd_ < 0) {
        return ok_;
    }
    std::size_t done = 0;
    // write may take only part of the data, so each round continues from `done`.
    while (ok_ && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok_ = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // What could not be written is dropped, as a failed stream drops it.
    buffer_.clear();
    return ok_;
}

}  // namespace novek
