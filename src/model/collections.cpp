#include "model/collections.hpp"

#include "text/catalogue.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

std::string ListErrorText(int code, int info) {
    return FormatInt("Code : %d, ", code) + FormatInt(" Info : %d ", info);
}

UserMessage ListErrorMessage(int code, int info, std::int16_t language) {
    return {ListErrorText(code, info), MessageText(language, kTextListErrorCaption), kMbOk};
}

int ToDoTraits::Compare(Key a, Key b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace novek
