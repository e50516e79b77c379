// The output of the command-line programs: gathered in one buffer and handed
// to the file descriptor in large writes, without the stream and locale machinery.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace novek {

class OutputBuffer {
public:
    // Writes to `fd` whenever the buffer is full, on Flush() and at the end.
    explicit OutputBuffer(int fd);
    // Keeps everything in memory, for Text().
    OutputBuffer();
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    OutputBuffer& operator<<(std::string_view text);
    OutputBuffer& operator<<(char c);
    OutputBuffer& operator<<(int value);

    // Hands what is gathered to the file descriptor. False, now and on every
    // later call, once a write has failed.
    bool Flush();
    bool Ok() const { return ok_; }

    // What an in-memory buffer holds.
    const std::string& Text() const { return buffer_; }

private:
    static constexpr std::size_t kCapacity = 32 * 1024;

    int fd_ = -1;
    bool ok_ = true;
    std::string buffer_;
};

}  // namespace novek
