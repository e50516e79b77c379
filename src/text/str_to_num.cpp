#include "text/str_to_num.hpp"

#include <cstdio>

namespace novek {

std::string FormatInt(std::string_view format, int value) {
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j + 1;
            continue;
        }
        bool left = false;
        bool zero = false;
        while (j < format.size() && (format[j] == '-' || format[j] == '0')) {
            (format[j] == '-' ? left : zero) = true;
            ++j;
        }
        int width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100) {
            width = width * 10 + (format[j] - '0');
            ++j;
        }
        if (j >= format.size() || (format[j] != 'd' && format[j] != 'i' && format[j] != 'u')) {
            // Not a conversion this formatter knows: keep the text as it is.
            out.append(format.substr(i, j - i));
            i = j;
            continue;
        }
        const long long shown =
            format[j] == 'u' ? static_cast<long long>(static_cast<std::uint16_t>(value)) : value;
        std::string digits = std::to_string(shown < 0 ? -shown : shown);
        std::string sign = shown < 0 ? "-" : "";
        const auto used = static_cast<int>(sign.size() + digits.size());
        if (width > used) {
            const auto pad = static_cast<std::size_t>(width - used);
            if (left) {
                digits += std::string(pad, ' ');
            } else if (zero) {
                digits.insert(0, pad, '0');
            } else {
                sign.insert(0, pad, ' ');
            }
        }
        out += sign;
        out += digits;
        i = j + 1;
    }
    return out;
}

}  // namespace novek
