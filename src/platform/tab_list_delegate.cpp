#include "platform/tab_list_delegate.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/cp1252_validator.hpp"

namespace novek {

namespace {

// The old list boxes put a stop every 32 dialog units when given none.
constexpr int kDefaultStopUnits = 32;

int ToPixels(int units, int averageCharWidth) {
    return units * averageCharWidth / 4;
}

int NextStop(int pen, const std::vector<int>& stops, int defaultInterval) {
    for (int stop : stops) {
        if (stop > pen) {
            return stop;
        }
    }
    int last = 0;
    int interval = defaultInterval;
    if (!stops.empty()) {
        last = stops.back();
        interval = stops.size() > 1 ? last - stops[stops.size() - 2] : last;
    }
    if (interval <= 0) {
        return pen;
    }
    if (pen < last) {
        return last;
    }
    return last + ((pen - last) / interval + 1) * interval;
}

}  // namespace

std::vector<int> TabStopPixels(const std::vector<int>& stops, int averageCharWidth) {
    std::vector<int> pixels;
    pixels.reserve(stops.size());
    for (int stop : stops) {
        pixels.push_back(ToPixels(stop, averageCharWidth));
    }
    return pixels;
}

std::vector<int> TabColumnX(const std::vector<int>& columnWidths,
                            const std::vector<int>& stopPixels, int defaultInterval) {
    std::vector<int> xs;
    xs.reserve(columnWidths.size());
    int pen = 0;
    for (std::size_t i = 0; i < columnWidths.size(); ++i) {
        if (i > 0) {
            pen = NextStop(pen, stopPixels, defaultInterval);
        }
        xs.push_back(pen);
        pen += columnWidths[i];
    }
    return xs;
}

// The column texts of the long lists (dates, labels) come back with every
// filling and every opening of a list, and laying out a text costs far more
// than looking it up; so each font keeps the widths of the texts it has
// measured for the whole run. Only the dialogs' thread measures.
TabListDelegate::WidthTable& TabListDelegate::TableFor(const QWidget& list) {
    static std::unordered_map<std::string, WidthTable> tables;
    const int dpi = list.logicalDpiX();
    if (table_ == nullptr || !(list.font() == tableFont_) || dpi != tableDpi_) {
        tableFont_ = list.font();
        tableDpi_ = dpi;
        table_ = &tables[tableFont_.key().toStdString() + '@' + std::to_string(dpi)];
    }
    return *table_;
}

int TabListDelegate::TextWidth(const QWidget& list, std::string_view text) {
    WidthTable& widths = TableFor(list);
    auto it = widths.find(text);
    if (it == widths.end()) {
        const int width = list.fontMetrics().horizontalAdvance(FromCp1252(text));
        it = widths.emplace(text, width).first;
    }
    return it->second;
}

void TabListDelegate::Measure(std::string_view line, const QWidget& list) {
    // Only the columns before a stop can push it. Their texts repeat (dates,
    // labels), most often from one line to the next.
    if (stops_.empty()) {
        return;
    }
    if (widest_.size() < stops_.size()) {
        widest_.resize(stops_.size(), 0);
        recent_.resize(stops_.size());
    }
    std::size_t from = 0;
    for (std::size_t k = 0; k < stops_.size(); ++k) {
        const std::size_t tab = line.find('\t', from);
        if (tab == std::string_view::npos) {
            return;
        }
        const std::string_view column = line.substr(from, tab - from);
        RecentTexts& recent = recent_[k];
        std::size_t slot = 0;
        while (slot < RecentTexts::kSize && recent.Text[slot] != column) {
            ++slot;
        }
        if (slot == RecentTexts::kSize) {
            slot = recent.Next;
            recent.Next = (recent.Next + 1) % RecentTexts::kSize;
            recent.Text[slot].assign(column);
            recent.Width[slot] = TextWidth(list, column);
        }
        widest_[k] = std::max(widest_[k], recent.Width[slot]);
        from = tab + 1;
    }
}

void TabListDelegate::SetColumnFloor(const std::vector<std::string>& widest, const QWidget& list) {
    floor_.clear();
    for (const std::string& text : widest) {
        floor_.push_back(TextWidth(list, text));
    }
}

std::vector<int> TabListDelegate::EffectiveStops(const QFontMetrics& metrics) const {
    std::vector<int> stops = TabStopPixels(stops_, metrics.averageCharWidth());
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));
    int columnStart = 0;
    for (std::size_t k = 0; k < stops.size(); ++k) {
        int widest = k < widest_.size() ? widest_[k] : 0;
        if (k < floor_.size()) {
            widest = std::max(widest, floor_[k]);
        }
        if (widest > 0) {
            stops[k] = std::max(stops[k], columnStart + widest + gap);
        }
        columnStart = stops[k];
    }
    return stops;
}

std::vector<int> TabListDelegate::ColumnX(const QString& text, const QFontMetrics& metrics) const {
    return ColumnX(text.split(QLatin1Char('\t')), metrics);
}

std::vector<int> TabListDelegate::ColumnX(const QStringList& columns,
                                          const QFontMetrics& metrics) const {
    std::vector<int> widths;
    widths.reserve(static_cast<std::size_t>(columns.size()));
    for (const QString& column : columns) {
        widths.push_back(metrics.horizontalAdvance(column));
    }
    const int average = metrics.averageCharWidth();
    return TabColumnX(widths, EffectiveStops(metrics), ToPixels(kDefaultStopUnits, average));
}

void TabListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Background and selection as the style draws them; the text here.
    PaintBackground(painter, opt);

    const QRect textRect = TextRect(opt);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(TextColour(opt));
    painter->setClipRect(textRect);
    const QStringList columns = opt.text.split(QLatin1Char('\t'));
    // Split once: the columns are both measured and drawn.
    const std::vector<int> xs = ColumnX(columns, opt.fontMetrics);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QRect cell = textRect;
        cell.setLeft(textRect.left() + xs[static_cast<std::size_t>(i)]);
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, columns[i]);
    }
    painter->restore();
    if (opt.state & QStyle::State_HasFocus) {
        PaintFocusFrame(painter, opt);
    }
}

}  // namespace novek
