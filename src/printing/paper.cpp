/*
 * Finds a page size in two independent ways: from the paper dimensions of the current locale, or
 * by comparing a name with the keys of Qt's page sizes. The locale always yields a size, while an
 * unknown name yields nothing.
 */
#include "printing/paper.hpp"

#include <langinfo.h>

#include <QSizeF>
#include <QString>
#include <cstdint>

namespace novek {

QPageSize LocalePaper() {
    // glibc answers these two items with a number in place of the pointer.
    const auto number = [](nl_item item) {
        // The pointer's value is itself the number and must not be dereferenced.
        return static_cast<int>(reinterpret_cast<std::uintptr_t>(nl_langinfo(item)));
    };
    const int height = number(_NL_PAPER_HEIGHT);
    const int width = number(_NL_PAPER_WIDTH);
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000) {
        return QPageSize(QPageSize::A4);
    }
    const QSizeF size(width, height);
    // The fuzzy match tolerates small deviations; 210 by 297 gives A4. Other dimensions are kept
    // as a custom size.
    const QPageSize::PageSizeId id =
        QPageSize::id(size, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom) {
        return QPageSize(id);
    }
    return QPageSize(size, QPageSize::Millimeter);
}

std::optional<QPageSize> PaperNamed(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (int k = 0; k <= QPageSize::LastPageSize; ++k) {
        const auto id = static_cast<QPageSize::PageSizeId>(k);
        if (id != QPageSize::Custom &&
            QPageSize::key(id).compare(wanted, Qt::CaseInsensitive) == 0) {
            return QPageSize(id);
        }
    }
    return std::nullopt;
}

}  // namespace novek
