// Windows-1252 <-> UTF-8. The core keeps every text as Windows-1252 bytes;
// these two functions are the only way in and out of that encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace novek {

// Every byte maps to one character. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, so that any byte string survives a round trip through UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);

// nullopt when the input is not valid UTF-8 or holds a character that
// Windows-1252 cannot store. The five C1 controls named above are accepted
// so that Cp1252ToUtf8 is always reversible.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// One UTF-8 character: its code point and its length in bytes.
struct Utf8Char {
    char32_t CodePoint;
    std::size_t Length;
};

// The character that starts at `in[i]`, or nullopt when no valid UTF-8
// sequence starts there (a stray or missing continuation byte, an overlong
// form, a surrogate, or a code point past U+10FFFF).
// REQUIRES: i < in.size()
std::optional<Utf8Char> DecodeUtf8At(std::string_view in, std::size_t i);

// The code point that a Windows-1252 byte stands for.
char32_t Cp1252CodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or nullopt when there is none.
std::optional<unsigned char> Cp1252Byte(char32_t codePoint);

}  // namespace novek
